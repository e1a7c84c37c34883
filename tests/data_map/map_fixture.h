/*
 * Builds table rows for the data map's tests from pairs of logical column and text. Each helper
 * fills the cells the map reads for one of the four tables and leaves the rest at the row's
 * default. Project gathers rows of the four tables with a working mode and passes them to
 * make_data_map.
 */
#pragma once

#include "data_map/data_map.h"
#include "tables/grid.h"

#include <string>
#include <utility>
#include <vector>

// Rules and topics as the data map's tests build them: rows of document values at their
// logical columns, and a project of the four tables.
namespace kt::test {

using Cells = std::vector<std::pair<int, std::string>>;

// The row gets one cell per column of the table, so any logical column index below
// t.columns.size() can be written. Cells the list does not name keep the row's default value, and
// a later pair for the same column overwrites an earlier one.
inline Row row_of(const TableDesc& t, const Cells& cells) {
    Row row(t.columns.size());
    for (const auto& [c, text] : cells)
        row[static_cast<std::size_t>(c)] = text;
    return row;
}

// Position and point count are written as decimal text. Every rule from here has the same IP
// address and a Topic cell of "-1". Bit defaults to 0 and Enable to "Y".
inline Row read_rule(const std::string& type, int position, int points, int bit = 0,
                     const std::string& enable = "Y") {
    return row_of(Read_Table, {{ReadCol::Enable, enable},
                               {ReadCol::IP_Address, "10.0.0.1"},
                               {ReadCol::Type, type},
                               {ReadCol::NPoint, std::to_string(points)},
                               {ReadCol::Position, std::to_string(position)},
                               {ReadCol::Bit, std::to_string(bit)},
                               {ReadCol::Topic, "-1"}});
}

// Starts from a one-point Holding Register rule at position 0 and replaces only its Topic cell, so
// the rule differs from an unlinked one in that cell alone.
inline Row linked_read_rule(const std::string& index_topic) {
    Row r = read_rule("Holding Register", 0, 1);
    r[ReadCol::Topic] = index_topic;
    return r;
}

// Fills the same cells as read_rule but in Write_Table's columns, under another IP address; a
// write rule gets no Topic cell.
inline Row write_rule(const std::string& type, int position, int points, int bit = 0) {
    return row_of(Write_Table, {{WriteCol::Enable, "Y"},
                                {WriteCol::IP_Address, "10.0.0.2"},
                                {WriteCol::Type, type},
                                {WriteCol::NPoint, std::to_string(points)},
                                {WriteCol::Position, std::to_string(position)},
                                {WriteCol::Bit, std::to_string(bit)}});
}

inline Row publish(int position, int dimension, const std::string& topic = "plant/p") {
    return row_of(Publish_Table, {{PubCol::Topic, topic},
                                  {PubCol::DataType, "SInt"},
                                  {PubCol::Dimension, std::to_string(dimension)},
                                  {PubCol::Position, std::to_string(position)}});
}

// The template defaults to the bare $VALUE$ keyword, and every subscribe rule from here has the
// topic "plant/s".
inline Row subscribe(int position, int dimension, const std::string& template_text = "$VALUE$") {
    return row_of(Subscribe_Table, {{SubCol::Topic, "plant/s"},
                                    {SubCol::DataType, "SInt"},
                                    {SubCol::Dimension, std::to_string(dimension)},
                                    {SubCol::Position, std::to_string(position)},
                                    {SubCol::Template, template_text}});
}

struct Project {
    int mode = 1;
    std::vector<Row> publish, subscribe, read, write;
    // Builds a new map on each call from the current vectors, passed in the order mode, publish,
    // subscribe, read, write, so rows added after one call show up in the next.
    DataMap map() const { return make_data_map({mode, publish, subscribe, read, write}); }
};

} // namespace kt::test
