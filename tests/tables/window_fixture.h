/*
 * Builds the XML configuration documents that the table-editor window tests write, and provides a
 * gtest fixture that gives each test its own project folder. Attribute lists become "row"
 * elements, which are joined into two-section documents; mode() writes a working-mode document to
 * the state's File_ParGen path. The fixture constructor creates a "Plant" folder inside the temp
 * dir and sets it as Path_Conf before calling Set_Files. The input helpers send synthetic Qt key
 * and mouse events straight to widgets, and the cell helpers read and write through the window's
 * grids and models.
 */
#pragma once

#include "common/files.h"
#include "gui/fake_platform.h"
#include "shell/app_state.h"
#include "shell/text_table.h"
#include "tables/grid_model.h"
#include "tables/grid_view.h"
#include "tables/table_window.h"
#include "test_support/temp_dir.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A project folder with the shared values pointing at it, and the helpers the window tests of
// the table editors share.
namespace kt::test {

namespace fs = std::filesystem;

using Attrs = std::vector<std::pair<std::string, std::string>>;

/// One "row" element with the given attributes, in this order.
inline std::string row_element(const Attrs& attrs) {
    // Attributes keep the vector's order, and values go in as given: {{"Topic","a"}} gives <row
    // Topic="a"/>, and an empty list gives <row/>.
    std::string row = "<row";
    for (const auto& [name, value] : attrs)
        row += " " + name + "=\"" + value + "\"";
    return row + "/>";
}

// An empty vector gives an empty string, so the enclosing section element is written with nothing
// inside it.
inline std::string rows_of(const std::vector<Attrs>& rows) {
    std::string text;
    for (const Attrs& r : rows)
        text += row_element(r);
    return text;
}

// The publish section always comes before the subscribe section.
inline std::string topics_document(const std::vector<Attrs>& publish, const std::vector<Attrs>& subscribe) {
    return "<MQTT_Set_Topic><MQTT_Publish>" + rows_of(publish) + "</MQTT_Publish><MQTT_Subscribe>" +
           rows_of(subscribe) + "</MQTT_Subscribe></MQTT_Set_Topic>";
}

// The read section always comes before the write section.
inline std::string access_document(const std::vector<Attrs>& read, const std::vector<Attrs>& write) {
    return "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>" + rows_of(read) +
           "</Modbus_Read><Modbus_Write>" + rows_of(write) +
           "</Modbus_Write></PROFINET_Master_to_Modbus_TCP_Master>";
}

/// A publish row that passes every check in every mode.
inline Attrs publish_row(const std::string& topic) {
    // The Mnemonic comes from the topic: topic "a/b" gives "m a/b".
    return {{"Topic", topic},        {"Retained", "N"},  {"QoS", "0"},
            {"DataType", "Int"},     {"Dimension", "2"}, {"Position", "0"},
            {"Template", "$VALUE$"}, {"OnTimer", "N"},   {"Mnemonic", "m " + topic}};
}

// Differs from publish_row in its QoS, data type and dimension, has no OnTimer attribute, and its
// Mnemonic is empty.
inline Attrs subscribe_row(const std::string& topic) {
    return {{"Topic", topic},        {"Retained", "N"},  {"QoS", "1"},
            {"DataType", "Float"},   {"Dimension", "4"}, {"Position", "0"},
            {"Template", "$VALUE$"}, {"Mnemonic", ""}};
}

/// A read rule linked to the publish topic at `index`, valid in every mode.
inline Attrs read_row(const std::string& address, int index) {
    // The index is written in decimal, so index 0 gives Index_Topic="0".
    return {{"Enable", "Y"},
            {"IP_Address", address},
            {"Port", "502"},
            {"Slave_ID", "1"},
            {"Type", "Holding Register"},
            {"Address", "0"},
            {"NPoint", "2"},
            {"PollTime", "1000"},
            {"MaxError", "0"},
            {"Position", "0"},
            {"Bit", "0"},
            {"Index_Topic", std::to_string(index)},
            {"Mnemonic", "r"}};
}

// Has OnChange and OnCMD attributes but no Index_Topic, so a write rule is not linked to a topic.
inline Attrs write_row(const std::string& address) {
    return {{"Enable", "Y"},   {"IP_Address", address}, {"Port", "502"},
            {"Slave_ID", "1"}, {"Type", "Coil Status"}, {"Address", "0"},
            {"NPoint", "1"},   {"PollTime", "0"},       {"OnChange", "N"},
            {"OnCMD", "N"},    {"MaxError", "0"},       {"Position", "0"},
            {"Bit", "0"},      {"Mnemonic", "w"}};
}

// Mode 2 gives <Par_Gen><Working_Mode>2</Working_Mode></Par_Gen>.
inline std::string pargen_document(int mode) {
    return "<Par_Gen><Working_Mode>" + std::to_string(mode) + "</Working_Mode></Par_Gen>";
}

// Each test gets a fresh TempDir, AppState, text table, fake platform and clipboard, built in
// declaration order.
class TableWindowTest : public ::testing::Test {
protected:
    TableWindowTest() {
        state.Path_Conf = dir.path() / "Plant";
        // The folder must exist on disk before Set_Files runs, and Path_Conf must already name it.
        fs::create_directories(state.Path_Conf);
        state.Set_Files();
    }

    // ASSERT_TRUE inside a void helper returns only from this helper; the calling test keeps
    // running after the recorded failure.
    void write(const fs::path& path, const std::string& text) { ASSERT_TRUE(write_file_atomic(path, text)); }
    void mode(int m) { write(state.File_ParGen, pargen_document(m)); }

