#include "tables/template_window.h"
#include "tables/topic_window.h"

#include "window_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <memory>

namespace kt::test {
namespace {

// The template window as the topic window uses it, answered by the test: it records each
// showing and gives back `answer` (OK with `new_text` typed in, or Cancel).
class ScriptedTemplate : public TFTopicTemplate {
public:
    using TFTopicTemplate::TFTopicTemplate;

    struct Showing {
        bool topic_template;
        int mode;
        int pub_sub;
        std::string text;
    };
    std::vector<Showing> showings;
    bool answer_ok = true;
    QString new_text;

    int exec() override {
        showings.push_back({TopicTemplate, Working_Mode, Pub_Sub, text()});
        if (!new_text.isNull()) {
            auto* editor = findChild<QPlainTextEdit*>(QStringLiteral("RE_TopicTemplate"));
            editor->selectAll();
            editor->insertPlainText(new_text);
        }
        if (!answer_ok)
            return Rejected;
        // OK as the user presses it, with the window's own check of the text.
        setResult(Rejected);
        findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
        return result();
    }
};

class TopicWindow : public TableWindowTest {
protected:
    std::unique_ptr<TFMQTT_Set_Topic> open(bool expect_loaded = true) {
        auto w = std::make_unique<TFMQTT_Set_Topic>(state, texts, fake.platform(), clipboard);
        w->setTemplateWindow(&template_window);
        EXPECT_EQ(w->loadDocument(), expect_loaded);
        if (expect_loaded)
            w->show();
        return w;
    }

