/*
 * Keeps the cells in one row-major vector of rows_ times columns_ strings, with a hidden flag per
 * column and an origin index per row. The constructor sizes all three from the table description
 * and working mode, hides the columns that mode does not show, then writes the blank rows. Row
 * operations move the cells of columns 1 to N - 1 together with the row's origin, and leave column
 * 0's row numbers in place. The free Grid_ functions wrap those operations and add row copy and
 * paste through a shared clipboard, plus Enter navigation.
 */
#include "tables/grid.h"

#include "common/text.h"

#include <algorithm>

namespace kt {

// hidden_ has an entry for column 0 as well, and every origin starts at -1 before clear_rows
// writes the row numbers.
Grid::Grid(const TableDesc& desc, int mode)
    : desc_(&desc), mode_(mode), rows_(desc.row_count(mode)), columns_(desc.column_count()),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_)),
      hidden_(static_cast<std::size_t>(columns_)), origin_(static_cast<std::size_t>(rows_), -1) {
    for (int c = 0; c < columns_; ++c)
        hidden_[static_cast<std::size_t>(c)] = !column(c).shown(mode);
    clear_rows();
}

// Column 0 is never listed, even when it is not hidden.
std::vector<int> Grid::shown_columns() const {
    std::vector<int> shown;
    for (int c = 1; c < columns_; ++c)
        if (!hidden(c))
            shown.push_back(c);
    return shown;
}

// Row 0 is left alone. The "Y" for the enable box is written after clear_row, which would
// otherwise erase it.
void Grid::clear_rows() {
    for (int r = 1; r < rows_; ++r) {
        set_cell(r, 0, std::to_string(r));
        clear_row(r);
        if (desc_->first_col_y)
            set_cell(r, 1, "Y");
        origin_[static_cast<std::size_t>(r)] = -1;
    }
}

// At most rows_ - 1 rows fit. For example, with 5 rows given and rows_ of 4, rows 1 to 3 are
// filled and 2 is returned. Column 0 of each given row is skipped, and cells past a short row's
// end keep their text. Rows beyond those filled keep their cells and origin.
std::size_t Grid::fill(std::span<const Row> rows) {
    const std::size_t fits = std::min(rows.size(), static_cast<std::size_t>(rows_ - 1));
    for (std::size_t i = 0; i < fits; ++i) {
        const int r = static_cast<int>(i) + 1;
        for (int c = 1; c < columns_ && static_cast<std::size_t>(c) < rows[i].size(); ++c)
            set_cell(r, c, rows[i][static_cast<std::size_t>(c)]);
        origin_[static_cast<std::size_t>(r)] = static_cast<int>(i);
    }
    return rows.size() - fits;
}

// Counting stops at the first blank key, so filled rows after a blank row are not counted. With
// keys in rows 1, 2 and 4, the count is 2.
int Grid::rule_count() const {
    int r = 1;
    while (r < rows_ && !trim(cell(r, desc_->key_column)).empty())
        ++r;
    return r - 1;
}

// Whitespace-only text counts as blank, and check box columns are never looked at.
bool Grid::row_in_use(int row) const {
    for (int c = 1; c < columns_; ++c)
        if (column(c).editor != Editor::CheckBox && !trim(cell(row, c)).empty())
            return true;
    return false;
}

void Grid::clear_row(int row) {
    for (int c = 1; c < columns_; ++c)
        cells_[at(row, c)].clear();
}

// The source cells are left moved-from, so every caller overwrites or clears them afterwards.
void Grid::move_row(int from, int to) {
    for (int c = 1; c < columns_; ++c)
        cells_[at(to, c)] = std::move(cells_[at(from, c)]);
    origin_[static_cast<std::size_t>(to)] = origin_[static_cast<std::size_t>(from)];
}

// For example, deleting row 2 of rows 1 to 4 moves rows 3 and 4 up to 2 and 3, then blanks row 4.
void Grid::delete_row(int row) {
    for (int r = row; r + 1 < rows_; ++r)
        move_row(r + 1, r);
    clear_row(rows_ - 1);
    origin_[static_cast<std::size_t>(rows_ - 1)] = -1;
}

