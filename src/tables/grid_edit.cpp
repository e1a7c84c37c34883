/*
 * Stores the cells of a grid edit in one byte buffer of variable-length numbers and texts, applies
 * and takes back edits by swapping texts with the grid, and keeps the undo and redo history within
 * a memory limit. set_cell appends to the buffer. toggle swaps the edit's texts with the grid's,
 * so the buffer holds the new texts before the edit is applied and the old ones after. EditHistory
 * moves steps between its done and undone deques through shift, which toggles each step on its
 * page's grid and counts its bytes again. The applied set follows serial numbers apart from which
 * steps the deques still keep.
 */
#include "tables/grid_edit.h"

#include <algorithm>
#include <cstdint>

namespace kt {

namespace {

// Writes n in groups of seven bits, lowest first, with the high bit set on every byte but the
// last; 300 becomes 0xAC 0x02.
void put_number(std::string& out, std::size_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<char>((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}

// Counts the bytes put_number would write for n: 127 takes one byte, 128 takes two.
std::size_t number_size(std::size_t n) {
    std::size_t size = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++size;
    }
    return size;
}

// Reads the cells of an edit's buffer one after the other.
class CellReader {
public:
    explicit CellReader(std::string_view data) : data_(data) {}

    // Reads row, column and text length in the order set_cell writes them; the text is a view into
    // the buffer and is valid only while that buffer is.
    bool next(GridEdit::Cell& cell) {
        if (at_ >= data_.size())
            return false;
        cell.row = static_cast<int>(number());
        cell.column = static_cast<int>(number());
        const std::size_t size = number();
        cell.text = data_.substr(at_, size);
        at_ += size;
        return true;
    }

private:
    // Decodes one number written by put_number, adding seven bits per byte until it reaches a byte
    // without the high bit.
    std::size_t number() {
        std::size_t n = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(data_[at_++]);
            n |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                return n;
        }
    }

    std::string_view data_;
    std::size_t at_ = 0;
};

} // namespace

// The first touch sets both bounds, because an edit starts with last_row_ below first_row_ (0 and
// -1).
void GridEdit::touch(int row) {
    if (last_row_ < first_row_) {
        first_row_ = last_row_ = row;
        return;
    }
    first_row_ = std::min(first_row_, row);
    last_row_ = std::max(last_row_, row);
}

// Only rows that move are touched, both at their new position r and at the row they come from;
// index 0 is skipped because it is not used.
void GridEdit::move_rows(std::vector<int> source) {
    for (std::size_t r = 1; r < source.size(); ++r)
        if (source[r] != static_cast<int>(r)) {
            touch(static_cast<int>(r));
            touch(source[r]);
        }
    source_ = std::move(source);
}

void GridEdit::set_cell(int row, int column, std::string_view text) {
    put_number(data_, static_cast<std::size_t>(row));
    put_number(data_, static_cast<std::size_t>(column));
    put_number(data_, text.size());
    data_.append(text);
    ++cells_;
    touch(row);
}

void GridEdit::set_origin(int row, int origin) {
    origins_.emplace_back(row, origin);
    touch(row);
}

// The first pass only measures, so the new buffer needs one allocation; the second pass copies
// each grid text into that buffer and puts the edit's text into the grid.
void GridEdit::swap_cells(Grid& grid) {
    // The buffer is rewritten with the grid's texts in one allocation of the exact size.
    std::size_t size = 0;
    Cell cell{};
    for (CellReader in(data_); in.next(cell);) {
        const std::size_t held = grid.cell(cell.row, cell.column).size();
        size += number_size(static_cast<std::size_t>(cell.row)) +
                number_size(static_cast<std::size_t>(cell.column)) + number_size(held) + held;
    }
    std::string swapped;
    swapped.reserve(size);
    for (CellReader in(data_); in.next(cell);) {
        const std::string& held = grid.cell(cell.row, cell.column);
        put_number(swapped, static_cast<std::size_t>(cell.row));
        put_number(swapped, static_cast<std::size_t>(cell.column));
        put_number(swapped, held.size());
        swapped.append(held);
        // data_ is replaced only after the loop, so the views read from it stay valid throughout.
        grid.set_cell(cell.row, cell.column, std::string(cell.text));
    }
    data_ = std::move(swapped);
}

// Each origin is exchanged with the grid's, so a second call puts it back.
void GridEdit::swap_origins(Grid& grid) {
    for (auto& [row, origin] : origins_) {
        const int held = grid.origin(row);
        grid.set_origin(row, origin);
        origin = held;
    }
}

// Rows move before cells and origins change, because their rows are counted after the move; taking
// back runs the steps in reverse order and reorders last with the inverse: source {0,3,1,2} gives
// back {0,2,3,1}.
void GridEdit::toggle(Grid& grid) {
    if (!applied_) {
        if (!source_.empty())
            grid.reorder_rows(source_);
        swap_cells(grid);
        swap_origins(grid);
    } else {
        swap_origins(grid);
        swap_cells(grid);
        if (!source_.empty()) {
            std::vector<int> back(source_.size(), 0);
            for (std::size_t r = 1; r < source_.size(); ++r)
                back[static_cast<std::size_t>(source_[r])] = static_cast<int>(r);
            grid.reorder_rows(back);
        }
    }
    applied_ = !applied_;
}

std::size_t GridEdit::bytes() const {
    return sizeof(GridEdit) + what_.capacity() + data_.capacity() + source_.capacity() * sizeof(int) +
           origins_.capacity() * sizeof(origins_[0]);
}

std::vector<GridEdit::Cell> GridEdit::cells() const {
    std::vector<Cell> out;
    out.reserve(cells_);
    Cell cell{};
    for (CellReader in(data_); in.next(cell);)
        out.push_back(cell);
    return out;
}

// A new step drops the undone steps and their bytes; joined is cleared when no step is left to
// join.
std::uint64_t EditHistory::push(int page, GridEdit edit, bool joined) {
    if (edit.empty())
        return 0;
    for (const Step& s : undone_)
        bytes_ -= step_bytes(s);
    undone_.clear();
    const std::uint64_t serial = next_serial_++;
    done_.push_back({page, std::move(edit), joined && !done_.empty(), serial});
    applied_.insert(serial);
    bytes_ += step_bytes(done_.back());
    // The oldest steps make room, each with the steps joined to it; the newest stays whatever
    // its size. A step dropped here stays applied.
    while (bytes_ > max_bytes_ && done_.size() > 1) {
        bytes_ -= step_bytes(done_.front());
        done_.pop_front();
        // The steps joined to a dropped step go with it, so no kept step stays joined to one that
        // is gone.
        while (!done_.empty() && done_.front().joined && done_.size() > 1) {
            bytes_ -= step_bytes(done_.front());
            done_.pop_front();
        }
        if (!done_.empty())
            done_.front().joined = false;
    }
    return serial;
}

const EditHistory::Step* EditHistory::undo(std::span<Grid* const> grids) {
    const Step* step = shift(done_, undone_, grids);
    // Undo keeps shifting while the step just moved was joined to the one before it, so it returns
    // the first step of the group.
    while (step && step->joined)
        step = shift(done_, undone_, grids);
    return step;
}

const EditHistory::Step* EditHistory::redo(std::span<Grid* const> grids) {
    const Step* step = shift(undone_, done_, grids);
    // Redo looks at the next undone step instead, because a joined step is redone after the step
    // it joins.
    while (step && !undone_.empty() && undone_.back().joined)
        step = shift(undone_, done_, grids);
    return step;
}

const EditHistory::Step* EditHistory::shift(std::deque<Step>& from, std::deque<Step>& to,
                                            std::span<Grid* const> grids) {
    if (from.empty())
        return nullptr;
    Step step = std::move(from.back());
    from.pop_back();
    // A step holds other texts once toggled, so its size is counted again.
    bytes_ -= step_bytes(step);
    step.edit.toggle(*grids[static_cast<std::size_t>(step.page)]);
    bytes_ += step_bytes(step);
    // The serial is added or removed here by direction, so applied() stays right even after push
    // has dropped the step.
    if (&to == &done_)
        applied_.insert(step.serial);
    else
        applied_.erase(step.serial);
    to.push_back(std::move(step));
    return &to.back();
}

// The grid is not changed; only the step's bytes and its serial are forgotten.
void EditHistory::drop_newest() {
    if (done_.empty())
        return;
    bytes_ -= step_bytes(done_.back());
    applied_.erase(done_.back().serial);
    done_.pop_back();
}

void EditHistory::clear() {
    done_.clear();
    undone_.clear();
    applied_.clear();
    bytes_ = 0;
}

} // namespace kt