    ScriptedTemplate template_window{texts, fake.platform()};
};

TEST_F(TopicWindow, FrameTextsAndColumnsByMode) {
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Set MQTT Topics"));
    EXPECT_EQ(find<QLabel>(*w, "L_SW_Code")->text(), QStringLiteral("KT40551"));
    EXPECT_EQ(find<QLabel>(*w, "L_SW_Desc")->text(), QStringLiteral("Set MQTT Topics"));
    const std::pair<const char*, int> buttons[] = {{"Btn_OK", 16},       {"Btn_Cancel", 134},
                                                   {"Btn_DelRow", 252},  {"Btn_InsRow", 370},
                                                   {"Btn_CopyRow", 488}, {"Btn_PasteRow", 606}};
    for (const auto& [name, left] : buttons) {
        const QPushButton* b = find<QPushButton>(*w, name);
        EXPECT_EQ(b->geometry().x(), left) << name;
        EXPECT_EQ(b->size(), QSize(110, 28)) << name;
    }
    EXPECT_EQ(find<QPushButton>(*w, "Btn_PasteRow")->text(), QStringLiteral("Paste Row"));
    EXPECT_EQ(find<QCheckBox>(*w, "CB_Allow_CR_LF")->text(), QStringLiteral("Allow CR and LF in Template"));
    EXPECT_EQ(find<QCheckBox>(*w, "CB_Allow_CR_LF")->x(), 736);
    EXPECT_EQ(w->pages()->tabText(1), QStringLiteral("MQTT Subscribe"));
    // Header hints, one per logical column from 1 on.
    EXPECT_EQ(w->model(0)->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Insert the MQTT Topic"));
    EXPECT_EQ(w->model(1)->headerData(11, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Enable/Disable Hex format for Template"));
    EXPECT_EQ(w->view(0)->columnWidth(PubCol::Topic), 300);

    struct Case {
        int mode;
        int page;
        std::vector<int> shown;
        int rows;
    };
    const Case cases[] = {
        {0, 0, {0, 1, 2, 3, 10, 18}, 1024},
        {0, 1, {0, 1, 3, 15}, 1},
        {1, 0, {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 18}, 1024},
        {1, 1, {0, 1, 3, 4, 5, 6, 12, 15}, 1024},
    };
    for (const Case& c : cases) {
        mode(c.mode);
        ASSERT_TRUE(w->loadDocument());
        std::vector<int> shown;
        for (int col = 0; col < w->model(c.page)->columnCount(); ++col)
            if (w->view(c.page)->columnShown(col))
                shown.push_back(col);
        EXPECT_EQ(shown, c.shown) << "mode " << c.mode << " page " << c.page;
        EXPECT_EQ(w->model(c.page)->rowCount(), c.rows);
    }

    // A language change relabels the headers.
    texts.Load_Lng_Bytes("STR715 = Thema\r\nSTR700 = MQTT-Themen\r\n");
    w->Set_Lang();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("MQTT-Themen"));
    EXPECT_EQ(w->model(0)->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Thema"));
}

TEST_F(TopicWindow, DocumentsThatCannotBeReadWholeKeepTheWindowClosed) {
    const std::string broken =
        topics_document({publish_row("a"), {{"Topic", "b"}, {"Retained", "Y"}, {"Mnemonic", ""}}}, {});
    write(state.File_MQTT_Set_Topic, broken);
    auto w = open(false);
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_EQ(fake.boxes_shown[0].text,
              QStringLiteral(
                  "MQTT_Set_Topic.xml, \"MQTT_Publish\" row 2: the required attribute \"QoS\" is missing."));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(bytes(state.File_MQTT_Set_Topic), broken);
}

TEST_F(TopicWindow, RowsTheTableCannotHoldAreNamedAndOnlyOkRemovesThem) {
    mode(0);
    const std::string doc = topics_document({publish_row("p")}, {subscribe_row("a"), subscribe_row("b")});
    write(state.File_MQTT_Set_Topic, doc);
    auto w = open();
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Warning);
    EXPECT_EQ(
        fake.boxes_shown[0].text,
        QStringLiteral("MQTT_Set_Topic.xml holds 1 row more than the table \"MQTT Subscribe\" can show in "
                       "this working mode (1 row). OK will remove them from the document; Cancel keeps the "
                       "file as it is."));
    // Nothing changed: Cancel closes without a question and keeps the file.
    click(*w, "Btn_Cancel");
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(bytes(state.File_MQTT_Set_Topic), doc);

    w = open();
    click(*w, "Btn_OK");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_NE(bytes(state.File_MQTT_Set_Topic).find("Topic=\"a\""), std::string::npos);
    EXPECT_EQ(bytes(state.File_MQTT_Set_Topic).find("Topic=\"b\""), std::string::npos);
}

TEST_F(TopicWindow, FailedCheckShowsItsCellAndSavesNothing) {
    mode(1);
    const std::string doc = topics_document({publish_row("a"), publish_row("b")}, {subscribe_row("s")});
    write(state.File_MQTT_Set_Topic, doc);
    struct Case {
        int page;
        int row;
        int column;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {0, 2, PubCol::Position, "1440", "Error row 2!! [MQTT Publish] Position must be beetween 0 and 1439"},
        {1, 1, SubCol::Template, "$",
         "Error row 1!! [MQTT Subscribe] Template not Correct, Check the Keywords"},
    };
    for (const Case& c : cases) {
        fake.boxes_shown.clear();
        auto w = open();
        w->pages()->setCurrentIndex(1 - c.page);
        edit(*w, c.page, c.row, c.column, c.text);
        click(*w, "Btn_OK");
        ASSERT_EQ(box_texts(), std::vector<QString>{QString::fromUtf8(c.message)});
        EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->pages()->currentIndex(), c.page);
        EXPECT_EQ(w->view(c.page)->currentCell(), (CellPos{c.row, c.column}));
        EXPECT_EQ(bytes(state.File_MQTT_Set_Topic), doc);
        // The edit is there to be mended; Cancel then asks first.
        fake.answers = {MessageBoxes::Answer::No};
        click(*w, "Btn_Cancel");
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(fake.boxes_shown.back().text, QStringLiteral("Discard the changes made in this window?"));
        EXPECT_EQ(fake.boxes_shown.back().kind, FakePlatform::Box::YesNoDefaultNo);
        fake.answers = {MessageBoxes::Answer::Yes};
        click(*w, "Btn_Cancel");
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(bytes(state.File_MQTT_Set_Topic), doc);
    }
}

TEST_F(TopicWindow, EditsAreSavedAndAFailedSaveKeepsTheWindowOpen) {
    auto w = open();
    edit(*w, 0, 1, PubCol::Topic, "plant/a");
    edit(*w, 0, 1, PubCol::Mnemonic, "first");
    find<QCheckBox>(*w, "CB_Allow_CR_LF")->setChecked(true);
    fs::create_directory(state.File_MQTT_Set_Topic); // a folder where the document should go
    click(*w, "Btn_OK");
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "plant/a");

    fs::remove(state.File_MQTT_Set_Topic);
    click(*w, "Btn_OK");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(
        bytes(state.File_MQTT_Set_Topic),
        "<MQTT_Set_Topic><MQTT_Publish><row Topic=\"plant/a\" Retained=\"\" QoS=\"\" DataType=\"\" "
        "Dimension=\"\" Position=\"\" IPAddress=\"\" FormatHex=\"\" InputTemplate=\"\" Template=\"\" "
        "OnChange=\"\" OnCMD=\"\" OnTimer=\"\" Time=\"\" Mnemonic=\"first\"/></MQTT_Publish><MQTT_Subscribe/>"
        "<MQTT_Options><Option_Allow_CR_LF>Y</Option_Allow_CR_LF></MQTT_Options></MQTT_Set_Topic>"
        "<!--SW_VERSION = 1.203-->");

    // The option alone is a change too.
    w = open();
    find<QCheckBox>(*w, "CB_Allow_CR_LF")->setChecked(false);
    fake.answers = {MessageBoxes::Answer::No};
    key(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(TopicWindow, DoubleClickOpensTheTemplateWindowByMode) {
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a")}, {subscribe_row("s")}));
    struct Case {
        int mode;
        int page;
        int column;
        bool opens;
        bool template_cell;
    };
    const Case cases[] = {
        {0, 0, PubCol::QoS, true, false},       {0, 0, PubCol::Mnemonic, true, false},
        {0, 0, PubCol::Template, true, true},   {0, 1, SubCol::Topic, false, false},
        {1, 0, PubCol::Template, true, true},   {1, 0, PubCol::Topic, false, false},
        {1, 1, SubCol::Template, true, true},   {1, 1, SubCol::Topic, false, false},
        {2, 0, PubCol::Template, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " page " + std::to_string(c.page) + " column " +
                     std::to_string(c.column));
        mode(c.mode);
        template_window.showings.clear();
        auto w = open();
        w->pages()->setCurrentIndex(c.page);
        w->view(c.page)->setCurrentCell({1, c.column});
        EXPECT_EQ(w->ACG_MQTT_DblClickCell(c.page, 1, c.column), c.opens);
        ASSERT_EQ(template_window.showings.size(), c.opens ? 1u : 0u);
        if (!c.opens)
            continue;
        const ScriptedTemplate::Showing& s = template_window.showings[0];
        EXPECT_EQ(s.topic_template, c.template_cell);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.pub_sub, c.page);
        EXPECT_EQ(s.text, cell(*w, c.page, 1, c.column));
    }

    // A real double click: OK takes the text with its CR LF into the cell, Cancel leaves it.
    mode(1);
    auto w = open();
    template_window.new_text = QStringLiteral("{\"v\": $VALUE$,\n\"t\": $TIME$}");
    TableGrid* grid = w->view(0);
    const QPoint at = grid->visualRect(w->model(0)->cellIndex(1, PubCol::Template)).center();
    mouse(grid->viewport(), QEvent::MouseButtonPress, at);
    mouse(grid->viewport(), QEvent::MouseButtonRelease, at);
    mouse(grid->viewport(), QEvent::MouseButtonDblClick, at);
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Template), "{\"v\": $VALUE$,\r\n\"t\": $TIME$}");
    template_window.answer_ok = false;
    template_window.new_text = QStringLiteral("ignored");
    EXPECT_TRUE(w->Show_Form_Topic(0, 1, PubCol::Template));
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Template), "{\"v\": $VALUE$,\r\n\"t\": $TIME$}");
}

