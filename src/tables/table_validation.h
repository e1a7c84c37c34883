#pragma once

#include "tables/grid.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt {
class TextTable;
}

// The checks the two table editors run on OK, as pure functions of their grids. A check runs
// only while its column is shown; the first failure is returned with the cell it concerns and
// its message, exactly as the window shows it. The same checks also list every failure of a
// table at once, for a whole table brought in from elsewhere.
namespace kt {

/// The first failing check: the table and cell it concerns, the text table index of its
/// message and the text that follows that message (a bound such as "1439", or nothing).
struct TableFailure {
    TableId table;
    CellPos cell;
    int text_index;
    std::string suffix;

    bool operator==(const TableFailure&) const = default;
};

/// The message of a failure: "Error row " + row number + the check's text + the suffix.
std::string failure_message(const TextTable& texts, const TableFailure& failure);

/// The failure as one line naming its place: "MQTT_Publish row 3: Dimension: " + the check's
/// text (the table's document element, the row, the column's document attribute).
std::string failure_line(const TextTable& texts, const TableFailure& failure);

/// The check's own text: the message without "Error row " and the row number.
std::string check_text(const TextTable& texts, const TableFailure& failure);

/// Controllo_dati of the topic window: the publish rules, then the subscribe rules.
std::optional<TableFailure> check_topic_tables(const Grid& publish, const Grid& subscribe);

/// Controllo_dati of the access window: the enabled read rules, then the enabled write rules.
std::optional<TableFailure> check_access_tables(const Grid& read, const Grid& write);

/// Every failing check of one table's rules, rule by rule and in the order of the checks, at
/// most one per cell. A check whose inputs failed is left out: the dimension of a rule without
/// a data type, the number of points without a type, the last byte when its position, start
/// bit, type or points failed. The first entry is the failure the window's OK shows.
std::vector<TableFailure> table_failures(const Grid& grid);

/// True when the text holds an odd number of "$" characters (an unclosed keyword).
bool Error_In_Topic_Template(std::string_view text);

/// True when the text is NOT four decimal numbers from 0 to 255 joined by exactly three dots
/// (parts are not trimmed; an empty part is invalid).
bool Check_IP_Address(std::string_view text);

} // namespace kt
