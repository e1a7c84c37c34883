/*
 * Plans the edits of the table editor's commands against a grid that stays unchanged. Each command
 * returns an EditPlan, a GridEdit or a RowPaste holding the cells to set, the row moves and
 * origins, and any refusal text, refused cells or new rule failures. Values that a command puts
 * into cells go through CellRules in offer, and finish drops the whole edit when any cell is
 * refused. Fill commands are also checked against table_failures, so a fill that makes a changed
 * row newly fail keeps no edit. Row commands express their moves as a source permutation plus the
 * positions to blank.
 */
#include "tables/grid_commands.h"

#include "common/text.h"
#include "shell/text_table.h"
#include "tables/data_ranges.h"
#include "tables/table_documents.h"

#include <algorithm>
#include <set>

namespace kt {

namespace {

// Gives the count with "row" or "rows" to suit it, as in "1 row" or "3 rows"; columns_text does
// the same for columns.
std::string rows_text(int n) {
    return std::to_string(n) + (n == 1 ? " row" : " rows");
}

std::string columns_text(int n) {
    return std::to_string(n) + (n == 1 ? " column" : " columns");
}

// The failures of OK that applying `edit` to `grid` adds in the rows it changes: a check that
// failed before (a rule still being filled in) does not count against the change.
std::vector<TableFailure> new_failures(const Grid& grid, const GridEdit& edit) {
    // The edit is applied through a copy of itself to a copy of the grid. The rows it touched are
    // read from that applied copy.
    Grid after = grid;
    GridEdit applied = edit;
    applied.toggle(after);
    std::set<int> rows;
    for (const GridEdit::Cell& c : applied.cells())
        rows.insert(c.row);
    const std::vector<TableFailure> before = table_failures(grid);
    std::vector<TableFailure> added;
    // A failure counts only when it lies in a changed row and no equal failure existed before the
    // change.
    for (TableFailure& f : table_failures(after))
        if (rows.contains(f.cell.row) && std::find(before.begin(), before.end(), f) == before.end())
            added.push_back(std::move(f));
    return added;
}

// A plan refused by its cells keeps no edit; one that passes them is checked as OK checks.
void finish(const Grid& grid, EditPlan& plan, bool check_rules) {
    // A plan with any refused cell keeps only the edit's name, so nothing is half-applied.
    // check_rules is true for the fill commands and false for paste_block.
    if (!plan.refused.empty()) {
        plan.edit = GridEdit(plan.edit.what());
        return;
    }
    if (check_rules && !plan.edit.empty()) {
        plan.failures = new_failures(grid, plan.edit);
        if (!plan.failures.empty())
            plan.edit = GridEdit(plan.edit.what());
    }
}

// A value a command puts into a cell: refused when the cell does not take it, else set where it
// changes the cell. False when refused.
bool offer(const Grid& grid, const CellRules& rules, EditPlan& plan, CellPos cell, const std::string& value) {
    // A refused value records the cell, the value and the reason. An accepted value that equals
    // the current text adds nothing to the edit.
    if (std::optional<std::string> why = rules.problem(cell.column, value)) {
        plan.refused.push_back({cell, value, std::move(*why)});
        return false;
    }
    if (value != grid.cell(cell.row, cell.column))
        plan.edit.set_cell(cell.row, cell.column, value);
    return true;
}

bool access_table(const Grid& grid) {
    return grid.desc().id == TableId::ModbusRead || grid.desc().id == TableId::ModbusWrite;
}

// The read and write tables keep Position at different logical columns, unlike Address and NPoint.
int access_position_column(const Grid& grid) {
    return grid.desc().id == TableId::ModbusRead ? int{ReadCol::Position} : int{WriteCol::Position};
}

// A fixed list counts only when it is non-empty and every item parses as a 32-bit integer. The
// position lists always count.
bool numbered_items(const Column& c) {
    if (c.list == ListSource::InputPositions || c.list == ListSource::OutputPositions)
        return true;
    if (c.list != ListSource::Fixed || c.items.empty())
        return false;
    return std::all_of(c.items.begin(), c.items.end(),
                       [](const char* item) { return parse_int32(item).has_value(); });
}

// The next value of a column in a series, from the row before as the fill leaves it; an error
// for the cell when it cannot go on.
Result<std::string> next_value(const Grid& grid, const SeriesColumn& step, const Row& before, int row,
                               std::span<const std::string> topics) {
    // before is indexed by logical column and holds the previous row as the fill left it, so the
    // steps build on each other. Messages name row - 1, the source row.
    const std::string& value = before[static_cast<std::size_t>(step.column)];
    switch (step.step) {
    case SeriesStep::Copy:
        return value;
    case SeriesStep::Add: {
        // For example, "Temp9" with an amount of 1 gives "Temp10".
        if (std::optional<std::string> next = advance_number(value, step.amount))
            return *next;
        return Error{"it holds no number at its end to count on from (row " + std::to_string(row - 1) + ")"};
    }
    case SeriesStep::AddColumn: {
        // Adds the whole number in the by column of the previous row. For example, Address 100
        // with NPoint 4 gives 104 in the next row.
        const std::string& by = before[static_cast<std::size_t>(step.by)];
        const std::optional<std::int32_t> n = parse_int32(by);
        if (!n)
            return Error{std::string("the ") + grid.column(step.by).attribute + " of row " +
                         std::to_string(row - 1) + ", \"" + by + "\", is not a whole number to add"};
        if (std::optional<std::string> next = advance_number(value, *n))
            return *next;
        return Error{"it holds no number at its end to count on from (row " + std::to_string(row - 1) + ")"};
    }
    case SeriesStep::RuleBytes: {
        std::string why;
        const std::optional<DataRange> range = access_row_range(grid.desc(), before, &why);
        if (!range)
            return Error{"the rule of row " + std::to_string(row - 1) +
                         " takes no bytes that can be counted: " + why};
        // The next rule starts at the byte after the last one the previous row's rule takes.
        return std::to_string(range->last_byte() + 1);
    }
    case SeriesStep::NextTopic: {
        const int at = Get_Index_From_Topic(topics, value);
        if (at < 0)
            return Error{"it is not one of the publish topics"};
        // Moves amount places along the topic list from the previous row's topic. A result outside
        // the list is an error, not a wrap.
        const std::int64_t next = at + step.amount;
        if (next < 0 || next >= static_cast<std::int64_t>(topics.size()))
            return Error{"the list of publish topics has no topic " + std::to_string(step.amount) +
                         " places after it (it has " + std::to_string(topics.size()) + ")"};
        return topics[static_cast<std::size_t>(next)];
    }
    }
    // Reached only with a step value outside the enumeration, and leaves the value unchanged.
    return value;
}

} // namespace

// One text row per block row from top to bottom, with the cells in the order of block.columns.
TextBlock block_texts(const Grid& grid, const CellBlock& block) {
    TextBlock texts;
    for (int r = block.top; r <= block.bottom; ++r) {
        std::vector<std::string>& row = texts.emplace_back();
        for (const int c : block.columns)
            row.push_back(grid.cell(r, c));
    }
    return texts;
}

EditPlan paste_block(const Grid& grid, const TextTable& texts, CellPos at, const TextBlock& block,
                     const CellRules& rules, const CellBlock& selection) {
    EditPlan plan;
    plan.edit = GridEdit("Paste");
    const std::vector<int> shown = grid.shown_columns();
    const auto from = std::find(shown.begin(), shown.end(), at.column);
    // The start must be a shown column of a data row.
    if (block.empty() || from == shown.end() || at.row < 1 || at.row >= grid.row_count()) {
        plan.refusal =
            block.empty() ? "The clipboard holds no text to paste." : "There is no cell to paste into.";
        return plan;
    }
    const int height = static_cast<int>(block.size());
    int width = 0;
    bool rectangular = true;
    for (const std::vector<std::string>& row : block) {
        // The width is that of the widest row. A block whose rows differ in length is never
        // repeated over a selection.
        rectangular = rectangular && static_cast<int>(row.size()) == static_cast<int>(block.front().size());
        width = std::max(width, static_cast<int>(row.size()));
    }
    // One copy of the block, or as many as fill the selection it starts.
    int rows = height;
    int columns = width;
    // Tiles only when the selection starts at the paste cell and is a whole multiple of the block.
    // For example, a 1×2 block pasted into a 4×2 selection becomes 4×2. Any other case pastes one
    // copy.
    if (rectangular && !selection.empty() && selection.top == at.row &&
        selection.columns.front() == at.column && selection.height() % height == 0 &&
        selection.width() % width == 0) {
        rows = selection.height();
        columns = selection.width();
    }
    // Counts only shown columns from the start on, so the block goes over consecutive shown
    // columns and skips hidden ones.
    const int columns_left = static_cast<int>(shown.end() - from);
    const int rows_left = grid.row_count() - at.row;
    if (columns > columns_left) {
        plan.refusal = "The block on the clipboard is " + columns_text(columns) +
                       " wide, but from the column \"" + column_title(texts, grid, at.column) +
                       "\" on the table shows only " + columns_text(columns_left) + ". Nothing was pasted.";
        return plan;
    }
    if (rows > rows_left) {
        plan.refusal = "The block on the clipboard has " + rows_text(rows) + ", but from row " +
                       std::to_string(at.row) + " on the table has only " + rows_text(rows_left) +
                       ". Nothing was pasted.";
        return plan;
    }
    plan.target = {at.row, at.row + rows - 1, std::vector<int>(from, from + columns)};
    for (int i = 0; i < rows; ++i) {
        // i % height and j % width repeat the block when it is tiled.
        const std::vector<std::string>& values = block[static_cast<std::size_t>(i % height)];
        const int r = at.row + i;
        for (int j = 0; j < columns; ++j) {
            // A short row of a ragged block leaves the cells beyond its end alone.
            if (static_cast<std::size_t>(j % width) >= values.size())
                continue;
            const int c = plan.target.columns[static_cast<std::size_t>(j)];
            offer(grid, rules, plan, {r, c}, values[static_cast<std::size_t>(j % width)]);
        }
    }
    // Pasted text is checked only cell by cell, not against the rules as OK checks them.
    finish(grid, plan, false);
    return plan;
}

EditPlan clear_cells(const Grid& grid, std::span<const CellPos> cells) {
    EditPlan plan;
    plan.edit = GridEdit("Clear");
    std::set<std::pair<int, int>> seen;
    for (const CellPos& cell : cells) {
        const Editor editor = grid.column(cell.column).editor;
        // Only text and editable-list cells are cleared. Cells already empty and cells listed
        // twice add nothing, so a plan may hold no changes.
        if ((editor != Editor::Text && editor != Editor::EditableList) ||
            grid.cell(cell.row, cell.column).empty() || !seen.emplace(cell.row, cell.column).second)
            continue;
        plan.edit.set_cell(cell.row, cell.column, "");
    }
    return plan;
}

EditPlan fill_down(const Grid& grid, const CellBlock& block, const CellRules& rules) {
    EditPlan plan;
    plan.edit = GridEdit("Fill Down");
    if (block.empty())
        return plan;
    // A one-row block copies the row above into it. A taller block copies its top row into the
    // rows below. For example, block 3..3 takes row 2, and block 3..6 copies row 3 into rows 4 to
    // 6.
    const bool from_above = block.height() == 1;
    const int source = from_above ? block.top - 1 : block.top;
    if (source < 1) {
        plan.refusal = "Fill Down on a single row copies the row above it, and row 1 has none above it.";
        return plan;
    }
    plan.target = block;
    for (int r = from_above ? block.top : block.top + 1; r <= block.bottom; ++r)
        for (const int c : block.columns)
            offer(grid, rules, plan, {r, c}, grid.cell(source, c));
    finish(grid, plan, true);
    return plan;
}

// The order of the choices matters, because the dialog proposes the first one. A row-number column
// gets none. Every other column gets Copy, and Add when its text can carry a number.
std::vector<SeriesColumn> series_choices(const Grid& grid, int column) {
    std::vector<SeriesColumn> choices;
    const Column& c = grid.column(column);
    if (c.editor == Editor::RowNumber)
        return choices;
    // Address and NPoint sit at the same columns in the read and write tables, as the
    // static_asserts below check, so ReadCol serves both.
    if (access_table(grid) && column == ReadCol::Address)
        choices.push_back({column, SeriesStep::AddColumn, 1, ReadCol::NPoint});
    if (access_table(grid) && column == access_position_column(grid))
        choices.push_back({column, SeriesStep::RuleBytes});
    // Every table other than the Modbus ones is taken to lay out Position and Dimension as the
    // publish table does; the static_asserts below check the subscribe table.
    if (!access_table(grid) && column == PubCol::Position)
        choices.push_back({column, SeriesStep::AddColumn, 1, PubCol::Dimension});
    if (c.list == ListSource::PublishTopics)
        choices.push_back({column, SeriesStep::NextTopic});
    choices.push_back({column, SeriesStep::Copy});
    if (c.editor == Editor::Text || c.editor == Editor::EditableList ||
        (c.editor == Editor::FixedList && numbered_items(c)))
        choices.push_back({column, SeriesStep::Add});
    return choices;
}

// Compile-time checks that the shared column constants used in series_choices hold for both tables
// of each pair.
static_assert(int{ReadCol::Address} == int{WriteCol::Address} &&
              int{ReadCol::NPoint} == int{WriteCol::NPoint});
static_assert(int{PubCol::Position} == int{SubCol::Position} &&
              int{PubCol::Dimension} == int{SubCol::Dimension});

std::string series_step_name(const TextTable& texts, const Grid& grid, const SeriesColumn& step) {
    switch (step.step) {
    case SeriesStep::Copy:
        return "Copy";
    case SeriesStep::Add:
        return "Add";
    case SeriesStep::AddColumn:
        // The column's title is shown as the table displays it.
        return "Add " + column_title(texts, grid, step.by);
    case SeriesStep::RuleBytes:
        return "Add the bytes of the rule";
    case SeriesStep::NextTopic:
        return "Next topic";
    }
    return {};
}

EditPlan fill_series(const Grid& grid, const CellBlock& block, std::span<const SeriesColumn> steps,
                     const CellRules& rules, std::span<const std::string> topics) {
    EditPlan plan;
    plan.edit = GridEdit("Fill Series");
    // The first selected row is the seed, so at least one row below it is needed.
    if (block.height() < 2 || block.columns.empty()) {
        plan.refusal = "Fill Series goes on from the first selected row into the rows below it: select at "
                       "least two rows.";
        return plan;
    }
    plan.target = block;
    std::vector<SeriesColumn> step_of;
    for (const int c : block.columns) {
        const auto given =
            std::find_if(steps.begin(), steps.end(), [c](const SeriesColumn& s) { return s.column == c; });
        // A column with no step given gets a SeriesColumn holding only its column, with the
        // struct's defaults for the rest.
        step_of.push_back(given != steps.end() ? *given : SeriesColumn{c});
    }
    // The row before, as the fill leaves it: its own cells, the block's columns filled.
    auto grid_row = [&grid](int r) {
        Row row(static_cast<std::size_t>(grid.column_count()));
        for (int c = 1; c < grid.column_count(); ++c)
            row[static_cast<std::size_t>(c)] = grid.cell(r, c);
        return row;
    };
    Row before = grid_row(block.top);
    for (int r = block.top + 1; r <= block.bottom; ++r) {
        Row next = grid_row(r);
        bool failed = false;
        for (const SeriesColumn& step : step_of) {
            // A failing column is recorded with the source value it could not go on from. The
            // other columns of the row are still tried, so all of the row's failures are reported
            // together.
            Result<std::string> value = next_value(grid, step, before, r, topics);
            if (!value) {
                plan.refused.push_back(
                    {{r, step.column}, before[static_cast<std::size_t>(step.column)], value.error().message});
                failed = true;
                continue;
            }
            if (!offer(grid, rules, plan, {r, step.column}, *value)) {
                failed = true;
                continue;
            }
            next[static_cast<std::size_t>(step.column)] = std::move(*value);
        }
        // Once a row fails, the rows after it would only repeat the failure.
        if (failed)
            break;
        // The next row carries its own cells outside the block and the computed values inside it,
        // which is what the following row builds on.
        before = std::move(next);
    }
    // Runs the rule check of OK over the changed rows.
    finish(grid, plan, true);
    return plan;
}

std::optional<std::string> advance_number(std::string_view text, std::int64_t amount) {
    constexpr std::size_t Max_Digits = 18;
    std::size_t start = text.size();
    // Takes the run of digits at the end of the text. More than 18 digits, or none, gives nothing.
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    const std::string_view digits = text.substr(start);
    if (digits.empty() || digits.size() > Max_Digits)
        return std::nullopt;
    std::string_view prefix = text.substr(0, start);
    std::int64_t value = 0;
    for (const char d : digits)
        value = value * 10 + (d - '0');
    // A whole number may go below zero; the number at the end of a name may not.
    const bool whole = prefix.empty() || prefix == "-";
    if (prefix == "-") {
        value = -value;
        prefix = {};
    }
    constexpr std::int64_t Limit = 999'999'999'999'999'999;
    // Refuses a result beyond 18 nines either way, which also keeps value + amount inside int64.
    if ((amount > 0 && value > Limit - amount) || (amount < 0 && value < -Limit - amount))
        return std::nullopt;
    const std::int64_t next = value + amount;
    // A name number may not drop below zero; "R0" with an amount of -1 gives nothing.
    if (next < 0 && !whole)
        return std::nullopt;
    std::string number = std::to_string(next < 0 ? -next : next);
    // Leading zeros keep the width: "R007" plus 1 gives "R008", and "R099" plus 1 gives "R100". A
    // single "0" is not padding.
    if (digits.size() > 1 && digits.front() == '0' && number.size() < digits.size())
        number.insert(0, digits.size() - number.size(), '0');
    return std::string(prefix) + (next < 0 ? "-" : "") + number;
}

// Compares data rows and columns from 1 on, so row 0 and column 0 are ignored, and both grids are
// read with from's size. Origin changes are recorded along with the cells.
GridEdit grid_difference(const Grid& from, const Grid& to, std::string what) {
    GridEdit edit(std::move(what));
    for (int r = 1; r < from.row_count(); ++r) {
        for (int c = 1; c < from.column_count(); ++c)
            if (from.cell(r, c) != to.cell(r, c))
                edit.set_cell(r, c, to.cell(r, c));
        if (from.origin(r) != to.origin(r))
            edit.set_origin(r, to.origin(r));
    }
    return edit;
}

// Sorts the rows and removes duplicates. A run of three or more rows becomes a range, and a run of
// two lists both: {5, 1, 2, 3, 7, 8} gives "1-3, 5, 7, 8". An empty span gives an empty string.
std::string row_list(std::span<const int> rows) {
    std::vector<int> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string text;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        text += (text.empty() ? "" : ", ") + std::to_string(sorted[i]);
        if (j >= i + 2)
            text += "-" + std::to_string(sorted[j]);
        else if (j == i + 1)
            text += ", " + std::to_string(sorted[j]);
        i = j + 1;
    }
    return text;
}

