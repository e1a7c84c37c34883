/*
 * Runs the command-line "watch" and "send" commands. Each parses its arguments, checks that the
 * project folder exists and loads a WatchPlan from it. "watch" then runs a WatchRun against the
 * broker for a fixed or open-ended time, printing lines or building one JSON document, and can
 * save a CSV log. "send" builds a SendPlan for one subscribe row, prints it and publishes only
 * with --yes. Bad arguments return Exit_Usage, every other failure returns Exit_Failed, and both
 * commands connect with the project's client_id plus their own suffix.
 */
#include "watch/watch_command.h"

#include "common/text.h"
#include "net/peer_probes.h"
#include "shell/json_output.h"
#include "shell/stop_on_signals.h"
#include "watch/send_value.h"
#include "watch/watch_json.h"
#include "watch/watch_run.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

// Printed after the specific reason, so every usage error ends with the full syntax.
constexpr const char* Watch_Usage =
    "usage: kt40551 watch PROJECT_DIR [--seconds N] [--log FILE.csv] [--json]\n";
constexpr const char* Send_Usage = "usage: kt40551 send PROJECT_DIR --row N VALUE [--retain] [--yes]\n";

/// The longest watch --seconds takes: a week.
constexpr int Max_Watch_Seconds = 7 * 24 * 3600;

// Uses the error_code overload so an unreadable path counts as "does not exist" instead of
// throwing.
bool project_exists(const ToolCall& call, const std::string& command, const std::string& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    call.err << "kt40551 " << command << ": the project folder \"" << folder << "\" does not exist\n";
    return false;
}

// Prints the load error under the command's name and returns the result unchanged, so the caller
// only has to test it.
Result<WatchPlan> plan_for(const ToolCall& call, const std::string& command, const std::string& folder) {
    Result<WatchPlan> plan = load_watch_plan(folder);
    if (!plan)
        call.err << "kt40551 " << command << ": " << plan.error().message << "\n";
    return plan;
}

} // namespace

int cmd_watch(const ToolCall& call) {
    // Copied because take_flag removes --json from the list, which lets --json stand anywhere
    // among the arguments.
    std::vector<std::string> args = call.args;
    const bool json = take_flag(args, "--json");
    std::optional<std::string> folder, log_file;
    std::optional<int> seconds;
    auto usage = [&](const std::string& why) {
        call.err << "kt40551 watch: " << why << "\n" << Watch_Usage;
        return Exit_Usage;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option with nothing after it, or followed by an empty argument, is not taken as an
        // option. It then falls to the last branch and becomes a usage error, as does a repeated
        // --seconds or --log.
        const bool has_value = i + 1 < args.size() && !args[i + 1].empty();
        if (a == "--seconds" && !seconds && has_value) {
            const std::optional<std::int32_t> n = parse_int32(args[++i]);
            // Accepts 1 to 604800. For example, "0", "700000" and "ten" are all refused.
            if (!n || *n < 1 || *n > Max_Watch_Seconds)
                return usage("--seconds takes seconds from 1 to " + std::to_string(Max_Watch_Seconds));
            seconds = *n;
        } else if (a == "--log" && !log_file && has_value)
            log_file = args[++i];
        else if (!folder && !a.empty() && !a.starts_with("--"))
            folder = a;
        else
            return usage("expected the project folder and at most --seconds, --log and --json");
    }
    if (!folder)
        return usage("expected the project folder");
    // With --json every line for a reader is left out and one document comes at the end; a
    // failure still goes to the error stream and into the document.
    Json doc = json_document("watch");
    doc["project"] = *folder;
    auto failed = [&](const std::string& message) {
        call.err << "kt40551 watch: " << message << "\n";
        // The message always reaches the error stream. With --json the result of json_error is
        // returned in place of the plain Exit_Failed.
        return json ? json_error(doc, message, Exit_Failed, call.out) : Exit_Failed;
    };
    if (std::error_code ec; !fs::is_directory(*folder, ec))
        return failed("the project folder \"" + *folder + "\" does not exist");
    const Result<WatchPlan> plan = load_watch_plan(*folder);
    if (!plan)
        return failed(plan.error().message);
    // Stops before any connection when there is no publish row to expect.
    if (plan->rows.empty())
        return failed("the project has no publish topic to watch");
    // Declared before run so it outlives the run, whose session factory calls into it.
    NetworkProbes probes;
    WatchRun run(
        *plan,
        [&](const std::string& suffix) {
            return probes.mqttSession(plan->settings, suffix, MqttVersion::V5OrV311);
        },
        log_file.has_value());
    // Printed before the run starts, so the broker is named even if the connection stalls.
    if (!json)
        call.out << broker_line(plan->settings, plan->settings.client_id + Watch_Client_Suffix) << "\n"
                 << std::flush;
    {
        const StopOnSignals stop;
        // For example, --seconds 90 gives 90000 ms. Without --seconds the duration is empty and
        // the watch runs until stopped.
        const std::optional<std::chrono::milliseconds> duration =
            seconds ? std::optional(std::chrono::milliseconds{1000LL * *seconds}) : std::nullopt;
        if (!seconds && !json)
            call.out << "Ctrl+C ends the watch with its summary\n";
        run.run(stop.control(), duration, [&](const std::string& line) {
            if (!json)
                call.out << line << "\n" << std::flush;
        });
    }
    const WatchSummary summary = run.summary();
    // Starts from the summary's verdict. A failed log save can still turn it into Exit_Failed.
    int code = summary.ok() ? Exit_Ok : Exit_Failed;
    if (json) {
        doc["findings"] = watch_findings_json(summary);
        doc["broker"] = broker_line(plan->settings, plan->settings.client_id + Watch_Client_Suffix);
        doc["seconds"] = seconds ? Json(*seconds) : Json(nullptr);
        doc.update(watch_summary_json(summary));
        doc["log_note"] = summary.log_note.empty() ? Json(nullptr) : Json(summary.log_note);
        // Stays null unless the log was both asked for and written.
        doc["log"] = nullptr;
        if (log_file) {
            // The log is saved after the summary. A failed save adds a failure finding but the
            // document is still returned.
            if (const Status saved = run.saveLog(*log_file); !saved) {
                const std::string message = "the log was not written: " + saved.error().message;
                call.err << "kt40551 watch: " << message << "\n";
                doc["findings"].push_back(json_finding({.severity = Severity::Failure, .message = message}));
                code = Exit_Failed;
            } else
                doc["log"] = Json{{"file", *log_file}, {"messages", run.logged()}};
        }
        return json_done(doc, code, call.out);
    }
    // The rows table is printed only when the summary records a protocol other than 0.
    if (summary.protocol != 0)
        call.out << "\n" << rows_table(summary.rows) << "\n";
    for (const std::string& line : summary_lines(summary))
        call.out << line << "\n";
    if (log_file) {
        if (const Status saved = run.saveLog(*log_file); !saved) {
            call.err << "kt40551 watch: the log was not written: " << saved.error().message << "\n";
            code = Exit_Failed;
        } else
            call.out << "the log of " << run.logged() << (run.logged() == 1 ? " message" : " messages")
                     << " is in " << *log_file << "\n";
    }
    return code;
}

