#pragma once

#include "tables/cell_rules.h"
#include "tables/grid_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Find and replace over the cell texts of a table editor's grid: the cells a person can read
// (the shown columns that show a text, not the check boxes), row by row from the top and each
// row from left to right.
namespace kt {

/// What to look for.
struct FindOptions {
    std::string text;        ///< nothing is found for an empty text
    bool match_case = false; ///< else letters of the Latin, Greek and Cyrillic alphabets match either case
    bool whole_cell = false; ///< the whole cell must be the text, not just hold it
};

/// Letters in lower case for a search that ignores case: A-Z and the two-byte capitals of the
/// Latin-1, Latin Extended-A, Greek and Cyrillic blocks. Every character keeps its length in
/// bytes, so a place in the folded text is the same place in the text.
std::string fold_case(std::string_view text);

/// Matches cell texts against a search.
class CellFinder {
public:
    explicit CellFinder(FindOptions options);
    bool matches(std::string_view cell) const;
    /// The cell's text with every match replaced by `with` (the whole text for a whole-cell
    /// search); the text itself when nothing matches.
    std::string replaced(std::string_view cell, std::string_view with) const;

private:
    FindOptions options_;
    std::string needle_; ///< the text looked for, folded when case does not matter
    mutable std::string folded_;
};

/// True when find and replace look at a column's cells.
bool searched_column(const Grid& grid, int column);

/// Every cell that matches, in search order.
std::vector<CellPos> find_all(const Grid& grid, const FindOptions& options);

/// The next matching cell after `from` in search order (before it when `backwards`), going
/// round past the end; `from` itself comes last. Nothing when no cell matches.
std::optional<CellPos> find_next(const Grid& grid, const FindOptions& options, CellPos from, bool backwards);

/// Replace of the matches in one cell; nothing changes when the cell does not match.
EditPlan replace_cell(const Grid& grid, CellPos cell, const FindOptions& options, std::string_view with,
                      const CellRules& rules);

/// Replace All: every matching cell at once. Refused whole when a new text does not fit its
/// cell (every such cell is named).
EditPlan replace_all(const Grid& grid, const FindOptions& options, std::string_view with,
                     const CellRules& rules);

} // namespace kt
