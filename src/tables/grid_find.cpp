/*
 * Finds and replaces text in the grid's cells. CellFinder holds one search, with its needle folded
 * by fold_case when case is ignored, and tests one cell text at a time. find_all and find_next
 * walk the searched columns of every row below the header row, and the replace functions build an
 * EditPlan whose edit changes the matching cells. replaced reads the folded text that matches
 * stored, so it must come right after a matches call on the same cell. A plan with any refused
 * cell keeps its edit's name but none of its changes.
 */
#include "tables/grid_find.h"

namespace kt {

namespace {

// The lower case of a capital letter written in two bytes, or the letter itself; always a
// letter written in two bytes as well.
char32_t lower_two_byte(char32_t c) {
    // Each range here has its small letters 0x20 higher; for example, U+0410 folds to U+0430.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c == 0x178)
        return 0xFF;
    // Latin Extended-A pairs its capitals with the small letters that follow them; the pairs
    // start on even code points up to U+0137 and from U+014A to U+0177, on odd ones between.
    const bool even_pairs = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // For example, U+0100 is even in the first range and gives U+0101, and U+0139 is odd and gives
    // U+013A.
    if ((even_pairs && c % 2 == 0) || (odd_pairs && c % 2 == 1))
        return c + 1;
    return c;
}

} // namespace

std::string fold_case(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b >= 'A' && b <= 'Z') {
            out[i] = static_cast<char>(b + ('a' - 'A'));
            continue;
        }
        // At the end of the text, next is 0 and fails the continuation test, so a cut-off lead
        // byte is left as it is.
        const auto next = i + 1 < out.size() ? static_cast<unsigned char>(out[i + 1]) : 0u;
        if ((b & 0xE0) != 0xC0 || (next & 0xC0) != 0x80)
            continue;
        // Decodes two-byte UTF-8: bytes C3 80 give (0x03 << 6) | 0x00 = U+00C0, which folds to
        // U+00E0 and is written back as C3 A0.
        const char32_t c = (static_cast<char32_t>(b & 0x1F) << 6) | (next & 0x3F);
        const char32_t lower = lower_two_byte(c);
        // Only a result that still takes two bytes is written, so the length and every byte offset
        // stay the same.
        if (lower != c && lower >= 0x80 && lower <= 0x7FF) {
            out[i] = static_cast<char>(0xC0 | (lower >> 6));
            out[i + 1] = static_cast<char>(0x80 | (lower & 0x3F));
        }
        ++i;
    }
    return out;
}

CellFinder::CellFinder(FindOptions options)
    : options_(std::move(options)), needle_(options_.match_case ? options_.text : fold_case(options_.text)) {}

bool CellFinder::matches(std::string_view cell) const {
    // An empty needle would be found at every place in every cell.
    if (needle_.empty())
        return false;
    std::string_view hay = cell;
    if (!options_.match_case) {
        // Kept in the member so that replaced can map the matches it finds back onto the cell.
        folded_ = fold_case(cell);
        hay = folded_;
    }
    return options_.whole_cell ? hay == needle_ : hay.find(needle_) != std::string_view::npos;
}

std::string CellFinder::replaced(std::string_view cell, std::string_view with) const {
    if (!matches(cell))
        return std::string(cell);
    if (options_.whole_cell)
        return std::string(with);
    // Offsets in the folded text hold in the cell because folding keeps byte lengths: needle "ab"
    // is found at 1 in "xaby" (cell "xABy"), which gives "x" + with + "y".
    const std::string_view hay = options_.match_case ? cell : std::string_view(folded_);
    std::string out;
    std::size_t from = 0;
    // Each search starts after the previous match, so matches never overlap: "aa" in "aaa" is
    // replaced once, and the last "a" is kept.
    for (std::size_t at = hay.find(needle_); at != std::string_view::npos; at = hay.find(needle_, from)) {
        out.append(cell.substr(from, at - from));
        out.append(with);
        from = at + needle_.size();
    }
    out.append(cell.substr(from));
    return out;
}

bool searched_column(const Grid& grid, int column) {
    const Editor editor = grid.column(column).editor;
    return column >= 1 && grid.shown(column) && editor != Editor::CheckBox && editor != Editor::RowNumber;
}

