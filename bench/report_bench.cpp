// `kt40551 report` on the largest project the table windows allow (1024 publish and 1024
// subscribe topics, 512 read and 512 write rules), compiled into its bin folder: the whole
// command to HTML and to JSON, and the gathering of the facts alone. The goal is under 200 ms
// for the command.
#include "full_tables_project.h"
#include "image/image.h"
#include "report/acceptance_report.h"
#include "report/report_command.h"
#include "shell/text_table.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace {

using namespace kt;

bench::FullTablesProject& project() {
    static bench::FullTablesProject p;
    static const bool compiled = [] {
        std::filesystem::create_directories(p.dir.path() / "bin");
        const Result<Image> image = Compile_Image(p.dir.path());
        if (!image || !Write_Banks(*image, p.dir.path()))
            throw std::runtime_error("cannot compile the benchmark project");
        return true;
    }();
    (void)compiled;
    return p;
}

void run_report(const std::string& file) {
    std::ostringstream out, err;
    const int code = cmd_report(ToolCall{{project().dir.path().string(), "--out", file}, out, err});
    if (code == Exit_Usage || !err.str().empty())
        throw std::runtime_error("kt40551 report failed: " + err.str());
}

void ReportCommandHtml(benchmark::State& state) {
    const std::string file = (project().dir.path() / "report.html").string();
    for (auto _ : state)
        run_report(file);
    state.counters["html_bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(ReportCommandHtml)->Unit(benchmark::kMillisecond);

void ReportCommandJson(benchmark::State& state) {
    const std::string file = (project().dir.path() / "report.json").string();
    for (auto _ : state)
        run_report(file);
    state.counters["json_bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(ReportCommandJson)->Unit(benchmark::kMillisecond);

// The facts alone: the check, a compile, the data map and its picture, the parameters.
void GatherReport(benchmark::State& state) {
    const TextTable texts;
    for (auto _ : state) {
        const Result<AcceptanceReport> r = gather_report(project().dir.path(), texts);
        benchmark::DoNotOptimize(r.ok());
    }
}
BENCHMARK(GatherReport)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
