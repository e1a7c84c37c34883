#pragma once

#include "tables/grid.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kt {
class TextTable;
}

// The checks the two table editors run on OK, as pure functions of their grids. A check runs
// only while its column is shown; the first failure is returned with the cell it concerns and
// its message, exactly as the window shows it. The same checks also list every failure of a
// table at once, for a whole table brought in from elsewhere. Before them come the checks that
// keep a table whole: no rule below a row without its key, and no value in a list or check-box
// cell that the cell cannot show.
namespace kt {

/// The text index of a failure whose message is the system's own, not a text table entry.
inline constexpr int Own_Text = -1;

/// The first failing check: the table and cell it concerns, the text table index of its
/// message and the text that follows that message (a bound such as "1439", or nothing); or,
/// with text_index Own_Text, a message of its own.
struct TableFailure {
    TableId table;
    CellPos cell;
    int text_index;
    std::string suffix;
    std::string own_text = {}; ///< the message when text_index is Own_Text

    bool operator==(const TableFailure&) const = default;
};

/// The message of a failure: "Error row " + row number + the check's text + the suffix; for a
/// message of its own "Error row " + row number + ", column "HEADER": " + the message.
std::string failure_message(const TextTable& texts, const TableFailure& failure);

/// The failure as one line naming its place: "MQTT_Publish row 3: Dimension: " + the check's
/// text (the table's document element, the row, the column's document attribute).
std::string failure_line(const TextTable& texts, const TableFailure& failure);

/// The check's own text: the message without "Error row " and the row number.
std::string check_text(const TextTable& texts, const TableFailure& failure);

/// The check's text where nothing else names the cell's column: a message of the system's own
/// after its column ("column "NPoint": Address + NPoint - 1 is ..."), any other as check_text.
std::string check_text_in_column(const TextTable& texts, const TableFailure& failure);

/// Controllo_dati of the topic window: the publish rules, then the subscribe rules.
std::optional<TableFailure> check_topic_tables(const Grid& publish, const Grid& subscribe);

/// Controllo_dati of the access window: the enabled read rules, then the enabled write rules.
std::optional<TableFailure> check_access_tables(const Grid& read, const Grid& write);

/// Every failing check of one table's rules, rule by rule and in the order of the checks, at
/// most one per cell. A check whose inputs failed is left out: the dimension of a rule without
/// a data type, the number of points without a type, the last byte when its position, start
/// bit, type or points failed. The first entry is the failure Controllo_dati shows.
std::vector<TableFailure> table_failures(const Grid& grid);

/// The checks of one rule of a table as if it were enabled: the values of its list and
/// check-box cells (value_failures), then the checks of table_failures, in that order.
std::vector<TableFailure> rule_failures(const Grid& grid, int row);

/// A row without its key (the "Topic" or the "Slave IP Address", trimmed) above rows in use: a
/// table's rules end at its first row without a key, so every rule below it would be lost.
struct KeyGap {
    int row;         ///< the first row without a key that has a row in use below it
    int rules_below; ///< the rows in use below it (Grid::row_in_use)

    bool operator==(const KeyGap&) const = default;
};

/// The first key gap of a grid, or nothing.
std::optional<KeyGap> key_gap(const Grid& grid);
/// The first key gap of rows of document values (rows[0] is row 1), or nothing.
std::optional<KeyGap> key_gap(const TableDesc& table, std::span<const Row> rows);
/// What is wrong with the key cell of a gap, as a message of its own: "empty, but 2 rules
/// stand below it: ...".
std::string key_gap_text(const KeyGap& gap);
/// The key gap of a grid as a failure of its key cell.
std::optional<TableFailure> key_gap_failure(const Grid& grid);

/// Why `value` cannot stand in a list or check-box cell of `column` as its grid offers it in
/// working mode `mode`, or nothing when it can (and for every other kind of column). An empty
/// cell can: a grid holds one until a value is chosen. A list cell takes one of the column's
/// items exactly, a check box "Y" or "N"; a read rule's topic link (a document value) must
/// name one of `publish_topics` by position, or be -1, in mode 0 only.
std::optional<std::string> list_value_problem(const Column& column, const std::string& value, int mode,
                                              std::span<const std::string> publish_topics);

/// The list and check-box cells of a grid's rules (enabled or not) that hold a value their
/// grid cannot show, rule by rule, each a failure with list_value_problem's words. The read
/// table's topic column, which holds the topic itself in a grid, is left out.
std::vector<TableFailure> value_failures(const Grid& grid);

/// What the table windows refuse on OK, first failure first: a key gap of either table, then
/// a value of either table that its cell cannot show, then Controllo_dati of the two tables.
std::optional<TableFailure> check_before_saving(const Grid& first, const Grid& second);

/// True when the text holds an odd number of "$" characters (an unclosed keyword).
bool Error_In_Topic_Template(std::string_view text);

/// True when the text is NOT four decimal numbers from 0 to 255 joined by exactly three dots
/// (parts are not trimmed; an empty part is invalid).
bool Check_IP_Address(std::string_view text);

} // namespace kt
