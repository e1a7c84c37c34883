#include "tables/access_window.h"
#include "tables/fill_series_dialog.h"
#include "tables/find_bar.h"
#include "tables/table_editing.h"
#include "tables/template_window.h"
#include "tables/topic_window.h"

#include "gui/window_helpers.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

namespace kt::test {
namespace {

// The template window answered Cancel at once.
class CancelledTemplate : public TFTopicTemplate {
public:
    using TFTopicTemplate::TFTopicTemplate;
    int exec() override { return Rejected; }
};

// Fill Series as a user who takes what the dialog proposes, or cancels.
class ProposedSeries : public FillSeriesDialog {
public:
    using FillSeriesDialog::FillSeriesDialog;
    int shown = 0;
    bool cancel = false;

    std::optional<std::vector<SeriesColumn>> choose(const Grid& grid, const CellBlock& block) override {
        ++shown;
        setBlock(grid, block);
        if (cancel)
            return std::nullopt;
        return steps();
    }
};

class TableEditingTest : public TableWindowTest {
protected:
    std::unique_ptr<TFMQTT_Set_Topic> topics(int m) {
        mode(m);
        auto w = std::make_unique<TFMQTT_Set_Topic>(state, texts, fake.platform(), clipboard);
        w->setTemplateWindow(&template_window);
        EXPECT_TRUE(w->loadDocument());
        w->show();
        return w;
    }
    std::unique_ptr<TFModbus_TCP_Master_Set_Access> access(int m) {
        mode(m);
        auto w = std::make_unique<TFModbus_TCP_Master_Set_Access>(state, texts, fake.platform(), clipboard);
        EXPECT_TRUE(w->loadDocument());
        w->show();
        return w;
    }

    static QAction* action(TableWindow& w, const char* name) {
        QAction* a = w.editing().action(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    /// Selects a block of cells of a page's grid, its top left cell current.
    static void select(TableWindow& w, int page, CellPos first, CellPos last) {
        TableGrid* grid = w.view(page);
        const QModelIndex a = w.model(page)->cellIndex(first.row, first.column);
        grid->selectionModel()->setCurrentIndex(a, QItemSelectionModel::NoUpdate);
        grid->selectionModel()->select(QItemSelection(a, w.model(page)->cellIndex(last.row, last.column)),
                                       QItemSelectionModel::ClearAndSelect);
    }
    /// A key pressed and let go: the modifiers are released too, so that they do not stay held
    /// for the clicks and selections that follow.
    static void press(QWidget* target, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        key(target, k, modifiers);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    static void ctrl(QWidget* target, int k, Qt::KeyboardModifiers more = Qt::NoModifier) {
        press(target, k, Qt::ControlModifier | more);
    }

    CancelledTemplate template_window{texts, fake.platform()};
};

// Every kind of change is one step that Undo takes back and Redo makes again, whichever page it
// was made on; taken back to where it started, the window has nothing to discard.
TEST_F(TableEditingTest, UndoAndRedoOfEveryKindOfChange) {
    write(state.File_MQTT_Set_Topic,
          topics_document({publish_row("a"), publish_row("b"), publish_row("c")}, {subscribe_row("s")}));
    auto w = topics(1);
    TableGrid* grid = w->view(0);
    QAction* undo = action(*w, "Act_Undo");
    QAction* redo = action(*w, "Act_Redo");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo"));

    // A typed cell, a check box, a row deleted, a cell of the other page, an import.
    edit(*w, 0, 1, PubCol::Topic, "typed");
    EXPECT_EQ(undo->text(), QStringLiteral("Undo \"Topic\" in row 1"));
    click_cell(grid, 2, PubCol::Retained);
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Retained), "Y");
    grid->setCurrentCell({1, PubCol::Topic});
    fake.answers = {MessageBoxes::Answer::Yes};
    click(*w, "Btn_DelRow");
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Delete Row"));
    edit(*w, 1, 1, SubCol::Topic, "sub");
    std::vector<Row> imported(2, Row(PubCol::Count));
    imported[0][PubCol::Topic] = "imported";
    w->replaceRows(0, imported);
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Import"));
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "");

