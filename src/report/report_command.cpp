/*
 * Runs the report command: reads the arguments, gathers the acceptance report, writes it as HTML
 * or JSON as the --out name's ending says, and exits by whether every item passed. Each option is
 * taken once; a second use, like a second folder, ends in the "unexpected argument" message.
 */
#include "report/report_command.h"

#include "common/files.h"
#include "common/text.h"
#include "report/acceptance_report.h"
#include "shell/stop_on_signals.h"
#include "shell/text_table.h"

#include <ostream>

namespace kt {

namespace {

constexpr const char* Usage =
    "usage: kt40551 report PROJECT_DIR --out FILE.html|FILE.json [--device ADDRESS] [--modbus]\n"
    "       [--watch SECONDS]\n";

int usage(const ToolCall& call, const std::string& why) {
    call.err << "kt40551 report: " << why << "\n" << Usage;
    return Exit_Usage;
}

} // namespace

int cmd_report(const ToolCall& call) {
    std::optional<std::string> folder, out, device;
    ReportOptions options;
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const std::string& a = call.args[i];
        // A value must follow and must not be empty; otherwise the option does not match here and
        // is reported as unexpected.
        const bool has_value = i + 1 < call.args.size() && !call.args[i + 1].empty();
        if (a == "--out" && !out && has_value)
            out = call.args[++i];
        else if (a == "--device" && !options.device && has_value)
            options.device = call.args[++i];
        else if (a == "--modbus" && !options.modbus)
            options.modbus = true;
        else if (a == "--watch" && !options.watch_seconds && has_value) {
            // The number must parse as a 32-bit integer and lie within 1 to
            // Max_Report_Watch_Seconds; anything else stops with the usage text.
            const std::optional<std::int32_t> n = parse_int32(call.args[++i]);
            if (!n || *n < 1 || *n > Max_Report_Watch_Seconds)
                return usage(call,
                             "--watch takes seconds from 1 to " + std::to_string(Max_Report_Watch_Seconds));
            options.watch_seconds = *n;
        } else if (!folder && !a.empty() && !a.starts_with("--"))
            folder = a;
        else
            return usage(call, "unexpected argument '" + a + "'");
    }
    if (!folder || !out)
        return usage(call, "expected the project folder and --out FILE");
    // The endings are compared case for case, so "report.HTML" is rejected.
    const bool html = out->ends_with(".html") || out->ends_with(".htm");
    if (!html && !out->ends_with(".json"))
        return usage(call, "the report is written as .html or .json; \"" + *out + "\" is neither");
    if (options.watch_seconds)
        call.out << "watching the project's publish topics on its broker for " << *options.watch_seconds
                 << " s (Ctrl+C ends the watch early)\n"
                 << std::flush;
    // Only a watch ends early on Ctrl+C; the report without one keeps the usual signals.
    std::optional<StopOnSignals> stop;
    // The signal handler lives in `stop` until the function returns, so it stays in place for the
    // whole of gather_report.
    if (options.watch_seconds)
        options.control = stop.emplace().control();
    const Result<AcceptanceReport> report = gather_report(*folder, TextTable(), options);
    if (!report) {
        call.err << "kt40551 report: " << report.error().message << "\n";
        return Exit_Failed;
    }
    // JSON is indented by two spaces, and the replace handler substitutes invalid UTF-8 instead of
    // throwing.
    const std::string text =
        html ? report_html(*report)
             : report_json(*report).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    if (Status s = write_file_atomic(*out, text); !s) {
        call.err << "kt40551 report: the report could not be written: " << s.error().message << "\n";
        return Exit_Failed;
    }
    call.out << "The acceptance report of " << report->project << " is in " << *out << ": "
             << (report->passed() ? "every item passed" : "not every item passed") << "\n";
    // The exit code follows the verdict even when the file was written: a report that does not
    // pass still ends with Exit_Failed.
    return report->passed() ? Exit_Ok : Exit_Failed;
}

} // namespace kt
