#pragma once

#include "common/result.h"
#include "data_map/data_map.h"
#include "net/probe_control.h"
#include "params/pargen_document.h"
#include "project/project_check.h"
#include "shell/json_output.h"
#include "update/history_command.h"
#include "watch/watch.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The acceptance report of a gateway: what a project configures and what was proven of it at
// the end of a site visit, gathered into one value and written as a self-contained HTML page
// (styles and the data map's picture inline, nothing fetched, A4 pages) or as JSON.
namespace kt {

class TextTable;

/// A bank file and how a fresh compile of the documents stands to it.
struct BankIdentity {
    std::string file;                           ///< "bank1.bin"
    std::optional<std::string> sha256;          ///< nothing when the file cannot be read
    std::optional<std::string> compiled_sha256; ///< nothing when the compile fails
};

/// One parameter as the "Set Communication" window shows it.
struct ReportParameter {
    std::string caption; ///< the window's text beside it
    std::string element; ///< the document element (the first of a dotted address)
    std::string value; ///< as shown: list choices by their text, addresses dotted; a secret "set" or "empty"
    bool secret = false;
};

/// One category (panel) of the window, in the window's order.
struct ReportCategory {
    std::string caption; ///< "5. MQTT"
    bool in_use = true;  ///< false when the window shows the panel disabled
    std::vector<ReportParameter> parameters;
};

/// The test read of one rule (--modbus).
struct ReportRead {
    int row = 0;
    bool ok = false;
    std::string text; ///< the line 'kt40551 try modbus' prints
};

/// One line of the closing table.
struct ReportVerdict {
    std::string item;
    bool passed = false;
    std::string detail;
};

/// Everything the report shows.
struct AcceptanceReport {
    std::string project;      ///< the project's name (its folder's name)
    std::string project_path; ///< the folder as given
    std::string created;      ///< ISO 8601 local time
    std::string version;      ///< the configurator's version
    std::vector<BankIdentity> banks;
    std::optional<std::string> compile_error; ///< why a fresh compile fails
    bool banks_match_compile = false;         ///< both bank files exist and equal a fresh compile
    std::optional<std::string> device;        ///< --device ADDRESS
    std::optional<DeviceState> device_state;
    std::optional<UpdateRecord> last_record; ///< the last hand-off of the record, any device
    std::optional<std::string> record_error; ///< the update record cannot be read
    std::optional<std::string> parameters_error;
    std::vector<ReportCategory> categories;
    ProjectCheck check;
    std::vector<JsonFinding> findings;
    std::optional<std::string> map_error;
    DataMap map;
    std::string map_svg; ///< the picture as an <svg> element for inlining
    bool modbus = false; ///< --modbus was given
    int modbus_timeout_ms = 0;
    std::vector<ReportRead> reads;
    std::optional<int> watch_seconds;       ///< --watch SECONDS, or the length of a watch given
    std::optional<WatchSummary> watch;      ///< the watch of the broker's publish topics
    std::optional<std::string> watch_error; ///< why the project's topics could not be watched
    std::string watch_broker;               ///< the broker and client identifier of the watch
    std::vector<ReportVerdict> verdicts;
    /// True when every line of the closing table passed.
    bool passed() const;
};

/// What the report should contain besides the project.
struct ReportOptions {
    std::optional<std::string> device = std::nullopt; ///< the hand-off of this device
    bool modbus = false;                              ///< read every enabled read rule once from its device
    /// Watch the project's publish topics on its broker for this many seconds.
    std::optional<int> watch_seconds = std::nullopt;
    /// A watch that has already run (the watch window's): shown as it is, nothing contacted.
    std::optional<WatchSummary> watch_summary = std::nullopt;
    /// Cancels the watch (Ctrl+C, a window's cancel): the report shows it as it stood then.
    ProbeControl control = {};
};

/// The longest watch a report runs, in seconds.
inline constexpr int Max_Report_Watch_Seconds = 3600;

/// Gathers the report of a project folder; fails only when the folder does not exist. A
/// document that cannot be read is part of the report, never a failure. The Modbus devices are
/// contacted only with `options.modbus`, the broker only with `options.watch_seconds`.
Result<AcceptanceReport> gather_report(const std::filesystem::path& project_dir, const TextTable& texts,
                                       const ReportOptions& options = {});

/// The parameters of "ParGen.xml" by the window's categories, as the window shows them.
std::vector<ReportCategory> report_categories(const ParGenValues& values, const TextTable& texts);

/// A count with its noun, singular for one: "1 error", "2 errors".
std::string counted(std::size_t count, std::string_view noun);

/// The report as one HTML document.
std::string report_html(const AcceptanceReport& report);

/// The report as one JSON document (the --json shape's common fields, command "report").
Json report_json(const AcceptanceReport& report);

} // namespace kt