    // Undo goes back through them, showing the page of each step.
    ctrl(grid, Qt::Key_Z);
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "b");
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "c");
    ctrl(grid, Qt::Key_Z);
    EXPECT_EQ(cell(*w, 1, 1, SubCol::Topic), "s");
    EXPECT_EQ(w->pages()->currentIndex(), 1);
    EXPECT_EQ(redo->text(), QStringLiteral("Redo \"Topic\" in row 1"));
    undo->trigger();
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "typed");
    EXPECT_EQ(w->pages()->currentIndex(), 0);
    EXPECT_EQ(w->view(0)->currentCell(), (CellPos{1, PubCol::Topic}));
    undo->trigger();
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Retained), "N");
    undo->trigger();
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "a");
    EXPECT_FALSE(undo->isEnabled());

    // Redo with Ctrl+Y and Ctrl+Shift+Z; a new change drops what was undone.
    ctrl(grid, Qt::Key_Y);
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "typed");
    ctrl(grid, Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Retained), "Y");
    edit(*w, 0, 3, PubCol::Mnemonic, "new");
    EXPECT_FALSE(redo->isEnabled());
    for (int i = 0; i < 3; ++i)
        undo->trigger();
    // Back where the window started: Cancel asks nothing.
    const std::size_t boxes = fake.boxes_shown.size();
    click(*w, "Btn_Cancel");
    EXPECT_EQ(fake.boxes_shown.size(), boxes);
    EXPECT_FALSE(w->isVisible());

    // Every showing starts a history of its own.
    w = topics(1);
    EXPECT_FALSE(action(*w, "Act_Undo")->isEnabled());
}

// A double click that the window takes (the template window) leaves no step of its first click.
TEST_F(TableEditingTest, ADoubleClickTakenByTheWindowLeavesNoStep) {
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a")}, {}));
    auto w = topics(0);
    TableGrid* grid = w->view(0);
    const QPoint at = grid->visualRect(grid->gridModel()->cellIndex(1, PubCol::Retained)).center();
    mouse(grid->viewport(), QEvent::MouseButtonPress, at);
    mouse(grid->viewport(), QEvent::MouseButtonRelease, at);
    mouse(grid->viewport(), QEvent::MouseButtonDblClick, at);
    mouse(grid->viewport(), QEvent::MouseButtonRelease, at);
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Retained), "N");
    EXPECT_FALSE(action(*w, "Act_Undo")->isEnabled());
}

