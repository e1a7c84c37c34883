// `kt40551 map` on the largest project the table windows allow (1024 publish and 1024 subscribe
// topics, 512 read and 512 write rules): the whole command with its printed map, with the SVG
// picture, the map alone on rows already read, and the picture alone. The goal is under 100 ms
// for the command.
#include "data_map/data_map.h"
#include "data_map/data_map_picture.h"
#include "data_map/map_command.h"
#include "full_tables_project.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <stdexcept>

namespace {

using namespace kt;

bench::FullTablesProject& project() {
    static bench::FullTablesProject p;
    return p;
}

int run_map(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = cmd_map(ToolCall{std::move(args), out, err});
    if (code != Exit_Ok)
        throw std::runtime_error("kt40551 map failed: " + err.str());
    return static_cast<int>(out.str().size());
}

void MapCommand(benchmark::State& state) {
    const std::string dir = project().dir.path().string();
    for (auto _ : state)
        benchmark::DoNotOptimize(run_map({dir}));
}
BENCHMARK(MapCommand)->Unit(benchmark::kMillisecond);

void MapCommandWithSvg(benchmark::State& state) {
    const std::string dir = project().dir.path().string();
    const std::string svg = (project().dir.path() / "map.svg").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(run_map({dir, "--svg", svg}));
    state.counters["svg_bytes"] = static_cast<double>(std::filesystem::file_size(svg));
}
BENCHMARK(MapCommandWithSvg)->Unit(benchmark::kMillisecond);

// The map and its findings alone, as the access window builds it from its grids.
void MapOfRows(benchmark::State& state) {
    Grid publish(Publish_Table, 1), subscribe(Subscribe_Table, 1), read(Read_Table, 1), write(Write_Table, 1);
    bench::fill_topics(publish, subscribe);
    bench::fill_access(read, write);
    const std::vector<std::string> topics = publish_topic_list(document_rows(publish, {}));
    const std::vector<Row> p = document_rows(publish, {}), s = document_rows(subscribe, {}),
                           r = document_rows(read, topics), w = document_rows(write, {});
    std::size_t findings = 0;
    for (auto _ : state) {
        const DataMap map = make_data_map({1, p, s, r, w});
        findings = map.findings.size();
        benchmark::DoNotOptimize(map.entries.data());
    }
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(MapOfRows)->Unit(benchmark::kMillisecond);

// The picture alone, laid out and written as SVG, as the map window does at every zoom step:
// at the standard scale, and zoomed in to 16 pixels a byte, where most bars are labelled.
void PictureOfMap(benchmark::State& state) {
    const Result<DataMap> map = load_data_map(project().dir.path());
    if (!map)
        throw std::runtime_error(map.error().message);
    const double scale = static_cast<double>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string svg = picture_svg(data_map_picture(*map, {.scale = scale}));
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(PictureOfMap)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