// Opened for a check box or a list, the template window takes only what that cell can show.
TEST_F(TopicWindow, TemplateWindowKeepsCheckBoxesAndListsToTheirValues) {
    mode(0);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a")}, {}));
    auto w = open();
    struct Case {
        int column;
        const char* typed;
        const char* cell; ///< after OK
    };
    const Case cases[] = {
        {PubCol::Retained, "maybe", "N"},
        {PubCol::Retained, "Y", "Y"},
        {PubCol::QoS, "5", "0"},
        {PubCol::QoS, "2", "2"},
        {PubCol::QoS, "", ""},
        {PubCol::Mnemonic, "any text", "any text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in column " + std::to_string(c.column));
        fake.boxes_shown.clear();
        template_window.new_text = QString::fromUtf8(c.typed);
        EXPECT_TRUE(w->Show_Form_Topic(0, 1, c.column));
        EXPECT_EQ(cell(*w, 0, 1, c.column), c.cell);
        EXPECT_EQ(fake.boxes_shown.size(), std::string(c.typed) == c.cell ? 0u : 1u);
    }
    template_window.new_text = QStringLiteral("maybe");
    fake.boxes_shown.clear();
    EXPECT_TRUE(w->Show_Form_Topic(0, 1, PubCol::Retained));
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_EQ(fake.boxes_shown[0].text,
              QStringLiteral("The column \"Retained\" takes only its own values: \"maybe\" is not a value of "
                             "this check box: Y (ticked), N (not ticked) or empty."));
}