TEST_F(TableEditingTest, BlocksThroughTheClipboard) {
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a"), publish_row("b")}, {}));
    auto w = topics(1);
    TableGrid* grid = w->view(0);
    QClipboard* clip = QGuiApplication::clipboard();

    // Ctrl+C puts the block as tab-separated text; Ctrl+V puts it back from the current cell,
    // as one step.
    select(*w, 0, {1, PubCol::Topic}, {2, PubCol::QoS});
    ctrl(grid, Qt::Key_C);
    EXPECT_EQ(clip->text(), QStringLiteral("a\tN\t0\nb\tN\t0\n"));
    grid->setCurrentCell({5, PubCol::Topic});
    ctrl(grid, Qt::Key_V);
    EXPECT_EQ(cell(*w, 0, 5, PubCol::Topic), "a");
    EXPECT_EQ(cell(*w, 0, 6, PubCol::QoS), "0");
    EXPECT_EQ(action(*w, "Act_Undo")->text(), QStringLiteral("Undo Paste"));
    EXPECT_TRUE(grid->selectionModel()->isSelected(w->model(0)->cellIndex(6, PubCol::QoS)));
    ctrl(grid, Qt::Key_Z);
    EXPECT_EQ(cell(*w, 0, 5, PubCol::Topic), "");
    EXPECT_EQ(cell(*w, 0, 6, PubCol::QoS), "");

    // A spreadsheet's block with a value a cell does not take: nothing is pasted, and one box
    // names each refused cell.
    clip->setText(QStringLiteral("x\tmaybe\t1\r\ny\tY\t5\r\n"));
    grid->setCurrentCell({1, PubCol::Topic});
    ctrl(grid, Qt::Key_V);
    ASSERT_FALSE(fake.boxes_shown.empty());
    const FakePlatform::Box refused = fake.boxes_shown.back();
    EXPECT_EQ(refused.kind, FakePlatform::Box::ErrorList);
    EXPECT_EQ(refused.text,
              QStringLiteral("Nothing was pasted. These cells do not take the value given for them:"));
    EXPECT_EQ(
        refused.lines,
        QStringList({"Row 1, Retained, \"maybe\": a check box holds Y (ticked), N (not ticked) or nothing",
                     "Row 2, QoS, \"5\": it is not one of the column's items: 0, 1, 2"}));
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "a");
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "b");

    // One value that a list does not offer is refused the same way, never dropped silently.
    clip->setText(QStringLiteral("Integer"));
    grid->setCurrentCell({1, PubCol::DataType});
    ctrl(grid, Qt::Key_V);
    EXPECT_EQ(
        fake.boxes_shown.back().lines,
        QStringList({"Row 1, Data Type, \"Integer\": it is not one of the column's items: Int, SInt, Float, "
                     "String, Base64"}));
    EXPECT_EQ(cell(*w, 0, 1, PubCol::DataType), "Int");

    // A block longer than the table is refused with the reason.
    clip->setText(QStringLiteral("1\n2\n3\n"));
    grid->setCurrentCell({1023, PubCol::Topic});
    ctrl(grid, Qt::Key_V);
    EXPECT_EQ(fake.boxes_shown.back().kind, FakePlatform::Box::Error);
    EXPECT_EQ(fake.boxes_shown.back().text,
              QStringLiteral("The block on the clipboard has 3 rows, but from row 1023 "
                             "on the table has only 2 rows. Nothing was pasted."));

    // Delete clears the selected text cells as one step.
    select(*w, 0, {1, PubCol::Topic}, {2, PubCol::DataType});
    press(grid, Qt::Key_Delete);
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "");
    EXPECT_EQ(cell(*w, 0, 2, PubCol::DataType), "Int");
    ctrl(grid, Qt::Key_Z);
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Topic), "a");
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "b");
}