namespace {

// The rows given, sorted, once each, data rows only.
std::vector<bool> row_set(const Grid& grid, std::span<const int> rows) {
    // Returns a flag per row. Rows outside 1 to row_count() - 1 are dropped, and repeats merge.
    std::vector<bool> in(static_cast<std::size_t>(grid.row_count()), false);
    for (const int r : rows)
        if (r >= 1 && r < grid.row_count())
            in[static_cast<std::size_t>(r)] = true;
    return in;
}

// Makes the rows at `blank` (counted after the move, taken from `source`) blank rows.
void blank_rows(const Grid& grid, GridEdit& edit, const std::vector<int>& source,
                const std::vector<int>& blank, bool first_col_y) {
    for (const int p : blank) {
        // After the move, position p holds row from's cells, so only the cells that differ from
        // the blank row's text are set.
        const int from = source[static_cast<std::size_t>(p)];
        for (int c = 1; c < grid.column_count(); ++c) {
            const char* want = c == 1 && first_col_y ? "Y" : "";
            if (grid.cell(from, c) != want)
                edit.set_cell(p, c, want);
        }
        if (grid.origin(from) != -1)
            edit.set_origin(p, -1);
    }
}

} // namespace

GridEdit delete_rows(const Grid& grid, std::span<const int> rows) {
    const std::vector<bool> deleted = row_set(grid, rows);
    // The permutation puts the kept rows first in their order and the deleted rows after them at
    // the end, where they are blanked. For example, with data rows 1 to 4, deleting row 2 gives
    // source {0, 1, 3, 4, 2}, and position 4 becomes blank.
    std::vector<int> source(static_cast<std::size_t>(grid.row_count()), 0);
    std::size_t p = 1;
    for (int r = 1; r < grid.row_count(); ++r)
        if (!deleted[static_cast<std::size_t>(r)])
            source[p++] = r;
    std::vector<int> cleared;
    for (int r = 1; r < grid.row_count(); ++r)
        if (deleted[static_cast<std::size_t>(r)]) {
            cleared.push_back(static_cast<int>(p));
            source[p++] = r;
        }
    GridEdit edit("Delete Row");
    // With no valid row to delete, the edit is empty and moves nothing.
    if (cleared.empty())
        return edit;
    blank_rows(grid, edit, source, cleared, false);
    edit.move_rows(std::move(source));
    return edit;
}

