// The acceptance report of the largest project the table windows allow (1024 publish and 1024
// subscribe topics, 512 read and 512 write rules), compiled, as the PDF that "Acceptance
// report..." saves: the facts gathered once, then the PDF made from them. The goal is under 3 s.
// Run with --pdf FILE to keep one PDF for a look at its pages.
#include "full_tables_project.h"
#include "image/image.h"
#include "report/acceptance_report.h"
#include "report/report_print.h"
#include "shell/text_table.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

using namespace kt;

const AcceptanceReport& report() {
    static const AcceptanceReport r = [] {
        bench::FullTablesProject& p = bench::project();
        std::filesystem::create_directories(p.dir.path() / "bin");
        const Result<Image> image = Compile_Image(p.dir.path());
        if (!image || !Write_Banks(*image, p.dir.path()))
            throw std::runtime_error("cannot compile the benchmark project");
        const TextTable texts;
        Result<AcceptanceReport> gathered = gather_report(p.dir.path(), texts);
        if (!gathered)
            throw std::runtime_error("cannot gather the report: " + gathered.error().message);
        return std::move(*gathered);
    }();
    return r;
}

void ReportPdf(benchmark::State& state) {
    qint64 bytes = 0;
    for (auto _ : state) {
        const Result<QByteArray> pdf = report_pdf(report());
        if (!pdf)
            throw std::runtime_error(pdf.error().message);
        bytes = pdf->size();
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(ReportPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--pdf") == 0) {
            const Result<QByteArray> pdf = report_pdf(report());
            if (!pdf)
                return 1;
            std::ofstream(argv[i + 1], std::ios::binary).write(pdf->constData(), pdf->size());
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