TEST_F(TableEditingTest, FillDownAndFillSeries) {
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("t")}, {}));
    Attrs first = read_row("10.0.0.7", 0);
    first[5].second = "100";     // Address
    first[6].second = "10";      // NPoint
    first[12].second = "pump 1"; // Mnemonic
    write(state.File_ModbusTCPM_SetAccess, access_document({first}, {}));
    auto w = access(1);
    ProposedSeries series(texts);
    w->editing().setFillSeriesDialog(&series);
    TableGrid* grid = w->view(0);
    const int last = Read_Columns[ReadCol::Mnemonic].index;

    // Ctrl+D copies the top row down the block; one step.
    select(*w, 0, {1, ReadCol::Enable}, {3, last});
    ctrl(grid, Qt::Key_D);
    EXPECT_EQ(cell(*w, 0, 3, ReadCol::IP_Address), "10.0.0.7");
    EXPECT_EQ(cell(*w, 0, 3, ReadCol::Address), "100");
    ctrl(grid, Qt::Key_Z);
    EXPECT_EQ(cell(*w, 0, 2, ReadCol::IP_Address), "");

    // Fill Series proposes Address by NPoint and Position by the bytes of the rule; cancelled,
    // it changes nothing.
    select(*w, 0, {1, ReadCol::Enable}, {50, last});
    series.cancel = true;
    ctrl(grid, Qt::Key_D, Qt::ShiftModifier);
    ASSERT_EQ(series.shown, 1);
    auto proposed = [&series](int column) {
        auto* step = series.findChild<QComboBox*>(QStringLiteral("CB_Step_%1").arg(column));
        return step ? step->currentText() : QString();
    };
    EXPECT_EQ(proposed(ReadCol::Address), QStringLiteral("Add NPoint"));
    EXPECT_EQ(proposed(ReadCol::Position), QStringLiteral("Add the bytes of the rule"));
    EXPECT_EQ(proposed(ReadCol::Mnemonic), QStringLiteral("Copy"));
    EXPECT_EQ(cell(*w, 0, 2, ReadCol::Address), "");
    series.cancel = false;

    // With the Mnemonic counted on as well, 50 rules in one step.
    struct Pick : ProposedSeries {
        using ProposedSeries::ProposedSeries;
        std::optional<std::vector<SeriesColumn>> choose(const Grid& grid, const CellBlock& block) override {
            setBlock(grid, block);
            auto* step = findChild<QComboBox*>(QStringLiteral("CB_Step_%1").arg(ReadCol::Mnemonic));
            step->setCurrentText(QStringLiteral("Add"));
            return steps();
        }
    } pick(texts);
    w->editing().setFillSeriesDialog(&pick);
    action(*w, "Act_FillSeries")->trigger();
    EXPECT_EQ(cell(*w, 0, 50, ReadCol::Address), "590");
    EXPECT_EQ(cell(*w, 0, 50, ReadCol::Position), "980");
    EXPECT_EQ(cell(*w, 0, 50, ReadCol::Mnemonic), "pump 50");
    EXPECT_EQ(cell(*w, 0, 50, ReadCol::IP_Address), "10.0.0.7");
    EXPECT_EQ(action(*w, "Act_Undo")->text(), QStringLiteral("Undo Fill Series"));
    // The 50 rules pass the window's check and are saved.
    click(*w, "Btn_OK");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_NE(bytes(state.File_ModbusTCPM_SetAccess).find("Address=\"590\""), std::string::npos);

    // A series that would take the addresses past 65535 changes nothing and names the rules.
    w = access(1);
    w->editing().setFillSeriesDialog(&series);
    edit(*w, 0, 1, ReadCol::Address, "65520");
    select(*w, 0, {1, ReadCol::Enable}, {4, last});
    action(*w, "Act_FillSeries")->trigger();
    EXPECT_EQ(fake.boxes_shown.back().text,
              QStringLiteral("Nothing was filled. The change would make these rules fail the check of OK:"));
    EXPECT_EQ(fake.boxes_shown.back().lines,
              QStringList({"Row 2, NPoint: Address + NPoint - 1 is 65539, past 65535, the last Modbus "
                           "address: lower the Address or the NPoint",
                           "Row 3, Address: !! [Modbus Read] Address must be between 0 and 65535",
                           "Row 4, Address: !! [Modbus Read] Address must be between 0 and 65535"}));
    EXPECT_EQ(cell(*w, 0, 2, ReadCol::Address), "110");
}

// Fill Series shows a line for every column of the access table at once, and the wheel turned
// over its lines to scroll them never changes a step: a list takes the wheel only with the focus.
TEST_F(TableEditingTest, FillSeriesShowsEveryColumnAndTheWheelChangesNoStep) {
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("t")}, {}));
    write(state.File_ModbusTCPM_SetAccess, access_document({read_row("10.0.0.7", 0)}, {}));
    auto w = access(1);
    FillSeriesDialog series(texts, w.get());
    CellBlock block{1, 20, {}};
    for (int c = ReadCol::Enable; c <= Read_Columns[ReadCol::Mnemonic].index; ++c)
        if (w->view(0)->columnShown(c))
            block.columns.push_back(c);
    ASSERT_GE(block.columns.size(), 13u);
    series.setBlock(w->grid(0), block);
    series.show();
    QApplication::processEvents();
    auto* area = series.findChild<QScrollArea*>(QStringLiteral("SB_Steps"));
    ASSERT_NE(area, nullptr);
    const auto step = [&series](int column) {
        return series.findChild<QComboBox*>(QStringLiteral("CB_Step_%1").arg(column));
    };
    for (const int c : block.columns) {
        QComboBox* list = step(c);
        ASSERT_NE(list, nullptr) << c;
        const QRect seen(list->mapTo(area->viewport(), QPoint(0, 0)), list->size());
        EXPECT_TRUE(area->viewport()->rect().contains(seen)) << "column " << c << " is out of sight";
    }
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    // OK has the focus, so Enter takes the proposal and no list takes the wheel.
    EXPECT_EQ(series.focusWidget(), series.findChild<QPushButton*>(QStringLiteral("Btn_OK")));

    // Made smaller, the lines scroll under the wheel; the steps stay as proposed.
    series.resize(series.width(), 220);
    QApplication::processEvents();
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    std::vector<QString> proposed;
    for (const int c : block.columns)
        proposed.push_back(step(c)->currentText());
    for (const int c : {ReadCol::PollTime, ReadCol::Address, ReadCol::Enable}) {
        QComboBox* list = step(c);
        const int before = area->verticalScrollBar()->value();
        turn_wheel(list, {5, 5}, before == 0 ? -120 : 120);
        EXPECT_NE(area->verticalScrollBar()->value(), before) << c;
    }
    for (std::size_t i = 0; i < block.columns.size(); ++i)
        EXPECT_EQ(step(block.columns[i])->currentText(), proposed[i]) << block.columns[i];
}