GridEdit insert_rows(const Grid& grid, std::span<const int> rows, bool first_col_y) {
    const std::vector<bool> at = row_set(grid, rows);
    // The new order: each run of selected rows gets as many blank rows (0) above it.
    std::vector<int> order;
    // For example, with data rows 1 to 5, inserting at {2, 3} makes the order {1, 0, 0, 2, 3, 4,
    // 5}. Truncated to five entries this is {1, 0, 0, 2, 3}, and rows 4 and 5 are pushed out.
    for (int r = 1; r < grid.row_count(); ++r) {
        if (at[static_cast<std::size_t>(r)] && !at[static_cast<std::size_t>(r - 1)])
            for (int s = r; s < grid.row_count() && at[static_cast<std::size_t>(s)]; ++s)
                order.push_back(0);
        order.push_back(r);
    }
    // Drops the rows pushed past the last row.
    order.resize(static_cast<std::size_t>(grid.row_count() - 1));
    std::vector<bool> kept(static_cast<std::size_t>(grid.row_count()), false);
    for (const int r : order)
        kept[static_cast<std::size_t>(r)] = r != 0;
    // The blank rows are the rows pushed beyond the end, cleared.
    std::vector<int> pushed_out;
    for (int r = 1; r < grid.row_count(); ++r)
        if (!kept[static_cast<std::size_t>(r)])
            pushed_out.push_back(r);
    std::vector<int> source(static_cast<std::size_t>(grid.row_count()), 0);
    std::vector<int> blank;
    std::size_t next_out = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int p = static_cast<int>(i) + 1;
        if (order[i] != 0) {
            source[static_cast<std::size_t>(p)] = order[i];
            continue;
        }
        // The blank positions reuse the pushed-out rows. There are exactly as many of those as
        // zeros left in order, so next_out stays in range. In the example, positions 2 and 3 take
        // rows 4 and 5 and are blanked.
        source[static_cast<std::size_t>(p)] = pushed_out[next_out++];
        blank.push_back(p);
    }
    GridEdit edit("Insert Row");
    if (blank.empty())
        return edit;
    blank_rows(grid, edit, source, blank, first_col_y);
    edit.move_rows(std::move(source));
    return edit;
}

