#pragma once

#include "tables/grid.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A change of a table editor's grid as a value (cells that change, rows that move), and the
// history of such changes that a table window undoes and redoes. An edit keeps only the texts
// the grid does not hold: before it is applied the new ones, once applied the old ones, so a
// step of the history costs one copy of the texts it changed.
namespace kt {

class GridEdit {
public:
    GridEdit() = default;
    /// `what` names the change for "Undo <what>" and "Redo <what>".
    explicit GridEdit(std::string what) : what_(std::move(what)) {}

    const std::string& what() const { return what_; }
    void set_what(std::string what) { what_ = std::move(what); }

    /// Data row r of the changed grid is row `source[r]` of the grid before the change
    /// (source[0] is not used): the rows move before any cell changes.
    void move_rows(std::vector<int> source);
    /// Cell (row, column) holds `text` once the edit is applied; rows are counted after the
    /// move. Each cell is set at most once.
    void set_cell(int row, int column, std::string_view text);
    /// The row is taken to have come from position `origin` of the loaded rows once the edit
    /// is applied (see Grid::origin); rows are counted after the move.
    void set_origin(int row, int origin);

    /// True when the edit changes nothing.
    bool empty() const { return cells_ == 0 && source_.empty() && origins_.empty(); }
    /// Number of cells the edit sets.
    std::size_t cell_count() const { return cells_; }
    /// True when the edit moves rows.
    bool moves_rows() const { return !source_.empty(); }
    /// True when the edit changes where rows are taken to have come from.
    bool changes_origins() const { return !origins_.empty(); }
    bool applied() const { return applied_; }

    /// Applies the edit to a grid that holds what it held when the edit was made, or takes it
    /// back from a grid that holds what the edit made of it: the edit and the grid swap texts.
    void toggle(Grid& grid);

    /// The first and last data row the edit touches; 0 and -1 when it touches none.
    int first_row() const { return first_row_; }
    int last_row() const { return last_row_; }

    /// Memory the edit holds, in bytes.
    std::size_t bytes() const;

    /// One cell of the edit and the text the edit holds for it: the new text before the edit
    /// is applied, the old one after.
    struct Cell {
        int row;
        int column;
        std::string_view text;
        bool operator==(const Cell&) const = default;
    };
    /// The cells the edit sets, in the order they were set; valid until the next toggle.
    std::vector<Cell> cells() const;

private:
    void touch(int row);
    void swap_cells(Grid& grid);
    void swap_origins(Grid& grid);

    std::string what_;
    // Each cell: its row, its column and the length of its text as variable-length numbers,
    // then the text; one buffer for all cells, so that a step of 6,000 cells is one allocation.
    std::string data_;
    std::size_t cells_ = 0;
    std::vector<int> source_;
    std::vector<std::pair<int, int>> origins_; ///< row and the origin the edit holds for it
    int first_row_ = 0;
    int last_row_ = -1;
    bool applied_ = false;
};

/// The most memory an edit history keeps; the oldest steps go first beyond it.
inline constexpr std::size_t Edit_History_Max_Bytes = std::size_t{64} << 20;

/// The steps of a table window since it was shown, for undo and redo. A step belongs to one of
/// the window's grids (its page); steps joined to the one before them are undone and redone
/// with it, as one step of the user that changed both grids.
class EditHistory {
public:
    struct Step {
        int page;
        GridEdit edit;
        bool joined = false;      ///< undone and redone together with the step before it
        std::uint64_t serial = 0; ///< which step this is, for applied()
    };

    explicit EditHistory(std::size_t max_bytes = Edit_History_Max_Bytes) : max_bytes_(max_bytes) {}

    /// Takes an applied edit of a page as the newest step; the steps undone before are dropped.
    /// With `joined` the step is one with the step before it. Gives the step's serial number; an
    /// empty edit is not kept (0).
    std::uint64_t push(int page, GridEdit edit, bool joined = false);

    /// True when the step with this serial number stands in the grids: it has not been undone (or
    /// was done again), whether or not the history still keeps it.
    bool applied(std::uint64_t serial) const { return applied_.count(serial) != 0; }

    /// The step Undo would take back, and the step Redo would apply again; nullptr for none.
    const Step* next_undo() const { return done_.empty() ? nullptr : &done_.back(); }
    const Step* next_redo() const { return undone_.empty() ? nullptr : &undone_.back(); }

    /// Takes back the newest step (with the steps joined to it) on its page's grid (`grids` by
    /// page); the step the user made first, or nullptr when there is none.
    const Step* undo(std::span<Grid* const> grids);
    /// Applies the newest undone step (with the steps joined to it) again; the last of them, or
    /// nullptr when there is none.
    const Step* redo(std::span<Grid* const> grids);

    /// Forgets the newest step without taking it back (its change was taken back already).
    void drop_newest();
    void clear();

    std::size_t undo_count() const { return done_.size(); }
    std::size_t redo_count() const { return undone_.size(); }
    /// Memory the steps hold, in bytes.
    std::size_t bytes() const { return bytes_; }

private:
    static std::size_t step_bytes(const Step& step) { return sizeof(Step) + step.edit.bytes(); }
    /// Toggles the newest step of `from` and makes it the newest of `to`.
    const Step* shift(std::deque<Step>& from, std::deque<Step>& to, std::span<Grid* const> grids);

    std::size_t max_bytes_;
    std::size_t bytes_ = 0;
    std::deque<Step> done_;
    std::deque<Step> undone_;
    std::uint64_t next_serial_ = 1;
    std::set<std::uint64_t> applied_;
};

} // namespace kt