TEST_F(TableEditingTest, FindAndReplace) {
    write(state.File_MQTT_Set_Topic,
          topics_document(
              {publish_row("plant/boiler1"), publish_row("plant/pump"), publish_row("plant/Boiler2")}, {}));
    auto w = topics(1);
    TableGrid* grid = w->view(0);
    FindBar* bar = w->editing().findBar();
    EXPECT_TRUE(bar->isHidden());
    ctrl(grid, Qt::Key_F);
    EXPECT_FALSE(bar->isHidden());
    auto* text_box = find<QLineEdit>(*w, "E_Find");
    auto* count = find<QLabel>(*w, "L_FindCount");
    EXPECT_EQ(w->focusWidget(), text_box);
    EXPECT_TRUE(find<QLineEdit>(*w, "E_Replace")->isHidden());
    // The count follows the text and the options; Topic and Mnemonic ("m plant/...") both hold it.
    text_box->setText(QStringLiteral("boiler"));
    EXPECT_EQ(count->text(), QStringLiteral("4 cells match"));
    find<QCheckBox>(*w, "CB_MatchCase")->setChecked(true);
    EXPECT_EQ(count->text(), QStringLiteral("2 cells match"));
    find<QCheckBox>(*w, "CB_MatchCase")->setChecked(false);

    // F3 and Shift+F3 walk the matches and go round.
    grid->setCurrentCell({1, PubCol::Topic});
    press(grid, Qt::Key_F3);
    EXPECT_EQ(grid->currentCell(), (CellPos{1, PubCol::Mnemonic}));
    press(grid, Qt::Key_F3);
    EXPECT_EQ(grid->currentCell(), (CellPos{3, PubCol::Topic}));
    press(grid, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(grid->currentCell(), (CellPos{1, PubCol::Mnemonic}));

    // Ctrl+H: Replace All is one step.
    ctrl(grid, Qt::Key_H);
    EXPECT_FALSE(find<QLineEdit>(*w, "E_Replace")->isHidden());
    find<QLineEdit>(*w, "E_Replace")->setText(QStringLiteral("kessel"));
    click(*w, "Btn_ReplaceAll");
    EXPECT_EQ(cell(*w, 0, 3, PubCol::Topic), "plant/kessel2");
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Mnemonic), "m plant/kessel1");
    EXPECT_EQ(count->text(), QStringLiteral("Replaced in 4 cells"));
    ctrl(grid, Qt::Key_Z);
    EXPECT_EQ(cell(*w, 0, 3, PubCol::Topic), "plant/Boiler2");
    EXPECT_EQ(cell(*w, 0, 1, PubCol::Mnemonic), "m plant/boiler1");

    // Escape closes the bar, not the window.
    press(text_box, Qt::Key_Escape);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(TableEditingTest, RowButtonsActOnEverySelectedRow) {
    write(state.File_MQTT_Set_Topic,
          topics_document({publish_row("a"), publish_row("b"), publish_row("c"), publish_row("d")}, {}));
    write(state.File_ModbusTCPM_SetAccess, access_document({read_row("10.0.0.1", 3)}, {}));
    // The document as OK writes it without a change.
    auto w = topics(1);
    click(*w, "Btn_OK");
    const std::string original = bytes(state.File_MQTT_Set_Topic);
    w = topics(1);
    TableGrid* grid = w->view(0);

    // Delete Row names every row it deletes; Undo brings them back, and with them the link of
    // the read rule to "d": OK then saves without a question about links.
    select(*w, 0, {2, PubCol::Topic}, {3, PubCol::Topic});
    fake.answers = {MessageBoxes::Answer::Yes};
    click(*w, "Btn_DelRow");
    EXPECT_EQ(fake.boxes_shown.back().text, QStringLiteral("Are you sure to delete the Row number 2, 3"));
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "d");
    ctrl(grid, Qt::Key_Z);
    EXPECT_EQ(cell(*w, 0, 2, PubCol::Topic), "b");
    EXPECT_EQ(cell(*w, 0, 4, PubCol::Topic), "d");

    // Copy Row of two rows, Paste Row at row 6 fills rows 6 and 7; over rows in use it asks once.
    select(*w, 0, {1, PubCol::Topic}, {2, PubCol::Mnemonic});
    click(*w, "Btn_CopyRow");
    grid->setCurrentCell({6, PubCol::Topic});
    click(*w, "Btn_PasteRow");

    EXPECT_EQ(cell(*w, 0, 6, PubCol::Topic), "a");
    EXPECT_EQ(cell(*w, 0, 7, PubCol::Topic), "b");
    grid->setCurrentCell({3, PubCol::Topic});
    fake.answers = {MessageBoxes::Answer::No};
    click(*w, "Btn_PasteRow");
    EXPECT_EQ(fake.boxes_shown.back().text,
              QStringLiteral("Row Already used. Do you want to overwrite the values?\nRows in use: 3, 4"));
    EXPECT_EQ(cell(*w, 0, 3, PubCol::Topic), "c");
    ctrl(grid, Qt::Key_Z);
    EXPECT_EQ(cell(*w, 0, 6, PubCol::Topic), "");

    // Insert Row above a run of rows inserts as many.
    select(*w, 0, {1, PubCol::Topic}, {2, PubCol::Topic});
    click(*w, "Btn_InsRow");
    EXPECT_EQ(cell(*w, 0, 3, PubCol::Topic), "a");
    ctrl(grid, Qt::Key_Z);

    const std::size_t boxes = fake.boxes_shown.size();
    click(*w, "Btn_OK");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(fake.boxes_shown.size(), boxes);
    EXPECT_EQ(bytes(state.File_MQTT_Set_Topic), original);
}