void Grid::insert_row(int row, bool first_col_y) {
    // The loop runs from the bottom up so each row is moved before it is overwritten; the last
    // row's content is overwritten by the row above it.
    for (int r = rows_ - 2; r >= row; --r)
        move_row(r, r + 1);
    clear_row(row);
    origin_[static_cast<std::size_t>(row)] = -1;
    if (first_col_y)
        set_cell(row, 1, "Y");
}

// Fills new vectors, so the old ones can be read throughout. Row 0 always comes from row 0, and
// source[0] is never read. Column 0 stays with its position. Cells are moved out of the old
// vector, so a data row named twice in source would give its second taker moved-from strings.
void Grid::reorder_rows(std::span<const int> source) {
    std::vector<std::string> cells(cells_.size());
    std::vector<int> origin(origin_.size(), -1);
    for (int r = 0; r < rows_; ++r) {
        const int from = r == 0 ? 0 : source[static_cast<std::size_t>(r)];
        for (int c = 0; c < columns_; ++c)
            cells[at(r, c)] = std::move(cells_[at(c == 0 ? r : from, c)]);
        origin[static_cast<std::size_t>(r)] = origin_[static_cast<std::size_t>(from)];
    }
    cells_ = std::move(cells);
    origin_ = std::move(origin);
}

void Grid_Delete_Row(Grid& grid, int row) {
    grid.delete_row(row);
}

void Grid_Insert_Row(Grid& grid, int row, bool First_Col_Y) {
    grid.insert_row(row, First_Col_Y);
}

// The clipboard ends up with column_count() - 1 texts.
void Grid_Copy_Row(const Grid& grid, int row, RowClipboard& clipboard) {
    clipboard.clear();
    for (int c = 1; c < grid.column_count(); ++c)
        clipboard.push_back(grid.cell(row, c));
}

// Pasted and Declined show no error, so they fall through to 0.
int paste_refusal_text(PasteOutcome outcome) {
    switch (outcome) {
    case PasteOutcome::NotCopied:
        return 1102;
    case PasteOutcome::WrongCopy:
        return 1101;
    case PasteOutcome::Pasted:
    case PasteOutcome::Declined:
        break;
    }
    return 0;
}

// The checks run in order: first whether a row was copied, then the size, then whether the row is
// in use. The user is asked only when the row is in use. For a grid with 6 columns, the clipboard
// must hold 5 texts.
PasteOutcome Grid_Paste_Row(Grid& grid, int row, bool copied, const RowClipboard& clipboard,
                            const std::function<bool()>& confirm_overwrite) {
    if (!copied)
        return PasteOutcome::NotCopied;
    if (clipboard.size() + 1 != static_cast<std::size_t>(grid.column_count()))
        return PasteOutcome::WrongCopy;
    if (grid.row_in_use(row) && !confirm_overwrite())
        return PasteOutcome::Declined;
    for (int c = 1; c < grid.column_count(); ++c)
        grid.set_cell(row, c, clipboard[static_cast<std::size_t>(c - 1)]);
    return PasteOutcome::Pasted;
}

// upper_bound needs shown_columns sorted. With shown columns {1, 3, 4}: from column 3 the jump is
// to 4; from hidden column 2 it is to 3; from column 4 it is to column 1 of the next row. From the
// last row, row_count() - 1, it wraps to row 1.
std::optional<CellPos> Grid_Enter_Jump(CellPos current, std::span<const int> shown_columns, int row_count) {
    if (current.column < 1 || current.row < 1 || shown_columns.empty())
        return std::nullopt;
    const auto next = std::upper_bound(shown_columns.begin(), shown_columns.end(), current.column);
    if (next != shown_columns.end())
        return CellPos{current.row, *next};
    const int row = current.row + 1 < row_count ? current.row + 1 : 1;
    return CellPos{row, shown_columns.front()};
}

} // namespace kt
