#pragma once

#include "tables/grid.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kt {
class TextTable;
}

// What a cell of a table editor's grid can be given by typing or choosing in it, as a check of
// a value that arrives another way (pasted, filled, replaced): every such value passes exactly
// the check that the cell's own editor applies, so nothing enters a grid that its editor could
// not have put there.
namespace kt {

/// The items a list column offers in the window now (the window's own lists: the positions of
/// the data arrays, the publish topics).
using ListOffer = std::function<std::vector<std::string>(const Column&)>;

/// The items a list column offers by the table description alone: its fixed items, or the
/// positions of the data array it addresses; the publish topics come from the document.
std::vector<std::string> own_items(const Column& column);

/// The checks of one grid's cells.
class CellRules {
public:
    /// `offer` gives the items of the grid's list columns; without it a list offers its own
    /// items.
    explicit CellRules(const Grid& grid, ListOffer offer = {});

    /// Why `value` cannot stand in a cell of `column`, or nothing when it can: a text cell and
    /// an editable list take any text, a fixed list one of the items it offers, a check box
    /// "Y" or "N"; every cell can be empty (a blank row holds empty cells), and no cell takes
    /// a text that a document cannot store (not UTF-8, or a control character other than tab,
    /// line feed and carriage return).
    std::optional<std::string> problem(int column, std::string_view value) const;

private:
    const std::unordered_set<std::string>& items(int column) const;

    const Grid& grid_;
    ListOffer offer_;
    mutable std::vector<std::optional<std::unordered_set<std::string>>> items_;
    mutable std::vector<std::string> described_; ///< the items of each list column, for a person
};

/// A value a command would put into a cell, and why the cell does not take it.
struct RefusedCell {
    CellPos cell;
    std::string value;
    std::string why;
    bool operator==(const RefusedCell&) const = default;
};

/// The title of a column as the grid shows it.
std::string column_title(const TextTable& texts, const Grid& grid, int column);

/// One refused cell for a person: "Row 5, Data Type, "Integer": " and why. Line breaks and
/// tabs of the value show as \n, \r and \t; a long value is shortened.
std::string refused_line(const TextTable& texts, const Grid& grid, const RefusedCell& refused);

} // namespace kt