void copy_rows(const Grid& grid, std::span<const int> rows, RowClipboard& clipboard) {
    clipboard.clear();
    const std::vector<bool> in = row_set(grid, rows);
    // The rows are copied in grid order, whatever order they were given in, each as column_count()
    // - 1 texts back to back.
    for (int r = 1; r < grid.row_count(); ++r)
        if (in[static_cast<std::size_t>(r)])
            for (int c = 1; c < grid.column_count(); ++c)
                clipboard.push_back(grid.cell(r, c));
}

RowPaste paste_rows(const Grid& grid, int row, bool copied, const RowClipboard& clipboard) {
    RowPaste paste;
    paste.edit = GridEdit("Paste Row");
    const std::size_t width = static_cast<std::size_t>(grid.column_count() - 1);
    if (!copied) {
        paste.refusal_text = paste_refusal_text(PasteOutcome::NotCopied);
        return paste;
    }
    // The clipboard must hold a whole number of rows. For example, 10 texts for a table of 6
    // columns, which has width 5, make 2 rows.
    if (clipboard.empty() || clipboard.size() % width != 0) {
        paste.refusal_text = paste_refusal_text(PasteOutcome::WrongCopy);
        return paste;
    }
    paste.rows = static_cast<int>(clipboard.size() / width);
    const int rows_left = grid.row_count() - row;
    // Pastes nothing unless every copied row fits from the given row down.
    if (paste.rows > rows_left) {
        paste.refusal = rows_text(paste.rows) + " were copied, but from row " + std::to_string(row) +
                        " on the table has only " + rows_text(rows_left) + ". Nothing was pasted.";
        return paste;
    }
    for (int i = 0; i < paste.rows; ++i) {
        const int r = row + i;
        // Rows in use are only listed, not confirmed here. Cells that already hold the copied text
        // add nothing to the edit.
        if (grid.row_in_use(r))
            paste.in_use.push_back(r);
        for (int c = 1; c < grid.column_count(); ++c) {
            const std::string& value =
                clipboard[static_cast<std::size_t>(i) * width + static_cast<std::size_t>(c - 1)];
            if (value != grid.cell(r, c))
                paste.edit.set_cell(r, c, value);
        }
    }
    return paste;
}

} // namespace kt