namespace {

std::vector<int> searched_columns(const Grid& grid) {
    std::vector<int> columns;
    for (const int c : grid.shown_columns())
        if (searched_column(grid, c))
            columns.push_back(c);
    return columns;
}

} // namespace

std::vector<CellPos> find_all(const Grid& grid, const FindOptions& options) {
    std::vector<CellPos> found;
    const CellFinder finder(options);
    const std::vector<int> columns = searched_columns(grid);
    for (int r = 1; r < grid.row_count(); ++r)
        for (const int c : columns)
            if (finder.matches(grid.cell(r, c)))
                found.push_back({r, c});
    return found;
}

std::optional<CellPos> find_next(const Grid& grid, const FindOptions& options, CellPos from, bool backwards) {
    const std::vector<int> columns = searched_columns(grid);
    const int rows = grid.row_count() - 1;
    const int width = static_cast<int>(columns.size());
    const int cells = rows * width;
    if (cells == 0)
        return std::nullopt;
    // The place of `from` in search order; a cell outside the searched ones counts as the
    // place just before the next searched cell of its row.
    int at = 0;
    if (from.row >= 1 && from.row <= rows) {
        const auto column = std::lower_bound(columns.begin(), columns.end(), from.column);
        const bool exact = column != columns.end() && *column == from.column;
        // With searched columns {2, 4, 5}, row 2, column 3 lands before column 4, at place 4.
        // Forward, it drops to 3, so the first step reaches place 4. Backward, it stays at 4, so
        // the first step reaches place 3, which is row 2, column 2.
        at = (from.row - 1) * width + static_cast<int>(column - columns.begin());
        if (!exact)
            at -= backwards ? 0 : 1;
    } else {
        at = backwards ? 0 : -1;
    }
    const CellFinder finder(options);
    for (int step = 1; step <= cells; ++step) {
        // Adding cells before the second modulo wraps a negative place, for example -1 to cells -
        // 1. The last step comes back to at itself.
        const int i = (((backwards ? at - step : at + step) % cells) + cells) % cells;
        const CellPos cell{i / width + 1, columns[static_cast<std::size_t>(i % width)]};
        if (finder.matches(grid.cell(cell.row, cell.column)))
            return cell;
    }
    return std::nullopt;
}

namespace {

void replace_into(const Grid& grid, EditPlan& plan, const CellFinder& finder, CellPos cell,
                  std::string_view with, const CellRules& rules) {
    const std::string& text = grid.cell(cell.row, cell.column);
    // Matching first also fills the finder's folded text that replaced reads.
    if (!finder.matches(text))
        return;
    std::string next = finder.replaced(text, with);
    // A refused cell is listed with its would-be text and the reason. A text that comes out
    // unchanged adds no change.
    if (std::optional<std::string> why = rules.problem(cell.column, next))
        plan.refused.push_back({cell, std::move(next), std::move(*why)});
    else if (next != text)
        plan.edit.set_cell(cell.row, cell.column, next);
}

} // namespace

EditPlan replace_cell(const Grid& grid, CellPos cell, const FindOptions& options, std::string_view with,
                      const CellRules& rules) {
    EditPlan plan;
    plan.edit = GridEdit("Replace");
    plan.target = {cell.row, cell.row, {cell.column}};
    if (searched_column(grid, cell.column) && cell.row >= 1 && cell.row < grid.row_count())
        replace_into(grid, plan, CellFinder(options), cell, with, rules);
    // A new edit built from the name alone drops every change set before it, so a refused replace
    // changes nothing.
    if (!plan.refused.empty())
        plan.edit = GridEdit(plan.edit.what());
    return plan;
}

EditPlan replace_all(const Grid& grid, const FindOptions& options, std::string_view with,
                     const CellRules& rules) {
    EditPlan plan;
    plan.edit = GridEdit("Replace All");
    const CellFinder finder(options);
    // replace_into matches again with this finder so that its folded text is that of the cell at
    // hand.
    for (const CellPos& cell : find_all(grid, options))
        replace_into(grid, plan, finder, cell, with, rules);
    if (!plan.refused.empty())
        plan.edit = GridEdit(plan.edit.what());
    return plan;
}

} // namespace kt