    // Reads up to 64 MiB. A file that cannot be read gives "<missing>", so a comparison against
    // expected contents fails with a readable value.
    static std::string bytes(const fs::path& path) {
        Result<std::string> b = read_file(path, std::size_t{64} << 20);
        return b ? *b : std::string("<missing>");
    }

    template <class T>
    static T* find(const QWidget& w, const char* name) {
        // The name is matched against each child's objectName.
        T* child = w.findChild<T*>(QString::fromUtf8(name));
        // Records a non-fatal failure naming the missing child, then still returns the null
        // pointer.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static void click(const QWidget& w, const char* button) { find<QPushButton>(w, button)->click(); }

    static void key(QWidget* target, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {}) {
        // Only a key press is sent, with no release; sendEvent delivers it synchronously before
        // returning.
        QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
        QApplication::sendEvent(target, &press);
    }

    static void mouse(QWidget* target, QEvent::Type type, QPoint at,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The button that changed is always the left one. The buttons still held are the left one
        // for a press or move, and none for a release, as a real mouse reports them.
        QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &e);
    }

    /// A click on a cell of a grid, as the mouse gives it, with the keys held in `modifiers`.
    static void click_cell(TableGrid* grid, int row, int column,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The view takes mouse input through its viewport, so the press and release go there, at
        // the centre of the cell's visual rectangle.
        const QPoint at = grid->visualRect(grid->gridModel()->cellIndex(row, column)).center();
        mouse(grid->viewport(), QEvent::MouseButtonPress, at, modifiers);
        mouse(grid->viewport(), QEvent::MouseButtonRelease, at, modifiers);
    }

    /// Shift+click and Ctrl+click on check-box cells only select: `first` (current) and a
    /// Shift+click on `last` select the cells between them; a Ctrl+click on `added` adds it.
    /// The cells' texts stay as they were, and a plain click still toggles.
    static void expect_modifier_clicks_only_select(TableWindow& w, int page, CellPos first, CellPos last,
                                                   CellPos added) {
        TableGrid* grid = w.view(page);
        const auto text = [&](CellPos c) { return cell(w, page, c.row, c.column); };
        const auto selected = [&](CellPos c) {
            return grid->selectionModel()->isSelected(grid->gridModel()->cellIndex(c.row, c.column));
        };
        // The texts are taken before any click so that every later comparison checks against the
        // untouched values.
        const std::string before_first = text(first), before_last = text(last), before_added = text(added);
        // Making `first` current sets the anchor that the Shift+click range extends from.
        grid->setCurrentCell(first);
        click_cell(grid, last.row, last.column, Qt::ShiftModifier);
        EXPECT_EQ(text(last), before_last) << "Shift+click";
        EXPECT_EQ(text(first), before_first);
        EXPECT_TRUE(selected(first));
        EXPECT_TRUE(selected(last));
        // Only the column of `first` is checked across the rows from first.row to last.row.
        for (int row = first.row; row <= last.row; ++row)
            EXPECT_TRUE(selected({row, first.column})) << row;
        click_cell(grid, added.row, added.column, Qt::ControlModifier);
        EXPECT_EQ(text(added), before_added) << "Ctrl+click";
        EXPECT_TRUE(selected(added));
        EXPECT_TRUE(selected(last)) << "Ctrl+click adds to the selection";
        // Ctrl+click on a selected cell takes it out of the selection.
        click_cell(grid, added.row, added.column, Qt::ControlModifier);
        EXPECT_EQ(text(added), before_added);
        EXPECT_FALSE(selected(added));
        // Without modifiers the same cell now changes its text.
        click_cell(grid, added.row, added.column);
        EXPECT_NE(text(added), before_added) << "a plain click toggles";
    }

    /// The point of a row's number in the row header, and a click on it.
    static QPoint row_number_point(TableGrid* grid, int row) {
        // `row` counts from 1 while header sections count from 0: row 1 is section 0, and the
        // point is in the middle of that section and of the header's width.
        QHeaderView* numbers = grid->verticalHeader();
        return {numbers->width() / 2,
                numbers->sectionViewportPosition(row - 1) + numbers->sectionSize(row - 1) / 2};
    }
    static void click_row_number(TableGrid* grid, int row) {
        const QPoint at = row_number_point(grid, row);
        // Header clicks go to the header's own viewport, not to the grid's.
        mouse(grid->verticalHeader()->viewport(), QEvent::MouseButtonPress, at);
        mouse(grid->verticalHeader()->viewport(), QEvent::MouseButtonRelease, at);
    }

    static std::string cell(TableWindow& w, int page, int row, int column) {
        // Reads through the window's grid for that page, not through the Qt model.
        return w.grid(page).cell(row, column);
    }
    /// Sets a cell as the user's edit does.
    static void edit(TableWindow& w, int page, int row, int column, const std::string& text) {
        // The text reaches the model as a QString in the edit role, without any editor widget
        // being opened.
        w.model(page)->setData(w.model(page)->cellIndex(row, column), QString::fromStdString(text),
                               Qt::EditRole);
    }

    // Texts come in the order the fake platform recorded the boxes.
    std::vector<QString> box_texts() const {
        std::vector<QString> texts_shown;
        for (const FakePlatform::Box& b : fake.boxes_shown)
            texts_shown.push_back(b.text);
        return texts_shown;
    }

    // Declared first, so the temporary folder exists before the constructor body uses it, and it
    // is destroyed after the members below.
    TempDir dir;
    AppState state;
    TextTable texts;
    FakePlatform fake;
    RowClipboard clipboard;
};

} // namespace kt::test
