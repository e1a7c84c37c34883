/*
 * Drives the TFTopicTemplate dialog, which edits a topic or template cell, through its widgets,
 * found by object name, with message boxes answered by the fixture's fake platform. show_for sets
 * the cell kind, mode and table, then the text, then shows the window, and each case reads the
 * caption, keyword list, editor and result from that state. The tests cover the caption and
 * keywords for each cell, CRLF line breaks in the cell against LF in the editor, Cancel asking
 * before it drops an edit, Tab moving the focus, a keyword list that only copies, and OK refusing
 * text that a list or check-box column cannot show.
 */
#include "tables/template_window.h"

#include "window_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>

namespace kt::test {
namespace {

class TemplateWindow : public TableWindowTest {
protected:
    // Built with the fixture's text table and fake platform; the fake records each message box in
    // boxes_shown and answers from answers.
    TFTopicTemplate w{texts, fake.platform()};

    // The editor holding the topic or template text, found by its object name.
    QPlainTextEdit* editor() { return find<QPlainTextEdit>(w, "RE_TopicTemplate"); }
    // Column 0 of the keyword list holds the word and column 1 its description.
    QTableWidget* keywords() { return find<QTableWidget>(w, "ASG_Keywords"); }

    // The three fields are set before setText and show, so each call shows the window for the cell
    // kind being tested.
    void show_for(bool template_cell, int working_mode, int pub_sub, const std::string& text) {
        w.TopicTemplate = template_cell;
        w.Working_Mode = working_mode;
        w.Pub_Sub = pub_sub;
        w.setText(text);
        w.show();
    }
};

// In the last case no keywords apply, yet the list keeps one row with empty text, so item(0, 0)
// and item(0, 1) exist in every case.
TEST_F(TemplateWindow, CaptionAndKeywordsFollowTheCell) {
    struct Case {
        bool template_cell;
        int mode;
        int pub_sub;
        const char* caption;
        std::vector<QString> words;
    };
    const Case cases[] = {
        {false, 0, 0, "Set Topic", {"$SOURCE$", "$FC$"}},
        {true, 1, 0, "Set Template", {"$VALUE$", "$DESC$", "$TIME$"}},
        {true, 1, 1, "Set Template", {"$VALUE$"}},
        {false, 1, 1, "Set Topic", {""}},
    };
    for (const Case& c : cases) {
        show_for(c.template_cell, c.mode, c.pub_sub, "x");
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(find<QLabel>(w, "L_SW_Desc")->text(), QString::fromUtf8(c.caption));
        std::vector<QString> words;
        for (int r = 0; r < keywords()->rowCount(); ++r)
            words.push_back(keywords()->item(r, 0)->text());
        EXPECT_EQ(words, c.words) << c.caption << " " << c.mode << " " << c.pub_sub;
        // The list is a reference: nothing in it can be edited, a keyword can be selected.
        EXPECT_FALSE(keywords()->item(0, 1)->flags() & Qt::ItemIsEditable);
        // The keyword itself cannot be edited either, but it can still be selected for copying.
        EXPECT_FALSE(keywords()->item(0, 0)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(keywords()->item(0, 0)->flags() & Qt::ItemIsSelectable);
        // Hidden so the next show_for shows the window again with the new settings.
        w.hide();
    }
    EXPECT_EQ(keywords()->horizontalHeaderItem(1)->text(), QStringLiteral("Description of Keyword"));
    EXPECT_EQ(find<QLabel>(w, "L_List_Keywords")->text(), QStringLiteral("List of keywords"));
    EXPECT_EQ(find<QSplitter>(w, "Splitter1")->handleWidth(), 3);
}

// The cell stores CRLF while the editor shows LF: "a\r\nb" appears as "a\nb".
TEST_F(TemplateWindow, LineBreaksAreCrLfInTheCell) {
    show_for(true, 0, 0, "a\r\nb");
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("a\nb"));
    // Unedited, the text goes back as it came, even a lone LF.
    w.setText("x\ny");
    EXPECT_EQ(w.text(), "x\ny");
    editor()->selectAll();
    editor()->insertPlainText(QStringLiteral("line 1\nline 2"));
    // Once edited, every LF of the editor comes back as CRLF.
    EXPECT_EQ(w.text(), "line 1\r\nline 2");
    // Enter in the editor starts a new line.
    key(editor(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(w.text(), "line 1\r\nline 2\r\n");
}

// Cancel with no edit closes at once and shows no box.
TEST_F(TemplateWindow, CancelAfterAnEditAsksFirst) {
    show_for(true, 0, 0, "$VALUE$");
    click(w, "Btn_Cancel");
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(fake.boxes_shown.empty());

    show_for(true, 0, 0, "$VALUE$");
    // One typed character marks the text as edited, so Cancel now asks first.
    editor()->insertPlainText(QStringLiteral("!"));
    fake.answers = {MessageBoxes::Answer::No};
    click(w, "Btn_Cancel");
    // Answering No keeps the dialog open with the edit.
    EXPECT_TRUE(w.isVisible());
    fake.answers = {MessageBoxes::Answer::Yes};
    // Escape acts like Cancel: it asks again, and Yes closes the dialog with the Rejected result.
    key(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    // Two boxes were shown, one for each attempt to cancel after the edit.
    ASSERT_EQ(fake.boxes_shown.size(), 2u);
}

// A keyboard user reaches OK and Cancel: Tab moves the focus on and Shift+Tab back, and
// neither puts a tab into the topic or template.
TEST_F(TemplateWindow, TabMovesTheFocusOn) {
    show_for(true, 1, 0, "$VALUE$");
    editor()->setFocus();
    // Tab leaves the text unchanged and moves the focus away from the editor.
    key(editor(), Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(w.text(), "$VALUE$");
    EXPECT_FALSE(editor()->toPlainText().contains(QLatin1Char('\t')));
    EXPECT_NE(w.focusWidget(), editor());
    editor()->setFocus();
    // Shift+Tab, too, changes nothing and leaves the editor.
    key(editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.text(), "$VALUE$");
    EXPECT_NE(w.focusWidget(), editor());
}

// Typing in the keyword list, where Tab may have put the focus, changes no keyword; Ctrl+C
// copies the current one for the editor.
TEST_F(TemplateWindow, TheKeywordListIsOnlyRead) {
    // With mode 0 and a publish template, row 1 of the list is $TRAN_ID$.
    show_for(true, 0, 0, "");
    keywords()->setFocus();
    keywords()->setCurrentCell(1, 0);
    key(keywords(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    key(keywords(), Qt::Key_F2);
    // Lets any delayed editor open before checking that none did.
    QApplication::processEvents();
    EXPECT_EQ(keywords()->item(1, 0)->text(), QStringLiteral("$TRAN_ID$"));
    for (const QLineEdit* open : keywords()->viewport()->findChildren<QLineEdit*>())
        EXPECT_FALSE(open->isVisible()) << "no editor opens";
    key(keywords(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("$TRAN_ID$"));
}

// Set for a check-box or list column, OK takes only what that cell can show.
TEST_F(TemplateWindow, OkTakesOnlyTheValuesOfAListOrCheckBox) {
    // column is the table column the text is for; nullptr leaves the text unrestricted.
    struct Case {
        const Column* column;
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {&Publish_Columns[PubCol::Retained], "maybe", false},
        {&Publish_Columns[PubCol::Retained], "N", true},
        {&Publish_Columns[PubCol::Retained], "", true},
        {&Publish_Columns[PubCol::Retained], "Y\r\n", false},
        {&Publish_Columns[PubCol::QoS], "3", false},
        {&Publish_Columns[PubCol::QoS], "1", true},
        {&Publish_Columns[PubCol::Template], "a$VALUE$", true},
        {nullptr, "maybe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fake.boxes_shown.clear();
        // Set before show_for, so OK judges the text against this column's items.
        w.Cell_Column = c.column;
        show_for(false, 0, 0, c.text);
        click(w, "Btn_OK");
        // A refused value keeps the dialog open.
        EXPECT_EQ(w.isVisible(), !c.taken);
        // One box is shown for each refused value and none for an accepted one.
        EXPECT_EQ(fake.boxes_shown.size(), c.taken ? 0u : 1u);
        if (!c.taken) {
            // After a refusal the focus goes back to the editor to correct the text.
            EXPECT_EQ(w.focusWidget(), editor());
        }
        w.hide();
    }
    // The last case, with no column, closes with OK and the hide that follows shows no box, so the
    // count stays at 0.
    EXPECT_EQ(fake.boxes_shown.size(), 0u);
}

} // namespace
} // namespace kt::test
