#pragma once

#include "report/acceptance_report.h"
#include "shell/platform.h"

#include <filesystem>
#include <optional>
#include <string>

class QWidget;

// "Acceptance report..." in the configurator: the report of the open project saved as an HTML
// page or a PDF document laid out for print (report_print.h) and shown with the desktop's viewer.
namespace kt {

class TextTable;

/// Asks where to save the report of `project` (the device of the last hand-off in `device`,
/// may be empty; the watch window's watch in `watch`), as HTML or PDF by the file's ending,
/// writes it whole and opens it; a failure is said in a message box. The report is made on a
/// thread of its own while a window shows its progress; nothing is written when the user
/// cancels the dialog or that window.
void save_acceptance_report(QWidget* parent, Platform platform, const TextTable& texts,
                            const std::filesystem::path& project, const std::string& device,
                            const std::optional<WatchSummary>& watch = std::nullopt);

} // namespace kt