// A keyboard user leaves the grid with Ctrl+Tab, changes pages with Ctrl+PageDown and
// Ctrl+PageUp (past a page the working mode hides) and presses a focused button with Enter.
TEST_F(TableEditingTest, KeyboardLeavesTheGridSwitchesPagesAndPressesButtons) {
    write(state.File_ModbusTCPM_SetAccess,
          access_document({read_row("10.0.0.1", 0), read_row("10.0.0.2", 0)}, {write_row("10.0.0.9")}));
    auto w = access(1);
    TableGrid* grid = w->view(0);
    grid->setFocus();
    ctrl(grid, Qt::Key_Tab);
    EXPECT_NE(w->focusWidget(), grid);
    grid->setFocus();
    press(grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(w->focusWidget(), grid);

    ctrl(grid, Qt::Key_PageDown);
    EXPECT_EQ(w->pages()->currentIndex(), 1);
    EXPECT_EQ(w->focusWidget(), w->view(1));
    ctrl(w->view(1), Qt::Key_PageDown);
    EXPECT_EQ(w->pages()->currentIndex(), 0);
    ctrl(grid, Qt::Key_PageUp);
    EXPECT_EQ(w->pages()->currentIndex(), 1);

    // Enter on a focused row button presses it.
    w->pages()->setCurrentIndex(0);
    grid->setCurrentCell({1, ReadCol::IP_Address});
    auto* insert = find<QPushButton>(*w, "Btn_InsRow");
    insert->setFocus();
    press(insert, Qt::Key_Return);
    EXPECT_EQ(cell(*w, 0, 1, ReadCol::IP_Address), "");
    EXPECT_EQ(cell(*w, 0, 2, ReadCol::IP_Address), "10.0.0.1");

    // In mode 0 the write page is hidden: the pages do not change.
    w = access(0);
    ctrl(w->view(0), Qt::Key_PageDown);
    EXPECT_EQ(w->pages()->currentIndex(), 0);
}

} // namespace
} // namespace kt::test