// A document saved with a value that its cell cannot show still opens, nothing lost; OK names
// the cell, also one of a column that the working mode hides, which is then shown.
TEST_F(TopicWindow, ValuesACellCannotShowAreNamedOnOk) {
    mode(0);
    const std::string doc = topics_document(
        {publish_row("a"),
         Attrs{{"Topic", "b"}, {"Retained", "N"}, {"QoS", "1"}, {"FormatHex", "maybe"}, {"Mnemonic", "b"}}},
        {});
    write(state.File_MQTT_Set_Topic, doc);
    auto w = open();
    EXPECT_EQ(cell(*w, 0, 2, PubCol::FormatHex), "maybe");
    EXPECT_FALSE(w->view(0)->columnShown(PubCol::FormatHex));
    click(*w, "Btn_OK");
    ASSERT_EQ(box_texts(), std::vector<QString>{QStringLiteral(
                               "Error row 2, column \"Hex\": \"maybe\" is not a value of this check box: "
                               "Y (ticked), N (not ticked) or empty")});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(bytes(state.File_MQTT_Set_Topic), doc);
    EXPECT_EQ(w->view(0)->currentCell(), (CellPos{2, PubCol::FormatHex}));
    EXPECT_TRUE(w->view(0)->columnShown(PubCol::FormatHex));
    // Ticked or not, the value is one the box shows, and OK saves.
    edit(*w, 0, 2, PubCol::FormatHex, "N");
    click(*w, "Btn_OK");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // The next showing hides the column again.
    w = open();
    EXPECT_FALSE(w->view(0)->columnShown(PubCol::FormatHex));
}

