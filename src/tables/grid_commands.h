#pragma once

#include "tables/cell_rules.h"
#include "tables/grid_edit.h"
#include "tables/tab_text.h"
#include "tables/table_validation.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kt {
class TextTable;
}

// The editing commands of the table windows as functions of values: what a block paste, a
// clear, a fill or a row operation on many rows would change in a grid, as an edit still to be
// applied, or why nothing may change. The windows gather the selection, show the answer and
// keep the edits for undo.
namespace kt {

/// A block of cells: the rows `top` to `bottom` and the given logical columns, in the grid's
/// order (shown columns: the windows never reach hidden ones with a block).
struct CellBlock {
    int top = 1;
    int bottom = 0;
    std::vector<int> columns;

    int height() const { return bottom - top + 1; }
    int width() const { return static_cast<int>(columns.size()); }
    bool empty() const { return height() <= 0 || columns.empty(); }
    bool operator==(const CellBlock&) const = default;
};

/// What a command would do: an edit to apply, or why nothing may change.
struct EditPlan {
    GridEdit edit;                      ///< not applied yet; empty when refused
    std::string refusal;                ///< why the command cannot run at all
    std::vector<RefusedCell> refused;   ///< values that their cells do not take
    std::vector<TableFailure> failures; ///< checks of OK that the change would make fail
    CellBlock target;                   ///< the cells the command covers

    bool ok() const { return refusal.empty() && refused.empty() && failures.empty(); }
};

/// The texts of a block's cells, row by row (a check box as "Y", "N" or empty).
TextBlock block_texts(const Grid& grid, const CellBlock& block);

/// Paste of a block of texts with its top left cell at `at` (a data cell of a shown column):
/// the block's columns go to the shown columns from there on, its rows to the rows from there
/// on. When `selection` starts at `at` and holds the block a whole number of times each way,
/// the block is repeated over it, so one value fills every selected cell. Refused whole when
/// the block is empty, wider than the shown columns from `at` on or longer than the rows from
/// `at` on, or when a value does not fit its cell (every such cell is named).
EditPlan paste_block(const Grid& grid, const TextTable& texts, CellPos at, const TextBlock& block,
                     const CellRules& rules, const CellBlock& selection = {});

/// Delete on a selection: the text cells and editable lists among `cells` become empty; list
/// and check-box cells keep their values (their editors cannot empty them).
EditPlan clear_cells(const Grid& grid, std::span<const CellPos> cells);

/// Fill Down: the block's top row goes into the rows below it, column by column; a block of
/// one row takes the row above it. Refused when a value does not fit its cell, or when the
/// change makes a rule fail a check of OK that it passed before (every such failure named).
EditPlan fill_down(const Grid& grid, const CellBlock& block, const CellRules& rules);

/// How a column goes on from row to row in Fill Series.
enum class SeriesStep {
    Copy,      ///< every row takes the first row's value
    Add,       ///< the number in the text grows by `amount` each row (see advance_number)
    AddColumn, ///< the number grows by the previous row's number in column `by` (Address by NPoint)
    RuleBytes, ///< the position right after the bytes the previous Modbus rule takes
    NextTopic, ///< the publish topic `amount` places further on in the list of topics
};

/// The step of one column.
struct SeriesColumn {
    int column;
    SeriesStep step = SeriesStep::Copy;
    std::int64_t amount = 1;
    int by = 0;
    bool operator==(const SeriesColumn&) const = default;
};

/// The steps a column can take in a series, the one to propose first.
std::vector<SeriesColumn> series_choices(const Grid& grid, int column);
/// A step for a person: "Copy", "Add", "Add NPoint", "Add the bytes of the rule", "Next topic".
std::string series_step_name(const TextTable& texts, const Grid& grid, const SeriesColumn& step);

/// Fill Series: as Fill Down, but each column of `steps` goes on by its step from row to row
/// (columns without a step are copied); `topics` are the publish topics a topic column links
/// to. Refused when the block has fewer than two rows, when a value cannot go on (a text
/// without a number, a rule that cannot be placed, the end of the topic list) or does not fit
/// its cell, or when the change makes a rule fail a check of OK that it passed before.
EditPlan fill_series(const Grid& grid, const CellBlock& block, std::span<const SeriesColumn> steps,
                     const CellRules& rules, std::span<const std::string> topics);

/// The text with its number grown by `amount`: the whole text when it is a decimal integer,
/// else the digits at its end ("tank 7" becomes "tank 8"); a number written with leading zeros
/// keeps its width ("0010" becomes "0011"). Nothing when the text does not end in a digit, the
/// number has more than 18 digits, or the digits at the end of a text would fall below zero.
std::optional<std::string> advance_number(std::string_view text, std::int64_t amount);

/// The edit that turns `from` into `to`, a grid of the same table and size: every cell that
/// differs and every row whose origin differs (an import that replaces all rows at once).
GridEdit grid_difference(const Grid& from, const Grid& to, std::string what);

/// Rows as a person names them, in order: "2", "2, 5", "5-9, 12".
std::string row_list(std::span<const int> rows);

/// Delete Row on many rows: the other rows move up, keeping their order, and as many rows at
/// the bottom are cleared (all cells empty). One row does what Grid_Delete_Row does.
GridEdit delete_rows(const Grid& grid, std::span<const int> rows);

/// Insert Row on many rows: above each run of consecutive rows as many blank rows as the run
/// has (the rows pushed beyond the last row are lost); a blank row holds "Y" in column 1 when
/// `first_col_y` is set. One row does what Grid_Insert_Row does.
GridEdit insert_rows(const Grid& grid, std::span<const int> rows, bool first_col_y);

/// Copy Row on many rows: the clipboard holds the texts of columns 1 to N - 1 of each row, row
/// after row. One row does what Grid_Copy_Row does.
void copy_rows(const Grid& grid, std::span<const int> rows, RowClipboard& clipboard);

/// What Paste Row of the rows on the clipboard at `row` would do.
struct RowPaste {
    int refusal_text = 0;    ///< text table index of the refusal (1102, 1101); 0 for none
    std::string refusal;     ///< the copied rows do not fit from `row` on
    std::vector<int> in_use; ///< rows that would be overwritten while in use
    int rows = 0;            ///< rows on the clipboard
    GridEdit edit;           ///< the paste, to apply after the question about `in_use`

    bool refused() const { return refusal_text != 0 || !refusal.empty(); }
};

/// Paste Row of every row on the clipboard: N rows go to rows `row` to `row` + N - 1, each as
/// Grid_Paste_Row pastes one (hidden columns included); refused as it refuses (not copied, a
/// clipboard that is not whole rows of this grid) and when the rows do not fit.
RowPaste paste_rows(const Grid& grid, int row, bool copied, const RowClipboard& clipboard);

} // namespace kt
