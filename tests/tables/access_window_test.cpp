/*
 * Tests the Modbus TCP master access window on the table-window fixture, which provides the
 * program state, the texts, a fake platform that records message boxes and plays back queued
 * answers, and a clipboard. The window has two pages: read rules on page 0 and write rules on page
 * 1. The mode set before loadDocument decides which page and columns show. Each test writes
 * documents to the state's files, opens the window, acts on cells and buttons, then checks the
 * cells, the boxes shown and the bytes saved. A refused check leaves the file's bytes unchanged.
 */
#include "tables/access_window.h"

#include "window_fixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>

namespace kt::test {
namespace {

class AccessWindow : public TableWindowTest {
protected:
    // The window is shown only when loadDocument succeeds, so a refused document never appears.
    // The expected result is checked here for every caller.
    std::unique_ptr<TFModbus_TCP_Master_Set_Access> open(bool expect_loaded = true) {
        auto w = std::make_unique<TFModbus_TCP_Master_Set_Access>(state, texts, fake.platform(), clipboard);
        EXPECT_EQ(w->loadDocument(), expect_loaded);
        if (expect_loaded)
            w->show();
        return w;
    }

    // Builds the delegate's editor for row 1 of the column, as the grid would, and reads its
    // items. The result is empty when the editor is not a combo box.
    std::vector<std::string> column_items(TFModbus_TCP_Master_Set_Access& w, int page, int column) {
        // The items a cell's list offers, as its editor shows them.
        TableGrid* grid = w.view(page);
        const QModelIndex index = w.model(page)->cellIndex(1, column);
        QWidget* editor = grid->itemDelegateForIndex(index)->createEditor(grid->viewport(), {}, index);
        auto* list = qobject_cast<QComboBox*>(editor);
        std::vector<std::string> items;
        for (int i = 0; list && i < list->count(); ++i)
            items.push_back(list->itemText(i).toStdString());
        // The editor was created with no grid managing it, so it is deleted here.
        delete editor;
        return items;
    }
};

TEST_F(AccessWindow, FrameAndPagesByMode) {
    // The topics include a duplicate "a".
    write(state.File_MQTT_Set_Topic,
          topics_document({publish_row("a"), publish_row("b"), publish_row("a")}, {}));
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Set Modbus TCP Master Access"));
    EXPECT_EQ(find<QLabel>(*w, "L_SW_Desc")->text(), QStringLiteral("Set Modbus TCP Master Access"));
    EXPECT_EQ(find<QPushButton>(*w, "Btn_DelRow")->text(), QStringLiteral("Delete Row"));
    EXPECT_EQ(find<QPushButton>(*w, "Btn_CopyRow")->text(), QStringLiteral("Copy Row"));
    EXPECT_EQ(find<QPushButton>(*w, "Btn_PasteRow")->geometry(), QRect(606, 6, 110, 28));
    // No control of this window shows hints.
    EXPECT_FALSE(w->model(0)->headerData(2, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // Every row shows "Y" in its enable box.
    EXPECT_EQ(cell(*w, 0, 512, ReadCol::Enable), "Y");
    // Enable on the write page is read through the check-state role rather than as text.
    EXPECT_EQ(w->model(1)->data(w->model(1)->cellIndex(7, WriteCol::Enable), Qt::CheckStateRole).toInt(),
              Qt::Checked);

    struct Case {
        int mode;
        bool write_page;
        std::vector<int> hidden_read;
    };
    // Mode 0 hides the write page and the Position and Bit columns of the read page; mode 1 shows
    // the write page and hides Topic.
    const Case cases[] = {{0, false, {ReadCol::Position, ReadCol::Bit}}, {1, true, {ReadCol::Topic}}};
    for (const Case& c : cases) {
        mode(c.mode);
        // The mode is read again on each loadDocument, so the window is reloaded after each
        // change.
        ASSERT_TRUE(w->loadDocument());
        EXPECT_EQ(w->pages()->isTabVisible(1), c.write_page) << c.mode;
        std::vector<int> hidden;
        for (int col = 0; col < ReadCol::Count; ++col)
            if (!w->view(0)->columnShown(col))
                hidden.push_back(col);
        EXPECT_EQ(hidden, c.hidden_read) << c.mode;
        // Each page always has 512 rows, whatever the number of rules.
        EXPECT_EQ(w->model(0)->rowCount(), 512);
        EXPECT_EQ(w->model(1)->rowCount(), 512);
        // The topics are read in every mode, duplicates included.
        EXPECT_EQ(w->List_Publish_Topic(), (std::vector<std::string>{"a", "b", "a"}));
    }
    // The topic list offers every topic in file order, duplicate included.
    EXPECT_EQ(column_items(*w, 0, ReadCol::Topic), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(
        column_items(*w, 0, ReadCol::Type),
        (std::vector<std::string>{"Coil Status", "Input Status", "Holding Register", "Input Register"}));
    const std::vector<std::string> positions = column_items(*w, 1, WriteCol::Position);
    // The write page's Position list has 1,500 items, the last "1499".
    ASSERT_EQ(positions.size(), 1500u);
    EXPECT_EQ(positions.back(), "1499");
    EXPECT_EQ(column_items(*w, 1, WriteCol::Bit).size(), 8u);
}

TEST_F(AccessWindow, DocumentsThatCannotBeReadWholeKeepTheWindowClosed) {
    struct Case {
        const char* name;
        std::string topics;
        std::string access;
        const char* message;
    };
    // In each case loadDocument fails, exactly one box with this exact text is shown, and the
    // document's bytes stay as written.
    const Case cases[] = {
        {"read rule without a port", "", access_document({{{"Enable", "Y"}, {"IP_Address", "10.0.0.1"}}}, {}),
         "ModbusTCPM_SetAccess.xml, \"Modbus_Read\" row 1: the required attribute \"Port\" is missing."},
        {"topic document that the links point into", "<MQTT_Set_Topic><MQTT_Publish/></MQTT_Set_Topic>",
         access_document({read_row("10.0.0.1", 0)}, {}),
         "ModbusTCPM_SetAccess.xml links its read rules to the publish topics of MQTT_Set_Topic.xml, which "
         "cannot "
         "be read: MQTT_Set_Topic.xml: the element \"MQTT_Subscribe\" is missing under the root element "
         "\"MQTT_Set_Topic\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.boxes_shown.clear();
        // With no topics given, the topic file left by an earlier case or the fixture stays in
        // place.
        if (!c.topics.empty())
            write(state.File_MQTT_Set_Topic, c.topics);
        write(state.File_ModbusTCPM_SetAccess, c.access);
        auto w = open(false);
        ASSERT_EQ(box_texts(), std::vector<QString>{QString::fromUtf8(c.message)});
        EXPECT_EQ(bytes(state.File_ModbusTCPM_SetAccess), c.access);
    }
}

// In a mode other than 0 the topic column is hidden; the links are still written back.
TEST_F(AccessWindow, TopicLinksSurviveAModeChange) {
    write(state.File_MQTT_Set_Topic,
          topics_document({publish_row("a"), publish_row("b"), publish_row("c")}, {}));
    // Read rules link to topic indexes 1 and 2. Row 1 showing "b", the second topic, shows the
    // indexes count from 0.
    write(state.File_ModbusTCPM_SetAccess,
          access_document({read_row("10.0.0.1", 1), read_row("10.0.0.2", 2)}, {write_row("10.0.0.9")}));
    // The check runs in mode 1, then mode 0, where the topic column is hidden.
    for (int m : {1, 0}) {
        mode(m);
        auto w = open();
        EXPECT_EQ(cell(*w, 0, 1, ReadCol::Topic), "b");
        click(*w, "Btn_OK");
        ASSERT_EQ(w->result(), QDialog::Accepted) << m;
        const std::string saved = bytes(state.File_ModbusTCPM_SetAccess);
        // The first rule's attributes in saved order, ending with its topic index, which is
        // unchanged.
        EXPECT_NE(
            saved.find("IP_Address=\"10.0.0.1\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" "
                       "Address=\"0\" NPoint=\"2\" PollTime=\"1000\" MaxError=\"0\" Position=\"0\" Bit=\"0\" "
                       "Swap=\"N\" SwapWord=\"N\" Index_Topic=\"1\""),
            std::string::npos)
            << saved;
        EXPECT_NE(saved.find("Index_Topic=\"2\""), std::string::npos) << saved;
        // Write rules are kept in mode 0 too, although their page is hidden.
        EXPECT_NE(saved.find("IP_Address=\"10.0.0.9\""), std::string::npos) << saved;
    }
}

TEST_F(AccessWindow, FailedCheckShowsItsCellOnItsPage) {
    mode(1);
    write(state.File_ModbusTCPM_SetAccess,
          access_document({read_row("10.0.0.1", 0)}, {write_row("10.0.0.8"), write_row("10.0.0.9")}));
    const std::string before = bytes(state.File_ModbusTCPM_SetAccess);
    auto w = open();
    // 1969 is one above the NPoint limit of 1968 given in the message.
    edit(*w, 1, 2, WriteCol::NPoint, "1969");
    click(*w, "Btn_OK");
    ASSERT_EQ(box_texts(), std::vector<QString>{QStringLiteral(
                               "Error row 2!! [Modbus Write] NPoint must be between 1 and 1968")});
    EXPECT_EQ(w->pages()->currentIndex(), 1);
    EXPECT_EQ(w->view(1)->currentCell(), (CellPos{2, WriteCol::NPoint}));
    EXPECT_EQ(bytes(state.File_ModbusTCPM_SetAccess), before);

    // A disabled rule is saved unchecked.
    edit(*w, 1, 2, WriteCol::Enable, "N");
    // The same value now passes OK, because the rule's Enable is "N".
    click(*w, "Btn_OK");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_NE(bytes(state.File_ModbusTCPM_SetAccess).find("NPoint=\"1969\""), std::string::npos);
}

// Write rules are checked in mode 0 although their page is hidden: a failing one brings its
// page up, so that it can be corrected or deleted; the next showing hides it again.
TEST_F(AccessWindow, FailingWriteRuleInModeZeroShowsItsPage) {
    mode(0);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a")}, {}));
    write(state.File_ModbusTCPM_SetAccess,
          access_document({read_row("10.0.0.1", 0)}, {write_row("10.0.0.9")}));
    auto w = open();
    ASSERT_FALSE(w->pages()->isTabVisible(1));
    // 70000 is above the port limit of 65535.
    edit(*w, 1, 1, WriteCol::Port, "70000");
    click(*w, "Btn_OK");
    ASSERT_EQ(box_texts(), std::vector<QString>{QStringLiteral(
                               "Error row 1!! [Modbus Write] Port must be between 0 and 65535")});
    EXPECT_TRUE(w->pages()->isTabVisible(1));
    EXPECT_EQ(w->pages()->currentIndex(), 1);
    EXPECT_EQ(w->view(1)->currentCell(), (CellPos{1, WriteCol::Port}));

    fake.answers.push_back(MessageBoxes::Answer::Yes); // drop the changes
    w->reject();
    // Reloading hides the write page again in mode 0.
    ASSERT_TRUE(w->loadDocument());
    EXPECT_FALSE(w->pages()->isTabVisible(1));
}

// OK refuses an empty address above rules, also of the write table that mode 0 hides: the save
// would end the table there and lose the rules below.
TEST_F(AccessWindow, OkRefusesAnEmptyAddressAboveRules) {
    mode(0);
    write(state.File_MQTT_Set_Topic, topics_document({publish_row("a")}, {}));
    const std::string doc = access_document(
        {read_row("10.0.0.1", 0), read_row("10.0.0.2", 0), read_row("10.0.0.3", 0)}, {write_row("10.0.0.9")});
    write(state.File_ModbusTCPM_SetAccess, doc);
    struct Case {
        int page;
        int row;
        const char* message;
    };
    const Case cases[] = {
        {0, 2,
         "Error row 2, column \"Slave IP Address\": empty, but 2 rules stand below it: a table's rules end "
         "at its first row where this column is empty, so those rules would be lost. Fill it in or "
         "delete the row."},
        {1, 1,
         "Error row 1, column \"Slave IP Address\": empty, but 1 rule stands below it: a table's rules end "
         "at its first row where this column is empty, so that rule would be lost. Fill it in or delete "
         "the row."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        fake.boxes_shown.clear();
        auto w = open();
        // An empty row is inserted at c.row on one page, and the other page is made current before
        // OK. The check must bring the failing page back and select its address cell.
        w->pages()->setCurrentIndex(c.page);
        w->view(c.page)->setCurrentCell({c.row, 3});
        click(*w, "Btn_InsRow");
        w->pages()->setCurrentIndex(1 - c.page);
        click(*w, "Btn_OK");
        // The count is of rules below the empty row. On page 0, inserting at row 2 among 3 rules
        // leaves rules on rows 3 and 4, so "2 rules". On page 1, inserting at row 1 above the
        // single write rule gives "1 rule".
        ASSERT_EQ(box_texts(), std::vector<QString>{QString::fromUtf8(c.message)});
        EXPECT_TRUE(w->pages()->isTabVisible(c.page));
        EXPECT_EQ(w->pages()->currentIndex(), c.page);
        EXPECT_EQ(w->view(c.page)->currentCell(), (CellPos{c.row, ReadCol::IP_Address}));
        EXPECT_EQ(bytes(state.File_ModbusTCPM_SetAccess), doc);
        // Yes discards the unsaved rows before the next case opens a new window.
        fake.answers = {MessageBoxes::Answer::Yes};
        w->reject();
    }
}

TEST_F(AccessWindow, RowNumberClickSelectsTheRowAndInsertEnablesIt) {
    mode(1);
    write(state.File_ModbusTCPM_SetAccess,
          access_document({read_row("10.0.0.1", 0), read_row("10.0.0.2", 0), read_row("10.0.0.3", 0)}, {}));
    auto w = open();
    TableGrid* grid = w->view(0);
    // Row numbers in CellPos count from 1: clicking number 2 makes row 2 current and selects model
    // row 1.
    click_row_number(grid, 2);
    EXPECT_EQ(grid->currentCell().row, 2);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(1, {}));
    click(*w, "Btn_InsRow");
    EXPECT_EQ(cell(*w, 0, 2, ReadCol::Enable), "Y");
    EXPECT_EQ(cell(*w, 0, 2, ReadCol::IP_Address), "");
    EXPECT_EQ(cell(*w, 0, 3, ReadCol::IP_Address), "10.0.0.2");
    // Delete asks with its own text; the emptied last row has no "Y".
    fake.answers = {MessageBoxes::Answer::Yes};
    click(*w, "Btn_DelRow");
    EXPECT_EQ(fake.boxes_shown.back().text, QStringLiteral("Are you sure to delete the Row number 2"));
    EXPECT_EQ(cell(*w, 0, 2, ReadCol::IP_Address), "10.0.0.2");
    EXPECT_EQ(cell(*w, 0, 512, ReadCol::Enable), "");

    // A click on a check box toggles it.
    click_cell(grid, 1, ReadCol::Swap);
    // Each plain click toggles Swap: "N" to "Y", then back.
    EXPECT_EQ(cell(*w, 0, 1, ReadCol::Swap), "Y");
    click_cell(grid, 1, ReadCol::Swap);
    EXPECT_EQ(cell(*w, 0, 1, ReadCol::Swap), "N");
}

// Shift+click and Ctrl+click select cells; they never untick a rule's "Enable", which OK would
// then save disabled, nor open a cell's editor.
TEST_F(AccessWindow, AClickWithShiftOrCtrlOnlySelects) {
    mode(1);
    write(state.File_ModbusTCPM_SetAccess,
          access_document({read_row("10.0.0.1", 0), read_row("10.0.0.2", 0), read_row("10.0.0.3", 0)},
                          {write_row("10.0.0.4"), write_row("10.0.0.5")}));
    auto w = open();
    // The helper checks both check-box columns and one other cell on each page.
    expect_modifier_clicks_only_select(*w, 0, {1, ReadCol::Enable}, {3, ReadCol::Enable}, {2, ReadCol::Swap});
    w->pages()->setCurrentIndex(1);
    expect_modifier_clicks_only_select(*w, 1, {1, WriteCol::Enable}, {2, WriteCol::Enable},
                                       {1, WriteCol::OnCMD});

    // A text cell that is selected: Ctrl+click takes it out of the selection and opens no editor
    // when the double-click time has passed.
    TableGrid* grid = w->view(0);
    w->pages()->setCurrentIndex(0);
    const QModelIndex address = grid->gridModel()->cellIndex(2, ReadCol::IP_Address);
    grid->setCurrentCell({2, ReadCol::IP_Address});
    click_cell(grid, 2, ReadCol::IP_Address, Qt::ControlModifier);
    EXPECT_FALSE(grid->selectionModel()->isSelected(address));
    QElapsedTimer waited;
    waited.start();
    // Waits 100 ms beyond the double-click interval, so that an editor opened late by the click
    // would already be showing.
    while (waited.elapsed() < QApplication::doubleClickInterval() + 100)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(grid->indexWidget(address), nullptr) << "an editor opened";
    EXPECT_EQ(cell(*w, 0, 2, ReadCol::IP_Address), "10.0.0.2");
}

TEST_F(AccessWindow, OnlyTheWriteTableJumpsOnEnter) {
    mode(1);
    // With En_Jump_Field on, Enter on the read page keeps the cell. On the write page, Enter from
    // Mnemonic moves to Enable on the next row.
    state.En_Jump_Field = true;
    auto w = open();
    w->view(0)->setCurrentCell({1, ReadCol::Port});
    key(w->view(0), Qt::Key_Return);
    EXPECT_EQ(w->view(0)->currentCell(), (CellPos{1, ReadCol::Port}));
    w->pages()->setCurrentIndex(1);
    w->view(1)->setCurrentCell({1, WriteCol::Mnemonic});
    key(w->view(1), Qt::Key_Return);
    EXPECT_EQ(w->view(1)->currentCell(), (CellPos{2, WriteCol::Enable}));
}

// The 1,500 "Position" items open as a scrolling list of a usual height beside the cell, never
// as a popup as high as the screen; typing a number selects it.
TEST_F(AccessWindow, PositionListIsOfAUsualHeightAndTypingSelects) {
    mode(1);
    write(state.File_ModbusTCPM_SetAccess, access_document({read_row("10.0.0.1", 0)}, {}));
    auto w = open();
    TableGrid* grid = w->view(0);
    grid->setCurrentCell({1, ReadCol::Position});
    // Typing "1" on the Position cell opens its list editor, which takes the keys that follow.
    key(grid, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QComboBox* list = nullptr;
    for (QComboBox* c : grid->viewport()->findChildren<QComboBox*>())
        if (c->isVisible())
            list = c;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1500);
    for (const auto& [k, digit] : {std::pair{Qt::Key_2, "2"}, std::pair{Qt::Key_3, "3"}})
        key(list, k, Qt::NoModifier, QString::fromLatin1(digit));
    // The digits typed in turn select the item "123" among the 1,500.
    EXPECT_EQ(list->currentText(), QStringLiteral("123"));

    list->showPopup();
    QWidget* popup = list->view()->window();
    ASSERT_TRUE(popup->isVisible());
    const int row = list->view()->sizeHintForRow(0);
    // The popup is between 15 and 25 rows high.
    EXPECT_GE(popup->height(), 15 * row);
    EXPECT_LE(popup->height(), 25 * row);
    // Beside the cell: the list starts at its bottom edge or ends at its top edge.
    const QRect at_cell(list->mapToGlobal(QPoint(0, 0)), list->size());
    const QRect shown = popup->geometry();
    EXPECT_TRUE(shown.top() >= at_cell.bottom() - 1 || shown.bottom() <= at_cell.top() + 1)
        << shown.top() << " " << shown.bottom() << " cell " << at_cell.top() << " " << at_cell.bottom();
    list->hidePopup();

    // Return commits the chosen item to the cell.
    key(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(cell(*w, 0, 1, ReadCol::Position), "123");
}

} // namespace
} // namespace kt::test