// OK refuses an empty topic above rules: the save would end the table there and lose them.
TEST_F(TopicWindow, OkRefusesAnEmptyTopicAboveRules) {
    mode(1);
    const std::string doc = topics_document(
        {publish_row("a"), publish_row("b"), publish_row("c"), publish_row("d"), publish_row("e")}, {});
    write(state.File_MQTT_Set_Topic, doc);
    auto w = open();
    w->view(0)->setCurrentCell({3, PubCol::Mnemonic});
    click(*w, "Btn_InsRow");
    w->view(0)->setCurrentCell({1, PubCol::Topic});
    w->pages()->setCurrentIndex(1);
    click(*w, "Btn_OK");
    ASSERT_EQ(box_texts(), std::vector<QString>{QStringLiteral(
                               "Error row 3, column \"Topic\": empty, but 3 rules stand below it: a table's "
                               "rules end at its first row where this column is empty, so those rules would "
                               "be lost. Fill it in or delete the row.")});
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->pages()->currentIndex(), 0);
    EXPECT_EQ(w->view(0)->currentCell(), (CellPos{3, PubCol::Topic}));
    EXPECT_EQ(bytes(state.File_MQTT_Set_Topic), doc);
    // Deleted again, the row leaves the rules whole.
    fake.answers = {MessageBoxes::Answer::Yes};
    click(*w, "Btn_DelRow");
    click(*w, "Btn_OK");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_NE(bytes(state.File_MQTT_Set_Topic).find("Topic=\"e\""), std::string::npos);
}

TEST_F(TopicWindow, EnterJumpsToTheNextShownColumnWhenSwitchedOn) {
    mode(0);
    auto w = open();
    TableGrid* grid = w->view(0);
    state.En_Jump_Field = true;
    const std::pair<CellPos, CellPos> moves[] = {
        {{1, PubCol::Topic}, {1, PubCol::Retained}},
        {{1, PubCol::QoS}, {1, PubCol::Template}},
        {{1, PubCol::Mnemonic}, {2, PubCol::Topic}},
        {{1024, PubCol::Mnemonic}, {1, PubCol::Topic}},
    };
    for (const auto& [from, to] : moves) {
        grid->setCurrentCell(from);
        key(grid, Qt::Key_Return);
        EXPECT_EQ(grid->currentCell(), to) << from.row << "," << from.column;
    }
    // Enter in an open editor commits the text and moves on.
    grid->setCurrentCell({3, PubCol::Topic});
    grid->edit(grid->currentIndex());
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("typed"));
    key(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(cell(*w, 0, 3, PubCol::Topic), "typed");
    EXPECT_EQ(grid->currentCell(), (CellPos{3, PubCol::Retained}));

    // Switched off, Enter leaves the current cell where it is.
    state.En_Jump_Field = false;
    grid->setCurrentCell({1, PubCol::Topic});
    key(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentCell(), (CellPos{1, PubCol::Topic}));
}

TEST_F(TopicWindow, RowButtonsActOnTheActivePage) {
    write(state.File_MQTT_Set_Topic,
          topics_document({publish_row("a"), publish_row("b"), publish_row("c")}, {subscribe_row("s")}));
    auto w = open();
    w->view(0)->setCurrentCell({2, PubCol::Topic});
    // Delete asks with the row number; No keeps the row.
    fake.answers = {MessageBoxes::Answer::No};
    click(*w, "Btn_DelRow");
    EXPECT_EQ(fake.boxes_shown.back().text, QStringLiteral("Are you sure to delete the Row number 2"));
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "b");
    fake.answers = {MessageBoxes::Answer::Yes};
    click(*w, "Btn_DelRow");
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "c");
    EXPECT_EQ(w->model(0)->data(w->model(0)->cellIndex(2, 0), Qt::DisplayRole).toString(),
              QStringLiteral("2"));
    // Insert asks nothing and leaves column 1 empty.
    const std::size_t boxes = fake.boxes_shown.size();
    click(*w, "Btn_InsRow");
    EXPECT_EQ(fake.boxes_shown.size(), boxes);
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "");
    EXPECT_EQ(cell(*w, 0, 3, PubCol::Topic), "c");

    // Copy in the publish table; the subscribe table has no copy of its own.
    w->view(0)->setCurrentCell({1, PubCol::Topic});
    click(*w, "Btn_CopyRow");
    w->pages()->setCurrentIndex(1);
    click(*w, "Btn_PasteRow");
    EXPECT_EQ(fake.boxes_shown.back().text, QStringLiteral("Error!!! Copy a valid row before Paste it"));
    // Back in the publish table, the row in use is overwritten after the question.
    w->pages()->setCurrentIndex(0);
    w->view(0)->setCurrentCell({3, PubCol::Topic});
    fake.answers = {MessageBoxes::Answer::Yes};
    click(*w, "Btn_PasteRow");
    EXPECT_EQ(fake.boxes_shown.back().text,
              QStringLiteral("Row Already used. Do you want to overwrite the values?"));
    EXPECT_EQ(cell(*w, 0, 3, PubCol::Topic), "a");

    // Every showing starts without a copied row, although the clipboard still holds one.
    ASSERT_TRUE(w->loadDocument());
    EXPECT_FALSE(clipboard.empty());
    click(*w, "Btn_PasteRow");
    EXPECT_EQ(fake.boxes_shown.back().text, QStringLiteral("Error!!! Copy a valid row before Paste it"));
}

