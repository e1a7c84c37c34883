#pragma once

#include "tables/table_columns.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The grid of a table editor without its widgets: text cells addressed by row and logical
// column, hidden columns, and the row operations every table editor shares.
namespace kt {

/// One row of cells, one text per logical column (column 0 included, unused).
using Row = std::vector<std::string>;

/// The texts of one copied row, columns 1 to N - 1; shared by every table editor.
using RowClipboard = std::vector<std::string>;

/// A fixed number of rows of text cells. Row 0 is the header row and holds no cells; data rows
/// are 1 to row_count() - 1. Column 0 holds the row number and no row operation changes it.
class Grid {
public:
    /// The table's grid for a working mode: its row count, its hidden columns and blank rows.
    Grid(const TableDesc& desc, int mode);

    const TableDesc& desc() const { return *desc_; }
    /// The working mode the grid was made for.
    int mode() const { return mode_; }
    const Column& column(int c) const { return desc_->columns[static_cast<std::size_t>(c)]; }
    int row_count() const { return rows_; }
    int column_count() const { return columns_; }

    const std::string& cell(int row, int col) const { return cells_[at(row, col)]; }
    void set_cell(int row, int col, std::string text) { cells_[at(row, col)] = std::move(text); }

    bool hidden(int col) const { return hidden_[static_cast<std::size_t>(col)]; }
    bool shown(int col) const { return !hidden(col); }
    void set_hidden(int col, bool hidden) { hidden_[static_cast<std::size_t>(col)] = hidden; }

    /// True when both grids hold the same texts in every cell.
    bool same_cells(const Grid& other) const { return cells_ == other.cells_; }

    /// The logical columns from 1 on that are shown, in order.
    std::vector<int> shown_columns() const;

    /// Every data row as the window's FormShow leaves it: the row number in column 0, column 1
    /// "Y" when the table's rows carry an enable box, every other cell empty.
    void clear_rows();

    /// Fills the data rows from 1 on with `rows` (cells of columns 1 to N - 1) and returns how
    /// many rows did not fit. Row r remembers that it came from rows[r - 1].
    std::size_t fill(std::span<const Row> rows);

    /// The position in the loaded rows that row r came from, or -1 for a row that did not come
    /// from there (blank, or made by Insert Row). Follows the rows through Delete and Insert Row.
    int origin(int row) const { return origin_[static_cast<std::size_t>(row)]; }

    /// Number of rules: the data rows before the first row whose key column, trimmed, is empty.
    int rule_count() const;

    /// True when row r holds a non-blank text in a column that is not a check box (column 0
    /// left out): check boxes hold "Y" or "N" in rows that carry no rule.
    bool row_in_use(int row) const;

    /// Rows r + 1 to the last move up by one; the last row is then cleared.
    void delete_row(int row);
    /// Rows r to the second last move down by one (the last row's content is lost); row r is
    /// then cleared, and column 1 becomes "Y" when `first_col_y` is set.
    void insert_row(int row, bool first_col_y);

    /// Puts the rows in another order: data row r gets the cells (column 0 left alone) and the
    /// origin of row `source[r]`. `source` holds row_count() entries, each data row once.
    void reorder_rows(std::span<const int> source);
    /// Sets the position in the loaded rows that a row is taken to have come from.
    void set_origin(int row, int origin) { origin_[static_cast<std::size_t>(row)] = origin; }

private:
    std::size_t at(int row, int col) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(col);
    }
    void clear_row(int row);
    void move_row(int from, int to);

    const TableDesc* desc_;
    int mode_;
    int rows_;
    int columns_;
    std::vector<std::string> cells_;
    std::vector<bool> hidden_;
    std::vector<int> origin_;
};

/// Delete Row: see Grid::delete_row.
void Grid_Delete_Row(Grid& grid, int row);
/// Insert Row: see Grid::insert_row.
void Grid_Insert_Row(Grid& grid, int row, bool First_Col_Y);
/// Copy Row: empties the clipboard and fills it with the texts of columns 1 to N - 1 of the row.
void Grid_Copy_Row(const Grid& grid, int row, RowClipboard& clipboard);

/// What a Paste Row did.
enum class PasteOutcome {
    Pasted,
    Declined,  ///< the row was in use and the user did not want it overwritten
    NotCopied, ///< no row of this table was copied (text 1102)
    WrongCopy, ///< the clipboard does not fit this table (text 1101)
};

/// Text table index of the error a refused paste shows; 0 when there is none.
int paste_refusal_text(PasteOutcome outcome);

/// Paste Row: refuses when `copied` is off or the clipboard does not fit the grid, asks
/// `confirm_overwrite` when the row is in use, then sets columns 1 to N - 1 (hidden ones
/// included) from the clipboard, which keeps its content.
PasteOutcome Grid_Paste_Row(Grid& grid, int row, bool copied, const RowClipboard& clipboard,
                            const std::function<bool()>& confirm_overwrite);

/// Which table of a window has a copied row (Do_Copy_Pub / Do_Copy_Sub, Do_Copy_In_Read /
/// Do_Copy_In_Write): copying in one table clears the other's flag.
struct CopyFlags {
    bool first = false;
    bool second = false;

    void clear() { first = second = false; }
    void copied_in(int table) {
        first = table == 0;
        second = table != 0;
    }
    bool copied(int table) const { return table == 0 ? first : second; }
};

/// A cell of a grid.
struct CellPos {
    int row;
    int column;
    bool operator==(const CellPos&) const = default;
};

/// The cell that Enter moves to: the next shown column of the row, or after the last shown
/// column the first one of the next row (row 1 after the last row). Nothing when the current
/// cell is not a data cell. `shown_columns` are the shown logical columns from 1 on, in order.
std::optional<CellPos> Grid_Enter_Jump(CellPos current, std::span<const int> shown_columns, int row_count);

} // namespace kt
