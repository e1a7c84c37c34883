// The editing commands of the table windows on a full publish table (1,024 rows): a block paste
// of 1,024 x 6 cells from the clipboard's text, its undo and its redo; Fill Series of 1,000
// rules; find over the table; and the memory that 100 undo steps of full-table pastes hold.
#include "full_tables_project.h"
#include "shell/text_table.h"
#include "tables/grid_commands.h"
#include "tables/grid_find.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>

namespace {

using namespace kt;

// A full table as a spreadsheet would hand it over: topic, retained, QoS, type, dimension and
// position of every row; `variant` makes every cell differ from the other variant's.
std::string clipboard_text(int variant) {
    std::string text;
    for (int r = 1; r <= 1024; ++r)
        text += "plant/area" + std::to_string(variant) + "/boiler" + std::to_string(r) + "/temperature\t" +
                (variant % 2 ? "Y" : "N") + "\t" + std::to_string(variant % 3) + "\t" +
                (variant % 2 ? "Int" : "Float") + "\t" + (variant % 2 ? "2" : "4") + "\t" +
                std::to_string((r * 4 + variant) % 1400) + "\r\n";
    return text;
}

Grid full_publish() {
    Grid publish(Publish_Table, 1);
    Grid subscribe(Subscribe_Table, 1);
    bench::fill_topics(publish, subscribe);
    return publish;
}

const TextTable& texts() {
    static const TextTable t;
    return t;
}

// Text to a plan to the changed grid, as Ctrl+V does.
GridEdit paste(const Grid& grid, const std::string& text) {
    const CellRules rules(grid);
    EditPlan plan = paste_block(grid, texts(), {1, PubCol::Topic}, parse_tab_text(text), rules);
    if (!plan.ok())
        throw std::runtime_error("the paste was refused");
    return std::move(plan.edit);
}

void BlockPaste(benchmark::State& state) {
    const std::string text = clipboard_text(1);
    for (auto _ : state) {
        state.PauseTiming();
        Grid grid = full_publish();
        state.ResumeTiming();
        GridEdit edit = paste(grid, text);
        edit.toggle(grid);
        benchmark::DoNotOptimize(grid.cell(1024, PubCol::Position).data());
    }
    state.counters["cells"] = 1024 * 6;
}
BENCHMARK(BlockPaste)->Unit(benchmark::kMillisecond);

// Undo and redo of that paste, one after the other: each iteration is one of them.
void BlockPasteUndoRedo(benchmark::State& state) {
    Grid grid = full_publish();
    GridEdit edit = paste(grid, clipboard_text(1));
    edit.toggle(grid);
    for (auto _ : state) {
        edit.toggle(grid);
        benchmark::DoNotOptimize(grid.cell(1024, PubCol::Position).data());
    }
}
BENCHMARK(BlockPasteUndoRedo)->Unit(benchmark::kMillisecond);

void FillSeries(benchmark::State& state) {
    Grid grid(Publish_Table, 1);
    const std::pair<int, std::string> first[] = {
        {PubCol::Topic, "plant/boiler1"}, {PubCol::Retained, "N"},  {PubCol::QoS, "1"},
        {PubCol::DataType, "Int"},        {PubCol::Dimension, "1"}, {PubCol::Position, "0"},
        {PubCol::Template, "$VALUE$"},    {PubCol::OnTimer, "N"},   {PubCol::Mnemonic, "boiler 1"}};
    for (const auto& [c, text] : first)
        grid.set_cell(1, c, text);
    const CellBlock block{1, 1000, grid.shown_columns()};
    const std::array<SeriesColumn, 3> steps = {
        SeriesColumn{PubCol::Topic, SeriesStep::Add, 1},
        SeriesColumn{PubCol::Position, SeriesStep::AddColumn, 1, PubCol::Dimension},
        SeriesColumn{PubCol::Mnemonic, SeriesStep::Add, 1}};
    for (auto _ : state) {
        const CellRules rules(grid);
        const EditPlan plan = fill_series(grid, block, steps, rules, {});
        if (!plan.ok())
            throw std::runtime_error("the series was refused");
        benchmark::DoNotOptimize(plan.edit.cell_count());
    }
}
BENCHMARK(FillSeries)->Unit(benchmark::kMillisecond);

void FindOverTheTable(benchmark::State& state) {
    const Grid grid = full_publish();
    const FindOptions options{"VALUE 1023 OF"};
    for (auto _ : state)
        benchmark::DoNotOptimize(find_all(grid, options).size());
    state.counters["cells"] = static_cast<double>(find_all(grid, {"line"}).size());
}
BENCHMARK(FindOverTheTable)->Unit(benchmark::kMillisecond);

void FindNextRoundTheTable(benchmark::State& state) {
    const Grid grid = full_publish();
    for (auto _ : state)
        benchmark::DoNotOptimize(find_next(grid, {"no such text"}, {1, PubCol::Topic}, false).has_value());
}
BENCHMARK(FindNextRoundTheTable)->Unit(benchmark::kMillisecond);

// The heap that 100 steps of full-table pastes hold in the history, as the allocator counts it,
// and as the history counts it.
void UndoMemoryOf100FullPastes(benchmark::State& state) {
    for (auto _ : state) {
        Grid publish = full_publish();
        Grid subscribe(Subscribe_Table, 1);
        const std::array<std::string, 2> texts = {clipboard_text(1), clipboard_text(2)};
        const std::size_t heap_before = mallinfo2().uordblks;
        EditHistory history;
        for (int i = 0; i < 100; ++i) {
            GridEdit edit = paste(publish, texts[static_cast<std::size_t>(i % 2)]);
            edit.toggle(publish);
            history.push(0, std::move(edit));
        }
        const std::size_t heap_after = mallinfo2().uordblks;
        state.counters["steps"] = static_cast<double>(history.undo_count());
        state.counters["history_MB"] = static_cast<double>(history.bytes()) / 1e6;
        state.counters["heap_MB"] =
            (static_cast<double>(heap_after) - static_cast<double>(heap_before)) / 1e6;
    }
}
BENCHMARK(UndoMemoryOf100FullPastes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