TEST_F(TopicWindow, DeletedPublishRowsWarnAboutShiftedAccessLinks) {
    const std::string topics = topics_document({publish_row("a"), publish_row("b"), publish_row("c")}, {});
    write(state.File_MQTT_Set_Topic, topics);
    write(state.File_ModbusTCPM_SetAccess,
          access_document({read_row("10.0.0.1", 0), read_row("10.0.0.2", 2), read_row("10.0.0.3", -1)}, {}));
    auto w = open();
    w->view(0)->setCurrentCell({2, PubCol::Topic});
    fake.answers = {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No};
    click(*w, "Btn_DelRow");
    click(*w, "Btn_OK");
    // A shifted link sends data to another topic: Enter answers No.
    EXPECT_EQ(fake.boxes_shown.back().kind, FakePlatform::Box::YesNoDefaultNo);
    EXPECT_EQ(fake.boxes_shown.back().text,
              QStringLiteral(
                  "1 read rule of ModbusTCPM_SetAccess.xml will then point at a different publish topic "
                  "or at none: a read rule is linked to the position of its topic, and publish rows were "
                  "deleted or inserted. Save anyway?"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(bytes(state.File_MQTT_Set_Topic), topics);
    fake.answers = {MessageBoxes::Answer::Yes};
    click(*w, "Btn_OK");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(bytes(state.File_MQTT_Set_Topic).find("Topic=\"b\""), std::string::npos);

    // Without moved rows there is no question.
    w = open();
    const std::size_t boxes = fake.boxes_shown.size();
    edit(*w, 0, 1, PubCol::Topic, "renamed");
    click(*w, "Btn_OK");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(fake.boxes_shown.size(), boxes);
}

TEST_F(TopicWindow, OneCellCopiedPastedAndCleared) {
    mode(1);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a")}, {}));
    auto w = open();
    TableGrid* grid = w->view(0);
    grid->setCurrentCell({1, PubCol::Topic});
    key(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a"));
    grid->setCurrentCell({2, PubCol::Topic});
    key(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "a");
    // A fixed list takes only one of its items.
    grid->setCurrentCell({1, PubCol::DataType});
    key(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell(*w, 0, 1, PubCol::DataType), "Int");
    QGuiApplication::clipboard()->setText(QStringLiteral("Float"));
    key(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell(*w, 0, 1, PubCol::DataType), "Float");

    // Delete clears the selected text cells and leaves lists and check boxes.
    edit(*w, 0, 1, PubCol::OnTimer, "Y");
    grid->selectRow(0);
    key(grid, Qt::Key_Delete);
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "");
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Mnemonic), "");
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Template), "");
    EXPECT_EQ(cell(*w, 0, 1, PubCol::DataType), "Float");
    EXPECT_EQ(cell(*w, 0, 1, PubCol::OnTimer), "Y");
}

