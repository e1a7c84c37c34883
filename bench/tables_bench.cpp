// The table documents of the largest project the editors allow: load (read and fill the
// grids), validate and save each of them, as the windows do on opening and on OK.
#include "full_tables_project.h"
#include "tables/table_check.h"
#include "tables/table_validation.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kt;

// A function-local static, so the full project folder is built once, on the first call, and every
// benchmark in this file reads from the same folder.
bench::FullTablesProject& project() {
    static bench::FullTablesProject p;
    return p;
}

// Each iteration reads the topic document again and fills new publish and subscribe grids, so the
// time covers both the parsing and the grid fill, as when the window opens.
void LoadTopics(benchmark::State& state) {
    const auto path = project().dir.path() / MQTT_Set_Topic_File;
    for (auto _ : state) {
        Result<TopicDocument> doc = load_topic_document(path);
        Grid publish(Publish_Table, 1), subscribe(Subscribe_Table, 1);
        publish.fill(doc->publish);
        subscribe.fill(doc->subscribe);
        // Reading the cell of row 1024 uses the filled grid, so the fill cannot be optimized away.
        benchmark::DoNotOptimize(publish.cell(1024, PubCol::Mnemonic).data());
    }
}
BENCHMARK(LoadTopics)->Unit(benchmark::kMillisecond);

// The publish topics are loaded first because link_topics needs them to tie the access rules to
// their topics before the grids are filled.
void LoadAccess(benchmark::State& state) {
    const auto dir = project().dir.path();
    for (auto _ : state) {
        Result<std::vector<std::string>> topics = load_publish_topics(dir / MQTT_Set_Topic_File);
        Result<AccessDocument> doc = load_access_document(dir / ModbusTCPM_SetAccess_File);
        link_topics(*doc, *topics);
        Grid read(Read_Table, 1), write(Write_Table, 1);
        read.fill(doc->read);
        write.fill(doc->write);
        benchmark::DoNotOptimize(read.cell(512, ReadCol::Topic).data());
    }
}
BENCHMARK(LoadAccess)->Unit(benchmark::kMillisecond);

// Fills the four grids through the bench helpers instead of from the documents, so the validate
// and save benchmarks time only their own step. The topic list is taken from the publish grid
// starting at row 1, matching how the save writes the topic links.
struct Loaded {
    Grid publish{Publish_Table, 1}, subscribe{Subscribe_Table, 1}, read{Read_Table, 1}, write{Write_Table, 1};
    std::vector<std::string> topics;
    Loaded() {
        bench::fill_topics(publish, subscribe);
        bench::fill_access(read, write);
        for (int r = 1; r < publish.row_count(); ++r)
            topics.push_back(publish.cell(r, PubCol::Topic));
    }
};

void ValidateTopics(benchmark::State& state) {
    // Built once outside the loop; the checks take the grids as const, so every iteration sees the
    // same rows.
    const Loaded l;
    for (auto _ : state)
        benchmark::DoNotOptimize(check_topic_tables(l.publish, l.subscribe).has_value());
}
BENCHMARK(ValidateTopics)->Unit(benchmark::kMillisecond);

void ValidateAccess(benchmark::State& state) {
    const Loaded l;
    for (auto _ : state)
        benchmark::DoNotOptimize(check_access_tables(l.read, l.write).has_value());
}
BENCHMARK(ValidateAccess)->Unit(benchmark::kMillisecond);

// What OK runs: the key gaps and the values the cells cannot show, then the checks above.
void CheckTopicsBeforeSaving(benchmark::State& state) {
    const Loaded l;
    for (auto _ : state)
        benchmark::DoNotOptimize(check_before_saving(l.publish, l.subscribe).has_value());
}
BENCHMARK(CheckTopicsBeforeSaving)->Unit(benchmark::kMillisecond);

void CheckAccessBeforeSaving(benchmark::State& state) {
    const Loaded l;
    for (auto _ : state)
        benchmark::DoNotOptimize(check_before_saving(l.read, l.write).has_value());
}
BENCHMARK(CheckAccessBeforeSaving)->Unit(benchmark::kMillisecond);

void SaveTopics(benchmark::State& state) {
    const Loaded l;
    const auto path = project().dir.path() / "saved_topics.xml";
    for (auto _ : state)
        benchmark::DoNotOptimize(save_topic_document(path, l.publish, l.subscribe, false).ok());
    // Each iteration overwrites the same file, so this size is that of the last save.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(SaveTopics)->Unit(benchmark::kMillisecond);

void SaveAccess(benchmark::State& state) {
    const Loaded l;
    const auto path = project().dir.path() / "saved_access.xml";
    for (auto _ : state)
        benchmark::DoNotOptimize(save_access_document(path, l.read, l.write, l.topics).ok());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(SaveAccess)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
