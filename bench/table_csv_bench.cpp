// CSV export and import of a full publish table (1024 rules, every column filled): the core
// conversion alone and the whole command on a project, which reads and writes the document.
#include "exchange/table_csv.h"
#include "exchange/table_exchange.h"
#include "full_tables_project.h"
#include "shell/text_table.h"
#include "tables/table_documents.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace kt;

using bench::full_publish_rows;
using bench::project;

void ExportPublishCsv(benchmark::State& state) {
    const std::vector<Row> rows = full_publish_rows();
    for (auto _ : state)
        benchmark::DoNotOptimize(table_csv(Publish_Table, rows).size());
}
BENCHMARK(ExportPublishCsv)->Unit(benchmark::kMillisecond);

void ImportPublishCsv(benchmark::State& state) {
    const std::string csv = table_csv(Publish_Table, full_publish_rows());
    const TextTable texts;
    for (auto _ : state) {
        const TableImport imported = import_table_csv(Publish_Table, csv, 1, {}, texts);
        if (imported.rows.size() != 1024)
            throw std::runtime_error("the benchmark file does not import");
        benchmark::DoNotOptimize(imported.rows.data());
    }
}
BENCHMARK(ImportPublishCsv)->Unit(benchmark::kMillisecond);

// kt40551 export PROJECT publish FILE, without the command's argument handling.
void ExportCommand(benchmark::State& state) {
    const auto dir = project().dir.path();
    for (auto _ : state) {
        Result<std::vector<Row>> rows = load_table_rows(dir, Publish_Table);
        benchmark::DoNotOptimize(
            write_file_atomic(dir / "publish.csv", table_csv(Publish_Table, *rows)).ok());
    }
}
BENCHMARK(ExportCommand)->Unit(benchmark::kMillisecond);

// kt40551 import PROJECT publish FILE: read, check every rule, rewrite the document.
void ImportCommand(benchmark::State& state) {
    const auto dir = project().dir.path();
    const std::string csv = table_csv(Publish_Table, full_publish_rows());
    const TextTable texts;
    for (auto _ : state) {
        const Result<ProjectImport> done = import_into_project(dir, Publish_Table, csv, texts);
        if (!done || done->rules != 1024)
            throw std::runtime_error("the benchmark file does not import");
    }
}
BENCHMARK(ImportCommand)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