TEST_F(TopicWindow, AClickOnTheCurrentCellThenTypingKeepsEveryCharacter) {
    mode(1);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a")}, {}));
    auto w = open();
    TableGrid* grid = w->view(0);
    // The open editor of a cell; a closed one is hidden until it is deleted.
    const auto editor = [grid]() -> QLineEdit* {
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };

    // Typed at once after the click: the first key opens the editor and stays in it.
    grid->setCurrentCell({1, PubCol::Mnemonic});
    click_cell(grid, 1, PubCol::Mnemonic);
    key(grid, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    ASSERT_NE(editor(), nullptr);
    key(editor(), Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    key(editor(), Qt::Key_Return);
    QApplication::processEvents(); // the editor commits after the key
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Mnemonic), "xy");
    ASSERT_EQ(editor(), nullptr);

    // Without typing, the click opens the editor on the cell's text once the double-click time
    // has passed.
    click_cell(grid, 1, PubCol::Mnemonic);
    EXPECT_EQ(editor(), nullptr);
    QElapsedTimer waited;
    waited.start();
    while (!editor() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), QStringLiteral("xy"));
}

TEST_F(TopicWindow, RowNumbersAndHeadersLeaveTheCurrentCellWhereItIs) {
    mode(0);
    write(state.File_MQTT_Set_Topic,
          topics_document({publish_row("a"), publish_row("b"), publish_row("c")}, {}));
    auto w = open();
    TableGrid* grid = w->view(0);
    grid->setCurrentCell({2, PubCol::Topic});
    const CellPos chosen{2, PubCol::Topic};
    const auto current_is_chosen = [&] {
        const CellPos c = grid->currentCell();
        return c.row == chosen.row && c.column == chosen.column;
    };

    // The row numbers are the row header, in sight however far the columns scroll.
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    EXPECT_TRUE(grid->columnShown(0));
    EXPECT_EQ(w->model(0)->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("3"));

    // Neither a click on a row number nor the keys reach the row numbers.
    click_row_number(grid, 3);
    EXPECT_TRUE(current_is_chosen());
    for (int k : {Qt::Key_Left, Qt::Key_Home}) {
        key(grid, k);
        EXPECT_TRUE(current_is_chosen()) << k;
    }

    // A double click on a row number edits the current cell, never the row number.
    template_window.new_text = QStringLiteral("changed");
    QWidget* numbers = grid->verticalHeader()->viewport();
    const QPoint number = row_number_point(grid, 3);
    mouse(numbers, QEvent::MouseButtonPress, number);
    mouse(numbers, QEvent::MouseButtonRelease, number);
    mouse(numbers, QEvent::MouseButtonDblClick, number);
    mouse(numbers, QEvent::MouseButtonRelease, number);
    ASSERT_EQ(template_window.showings.size(), 1u);
    EXPECT_EQ(template_window.showings[0].text, "b");
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "changed");
    EXPECT_EQ(cell(*w, 0, 3, 0), "3");

    // A click on a header moves nothing: Insert Row still acts on the chosen row.
    QHeaderView* header = grid->horizontalHeader();
    const QPoint mnemonic(header->sectionViewportPosition(PubCol::Mnemonic) + 10, header->height() / 2);
    mouse(header->viewport(), QEvent::MouseButtonPress, mnemonic);
    mouse(header->viewport(), QEvent::MouseButtonRelease, mnemonic);
    EXPECT_TRUE(current_is_chosen());
    click(*w, "Btn_InsRow");
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "a");
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "");
    EXPECT_EQ(cell(*w, 0, 3, PubCol::Topic), "changed");
}