// Options may come in any order. After "--" every argument is positional, and a value starting
// with a single "-" counts as positional even before it.
int cmd_send(const ToolCall& call) {
    std::optional<std::string> folder, value;
    std::optional<int> row;
    bool yes = false, retain = false, positional_only = false;
    auto usage = [&](const std::string& why) {
        call.err << "kt40551 send: " << why << "\n" << Send_Usage;
        return Exit_Usage;
    };
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const std::string& a = call.args[i];
        if (!positional_only && a == "--row" && !row && i + 1 < call.args.size()) {
            const std::optional<std::int32_t> n = parse_int32(call.args[++i]);
            // Rows 1 to 1024 of the subscribe table; anything else is a usage error before any
            // file is read.
            if (!n || *n < 1 || *n > 1024)
                return usage("--row takes a row of the subscribe table from 1 to 1024");
            row = *n;
        } else if (!positional_only && a == "--yes")
            yes = true;
        else if (!positional_only && a == "--retain")
            retain = true;
        else if (!positional_only && a == "--")
            positional_only = true;
        else if (!positional_only && a.starts_with("--"))
            return usage("unknown option " + a);
        else if (!folder)
            folder = a;
        else if (!value)
            value = a; // a value may begin with "-", as a negative number does
        else
            return usage("expected the project folder, --row N and one value");
    }
    // An empty folder argument counts as missing.
    if (!folder || folder->empty() || !row || !value)
        return usage("expected the project folder, --row N and the value");
    if (!project_exists(call, "send", *folder))
        return Exit_Failed;
    const Result<WatchPlan> plan = plan_for(call, "send", *folder);
    if (!plan)
        return Exit_Failed;
    // plan_send decides whether the row and value can be sent; its refusal is printed as is.
    const Result<SendPlan> send = plan_send(*plan, *row, *value, retain);
    if (!send) {
        call.err << "kt40551 send: " << send.error().message << "\n";
        return Exit_Failed;
    }
    for (const std::string& line : send_plan_lines(*send))
        call.out << line << "\n";
    // Without --yes the plan is shown and the command fails, so a dry run is never mistaken for a
    // send.
    if (!yes) {
        call.out << "not sent: a test value can move a machine; give --yes to send it\n";
        return Exit_Failed;
    }
    call.out << broker_line(plan->settings, plan->settings.client_id + Send_Client_Suffix) << "\n"
             << std::flush;
    NetworkProbes probes;
    const StopOnSignals stop;
    const SendResult result =
        send_test_value(*plan, *send, probes, stop.control(), [&](const std::string& line) {
            call.out << line << "\n" << std::flush;
        });
    // Success means the value was published, not that the gateway acted on it.
    return result.published ? Exit_Ok : Exit_Failed;
}

} // namespace kt
