// A block pasted from the clipboard: the tab-separated reader, its writer giving the block back,
// and the paste into a grid, which either changes nothing or changes what Undo takes back.
#include "fuzz_check.h"
#include "shell/text_table.h"
#include "tables/grid_commands.h"
#include "tables/tab_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) // a grid takes at most 1,024 rows of 18 cells; the rest only costs time
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kt::TextBlock block = kt::parse_tab_text(text);
    FUZZ_CHECK(block.empty() == text.empty());
    for (const auto& row : block)
        FUZZ_CHECK(!row.empty());
    FUZZ_CHECK(kt::parse_tab_text(kt::tab_text(block)) == block);

    static const kt::TextTable texts;
    kt::Grid grid(kt::Publish_Table, 1);
    const kt::Grid before = grid;
    const kt::CellRules rules(grid);
    kt::EditPlan plan = kt::paste_block(grid, texts, {2, kt::PubCol::QoS}, block, rules);
    if (!plan.ok()) {
        FUZZ_CHECK(plan.edit.empty());
        return 0;
    }
    plan.edit.toggle(grid);
    for (const kt::GridEdit::Cell& cell : plan.edit.cells())
        FUZZ_CHECK(!rules.problem(cell.column, grid.cell(cell.row, cell.column)));
    plan.edit.toggle(grid);
    FUZZ_CHECK(grid.same_cells(before));
    return 0;
}
