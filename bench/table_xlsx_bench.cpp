// Workbook (.xlsx) export and import of a full publish table (1024 rules, every column filled):
// the core conversion alone and as the commands do them on a project, which also read and
// write the document. The goal is under 100 ms each.
#include "exchange/table_exchange.h"
#include "exchange/table_xlsx.h"
#include "exchange/xlsx_reader.h"
#include "exchange/xlsx_writer.h"
#include "full_tables_project.h"
#include "shell/text_table.h"
#include "tables/table_documents.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace kt;

using bench::full_publish_rows;
using bench::project;

std::string full_publish_book() {
    const std::vector<Row> rows = full_publish_rows();
    const XlsxTable table{&Publish_Table, rows};
    Result<std::string> book = tables_xlsx({&table, 1}, 1, {});
    if (!book)
        throw std::runtime_error(book.error().message);
    return *book;
}

void ExportPublishXlsx(benchmark::State& state) {
    const std::vector<Row> rows = full_publish_rows();
    const XlsxTable table{&Publish_Table, rows};
    for (auto _ : state) {
        Result<std::string> book = tables_xlsx({&table, 1}, 1, {});
        if (!book)
            throw std::runtime_error(book.error().message);
        benchmark::DoNotOptimize(book->size());
    }
}
BENCHMARK(ExportPublishXlsx)->Unit(benchmark::kMillisecond);

void ImportPublishXlsx(benchmark::State& state) {
    const std::string book = full_publish_book();
    const TextTable texts;
    for (auto _ : state) {
        const Result<std::vector<XlsxSheet>> sheets = read_xlsx(book);
        if (!sheets)
            throw std::runtime_error(sheets.error().message);
        const TableImport imported = import_table_sheet(Publish_Table, sheets->front(), 1, {}, texts);
        if (imported.rows.size() != 1024)
            throw std::runtime_error("the benchmark workbook does not import");
        benchmark::DoNotOptimize(imported.rows.data());
    }
}
BENCHMARK(ImportPublishXlsx)->Unit(benchmark::kMillisecond);

// kt40551 export PROJECT publish FILE.xlsx, without the command's argument handling.
void ExportXlsxCommand(benchmark::State& state) {
    const auto dir = project().dir.path();
    for (auto _ : state) {
        const Result<int> rules = export_workbook(dir, &Publish_Table, dir / "publish.xlsx");
        if (!rules || *rules != 1024)
            throw std::runtime_error("the benchmark table does not export");
    }
}
BENCHMARK(ExportXlsxCommand)->Unit(benchmark::kMillisecond);

// kt40551 import PROJECT publish FILE.xlsx: read, check every rule, rewrite the document.
void ImportXlsxCommand(benchmark::State& state) {
    const auto dir = project().dir.path();
    const std::string book = full_publish_book();
    const TextTable texts;
    for (auto _ : state) {
        const Result<ProjectImport> done = import_workbook_into_project(dir, &Publish_Table, book, texts);
        if (!done || done->rules != 1024)
            throw std::runtime_error("the benchmark workbook does not import");
    }
}
BENCHMARK(ImportXlsxCommand)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
