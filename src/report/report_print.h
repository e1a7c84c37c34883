#pragma once

#include "common/result.h"
#include "report/acceptance_report.h"

#include <QByteArray>
#include <atomic>
#include <functional>

// The acceptance report as a PDF document of A4 pages, laid out for print from its HTML page
// (print_layout.h) and written by Qt's PDF writer on any thread: "Acceptance report..." makes it
// on a thread of its own, and the benchmark uses it too.
namespace kt {

/// What the PDF's making is doing.
enum class PdfStage {
    LayingOut, ///< `done` of `total` blocks and table rows laid out
    Writing,   ///< page `done` of `total` written
};
using PdfProgress = std::function<void(PdfStage stage, int done, int total)>;

/// The report as a PDF document; fails with the reason, or when `cancel` was set.
Result<QByteArray> report_pdf(const AcceptanceReport& report, const std::atomic<bool>* cancel = nullptr,
                              const PdfProgress& progress = {});

} // namespace kt