TEST_F(TopicWindow, HeaderDoubleClickSizesTheColumnOnlyWhenSwitchedOn) {
    write(state.File_MQTT_Set_Topic, topics_document({publish_row(std::string(80, 'w'))}, {}));
    auto w = open();
    QHeaderView* header = w->view(0)->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(PubCol::Topic) + 20, header->height() / 2);
    for (bool on : {false, true}) {
        state.En_DblClick_AutoSize = on;
        w->view(0)->setColumnWidth(PubCol::Topic, 300);
        mouse(header->viewport(), QEvent::MouseButtonPress, at);
        mouse(header->viewport(), QEvent::MouseButtonRelease, at);
        mouse(header->viewport(), QEvent::MouseButtonDblClick, at);
        mouse(header->viewport(), QEvent::MouseButtonRelease, at);
        EXPECT_EQ(w->view(0)->columnWidth(PubCol::Topic) != 300, on);
    }
    // A double click on a data cell never sizes a column.
    w->view(0)->setColumnWidth(PubCol::Topic, 300);
    w->view(0)->Grid_DblClick_AutoSize(1, PubCol::Topic);
    EXPECT_EQ(w->view(0)->columnWidth(PubCol::Topic), 300);
}

// Typing over a selected cell replaces its text in every column that takes typed text, the
// Template list included.
TEST_F(TopicWindow, TypingOverACellReplacesItsText) {
    mode(1);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a")}, {}));
    auto w = open();
    TableGrid* grid = w->view(0);
    edit(*w, 0, 1, PubCol::Template, "v=$VALUE$");
    const auto editor = [grid]() -> QLineEdit* {
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    for (const int column : {PubCol::Topic, PubCol::Template, PubCol::Mnemonic}) {
        grid->setCurrentCell({1, column});
        key(grid, Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
        ASSERT_NE(editor(), nullptr) << column;
        key(editor(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(cell(*w, 0, 1, column), "X") << column;
    }
}

// In mode 0 a double click on any publish cell opens the template window for it; on a check
// box the first click of the double click must not tick it, whatever the window's answer.
TEST_F(TopicWindow, DoubleClickOnACheckBoxLeavesItAsItWas) {
    mode(0);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a")}, {}));
    for (const bool ok : {false, true}) {
        auto w = open();
        template_window.showings.clear();
        template_window.answer_ok = ok;
        TableGrid* grid = w->view(0);
        const QPoint at = grid->visualRect(grid->gridModel()->cellIndex(1, PubCol::Retained)).center();
        // A single click ticks it, as a click on a check box does.
        mouse(grid->viewport(), QEvent::MouseButtonPress, at);
        mouse(grid->viewport(), QEvent::MouseButtonRelease, at);
        ASSERT_EQ(cell(*w, 0, 1, PubCol::Retained), "Y");
        edit(*w, 0, 1, PubCol::Retained, "N");
        // The double click: press, release, double click, release.
        mouse(grid->viewport(), QEvent::MouseButtonPress, at);
        mouse(grid->viewport(), QEvent::MouseButtonRelease, at);
        mouse(grid->viewport(), QEvent::MouseButtonDblClick, at);
        mouse(grid->viewport(), QEvent::MouseButtonRelease, at);
        ASSERT_EQ(template_window.showings.size(), 1u) << ok;
        EXPECT_EQ(template_window.showings[0].text, "N") << ok;
        EXPECT_EQ(cell(*w, 0, 1, PubCol::Retained), "N") << ok;
        // The next single click ticks it again.
        mouse(grid->viewport(), QEvent::MouseButtonPress, at);
        mouse(grid->viewport(), QEvent::MouseButtonRelease, at);
        EXPECT_EQ(cell(*w, 0, 1, PubCol::Retained), "Y") << ok;
    }
}

// Shift+click and Ctrl+click on the check boxes select them and tick nothing (the subscribe
// table shows no check box).
TEST_F(TopicWindow, AClickWithShiftOrCtrlOnlySelects) {
    for (const int m : {0, 1}) {
        SCOPED_TRACE(m);
        mode(m);
        write(state.File_MQTT_Set_Topic,
              topics_document({publish_row("a"), publish_row("b"), publish_row("c")}, {}));
        auto w = open();
        expect_modifier_clicks_only_select(*w, 0, {1, PubCol::Retained}, {2, PubCol::Retained},
                                           {3, PubCol::Retained});
    }
}

} // namespace
} // namespace kt::test
