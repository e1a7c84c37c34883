#pragma once

#include "common/result.h"
#include "report/acceptance_report.h"
#include "shell/platform.h"

#include <QByteArray>
#include <filesystem>
#include <optional>
#include <string>

class QWidget;

// "Acceptance report..." in the configurator: the report of the open project saved as an HTML
// page or a PDF document (Qt's own PDF writer) and shown with the desktop's viewer.
namespace kt {

class TextTable;

/// The report as a PDF document of A4 pages, laid out from the same HTML page; the data map's
/// picture is drawn by Qt's SVG renderer.
Result<QByteArray> report_pdf(const AcceptanceReport& report);

/// Asks where to save the report of `project` (the device of the last hand-off in `device`,
/// may be empty; the watch window's watch in `watch`), as HTML or PDF by the file's ending,
/// writes it whole and opens it; a failure is said in a message box. Nothing happens when the
/// user cancels.
void save_acceptance_report(QWidget* parent, Platform platform, const TextTable& texts,
                            const std::filesystem::path& project, const std::string& device,
                            const std::optional<WatchSummary>& watch = std::nullopt);

} // namespace kt
