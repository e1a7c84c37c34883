/*
 * Tries a project's saved settings against the real broker and devices and reports as text lines
 * or as one JSON document. cmd_try parses the arguments and chooses mqtt or modbus. It builds a
 * TryOutput, which every later step writes through: lines go to the output at once, or findings
 * and fields go into the document that is printed at the end. try_mqtt loads ParGen, connects, and
 * with --listen subscribes to the subscribe table's topics and prints messages until the time is
 * up. try_modbus loads the access grids and either reads each enabled read rule once or hands the
 * rules to poll_modbus for timed rounds. Each path ends with Exit_Ok, Exit_Failed or Exit_Usage.
 */
#include "project/try_command.h"

#include "common/files.h"
#include "common/text.h"
#include "common/time_text.h"
#include "net/modbus_probe.h"
#include "net/mqtt_client.h"
#include "params/pargen_document.h"
#include "params/pargen_net.h"
#include "project/access_probe.h"
#include "project/modbus_poll.h"
#include "shell/json_output.h"
#include "shell/project_layout.h"
#include "shell/stop_on_signals.h"
#include "shell/text_table.h"
#include "tables/table_check.h"
#include "tables/table_columns.h"
#include "tables/table_documents.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <system_error>
#include <thread>

// `kt40551 try`: the project's saved settings tried against the real broker and devices, from
// this PC, only when asked. Nothing is published and no write rule is executed.
namespace kt {

namespace fs = std::filesystem;

namespace {

constexpr const char* Usage =
    "usage: kt40551 try mqtt PROJECT_DIR [--listen SECONDS] [--json]\n"
    "       kt40551 try modbus PROJECT_DIR [--rule N] [--every SECONDS] [--count K] [--json]\n";

/// The most rounds --count takes.
constexpr int Max_Poll_Count = 1000000;

/// The longest listening that --listen accepts: an hour.
constexpr int Max_Listen_Seconds = 3600;

int usage(const ToolCall& call, const std::string& why) {
    call.err << "kt40551 try: " << why << "\n" << Usage;
    // The reason comes first, then the whole usage text, and the exit code marks a usage error.
    return Exit_Usage;
}

// The subscribe table's topics, each once; a missing document is named, since listening was asked.
Result<std::vector<std::string>> subscribe_topics(const fs::path& project) {
    // The document's existence is checked first, so a missing one fails with a reason that
    // mentions listening. The error_code overload does not throw: an error reading the folder
    // counts as missing.
    const fs::path file = project / MQTT_Set_Topic_File;
    std::error_code ec;
    if (!fs::exists(file, ec))
        return Error{"there is no " + std::string(MQTT_Set_Topic_File) + " in " + project.string() +
                     ", so there is no subscribe topic to listen to"};
    std::vector<std::string> topics;
    const Result<TopicDocument> doc = load_topic_document(file);
    if (!doc)
        return doc.error();
    // Topics are trimmed, blanks skipped and duplicates dropped in first-seen order: "a", " a "
    // and "" give just "a". All topics may be blank, so the list can still be empty.
    for (const Row& row : doc->subscribe) {
        const std::string topic(trim(row.at(SubCol::Topic)));
        if (!topic.empty() && std::find(topics.begin(), topics.end(), topic) == topics.end())
            topics.push_back(topic);
    }
    return topics;
}

std::string topics_text(std::size_t n) {
    // 1 gives "1 topic"; 0 or 2 give "0 topics" or "2 topics".
    return std::to_string(n) + (n == 1 ? " topic" : " topics");
}

const char* outcome_name(MqttOutcome o) {
    switch (o) {
    case MqttOutcome::Connected:
        return "connected";
    case MqttOutcome::Settings:
        return "settings";
    case MqttOutcome::NameNotResolved:
        return "name_not_resolved";
    case MqttOutcome::Refused:
        return "refused";
    case MqttOutcome::Unreachable:
        return "unreachable";
    case MqttOutcome::NoAnswer:
        return "no_answer";
    case MqttOutcome::Tls:
        return "tls";
    case MqttOutcome::BrokerRefused:
        return "broker_refused";
    case MqttOutcome::Closed:
        return "closed";
    case MqttOutcome::Cancelled:
        return "cancelled";
    }
    // Reached only for a value outside the enumerators listed; such a value is named as a settings
    // outcome.
    return "settings";
}

// What a try prints: lines for a reader, or with --json the document it fills and prints at
// the end.
struct TryOutput {
    // Held by reference: a TryOutput must not outlive the ToolCall it writes to.
    const ToolCall& call;
    const char* command; ///< "try mqtt" or "try modbus"
    std::optional<Json> doc;

    /// A line for the reader; nothing with --json.
    void line(const std::string& text) const {
        // Each line is flushed, so while listening, messages appear as they arrive.
        if (!doc)
            call.out << text << "\n" << std::flush;
    }
    /// A failure before anything was tried.
    int error(const std::string& message, int code = Exit_Failed) {
        // The message always goes to the error stream; with --json it is also put into the
        // document, which is printed then.
        call.err << "kt40551 " << command << ": " << message << "\n";
        return doc ? json_error(*doc, message, code, call.out) : code;
    }
    /// A step that did not succeed, as a line "failed: ..." or a finding.
    void failure(const std::string& message, std::optional<int> row = std::nullopt) {
        // A failure with a row names the access document and its read table. Without --json such a
        // failure prints nothing, because callers print that rule's own line.
        if (doc)
            (*doc)["findings"].push_back(json_finding(
                {.document = row ? std::optional<std::string>(ModbusTCPM_SetAccess_File) : std::nullopt,
                 .table = row ? std::optional<std::string>(Read_Table.element) : std::nullopt,
                 .row = row,
                 .severity = Severity::Failure,
                 .message = message}));
        else if (!row)
            line("failed: " + message);
    }
    int done(int code) { return doc ? json_done(*doc, code, call.out) : code; }
};

// Connects, and with --listen subscribes to the subscribe table's topics and prints what arrives,
// each line as it comes. Exit 0 only when connected and, with --listen, every topic subscribed
// and the connection kept for the whole time.
int try_mqtt(TryOutput& o, const fs::path& project, std::optional<int> listen_seconds) {
    // A ParGen that cannot be loaded fails before the broker is contacted.
    const Result<ParGenValues> values = load_pargen(project / ParGen_File);
    if (!values)
        return o.error(values.error().message);
    std::vector<std::string> topics;
    // Topics are read before connecting, so a missing or unreadable subscribe document fails
    // without a connection.
    if (listen_seconds) {
        Result<std::vector<std::string>> found = subscribe_topics(project);
        if (!found)
            return o.error(found.error().message);
        topics = std::move(*found);
    }
    const MqttSettings settings = mqtt_settings(*values, project);
    MqttClient client(settings);
    // The broker and client id are printed before connecting, so they are shown even when the
    // connection fails.
    o.line(broker_line(settings, client.clientId()));
    const std::vector<std::string> notes = test_notes(settings);
    for (const std::string& note : notes)
        o.line("note: " + note);
    if (o.doc) {
        // The user name is no secret; the password is never part of the output.
        (*o.doc)["broker"] = {{"host", settings.host},
                              {"port", settings.port},
                              {"tls", tls_words(settings.tls)},
                              {"client_id", client.clientId()},
                              {"user_name", settings.user}};
        (*o.doc)["notes"] = notes;
        (*o.doc)["listen_seconds"] = listen_seconds ? Json(*listen_seconds) : Json(nullptr);
    }
    // Blocks until the broker answers or the attempt fails.
    const MqttProbeResult result = client.connect();
    // The subscriptions and messages arrays are created even without --listen, so the document
    // always has the same keys.
    if (o.doc) {
        (*o.doc)["outcome"] = outcome_name(result.outcome);
        (*o.doc)["connected"] = result.outcome == MqttOutcome::Connected;
        (*o.doc)["took_ms"] = result.took.count();
        (*o.doc)["subscriptions"] = Json::array();
        (*o.doc)["messages"] = Json::array();
    }
    if (result.outcome != MqttOutcome::Connected) {
        o.failure(result.text);
        return o.done(Exit_Failed);
    }
    o.line(result.text);
    if (!listen_seconds)
        return o.done(Exit_Ok);
    // Reached only after connecting, so even an empty subscribe table fails only after the broker
    // was tried.
    if (topics.empty()) {
        o.failure("the subscribe table has no topic to listen to");
        return o.done(Exit_Failed);
    }
    // Each message is both recorded in the document and printed; line() prints nothing with
    // --json, so only one of them appears.
    client.onMessage([&o](const MqttMessage& message) {
        if (o.doc)
            (*o.doc)["messages"].push_back(
                {{"topic", printable(message.topic)}, {"payload", printable(message.payload)}});
        o.line(printable(message.topic) + ": " + printable(message.payload));
    });
    std::size_t granted = 0;
    // Every topic is asked for. A refusal becomes a finding with --json, and a plain line
    // otherwise, because the others may still be granted.
    for (const MqttSubscription& sub : client.subscribe(topics)) {
        if (o.doc)
            (*o.doc)["subscriptions"].push_back(
                {{"topic", printable(sub.filter)},
                 {"granted", sub.granted},
                 {"refusal", sub.granted ? Json(nullptr) : Json(sub.refusal)}});
        if (sub.granted)
            ++granted;
        else if (o.doc)
            o.failure("not subscribed to \"" + printable(sub.filter) + "\": " + sub.refusal);
        else
            o.line("not subscribed to \"" + printable(sub.filter) + "\": " + sub.refusal);
    }
    // Listening happens only with at least one granted topic and a connection still open;
    // receive() returns at the deadline.
    if (granted > 0 && client.connected()) {
        o.line("listening " + std::to_string(*listen_seconds) + " s to " + topics_text(granted) + "...");
        client.receive(std::chrono::steady_clock::now() + std::chrono::seconds{*listen_seconds});
    }
    // A lost connection is checked before the count of granted topics, so a drop is reported with
    // its own reason.
    if (client.loss()) {
        o.failure(client.loss()->text);
        return o.done(Exit_Failed);
    }
    if (granted == 0) {
        o.failure("none of the subscribe table's topics was subscribed");
        return o.done(Exit_Failed);
    }
    client.disconnect();
    // Partial subscription fails even after listening: 3 topics with 2 granted over 10 s print
    // "listened 10 s to 2 of 3 topics; 1 not subscribed (above)".
    if (granted < topics.size()) {
        o.line("listened " + std::to_string(*listen_seconds) + " s to " + std::to_string(granted) + " of " +
               topics_text(topics.size()) + "; " + std::to_string(topics.size() - granted) +
               " not subscribed (above)");
        return o.done(Exit_Failed);
    }
    o.line("listened " + std::to_string(*listen_seconds) + " s to " + topics_text(granted));
    return o.done(Exit_Ok);
}

// A rule that was read, as the JSON document gives it: where it reads and whether it was read.
Json tried_rule_json(const ModbusReadRule& rule, bool ok, const std::string& text) {
    // Every field comes from the rule, except ok and text, which come from the read.
    return {{"row", rule.row},
            {"tried", true},
            {"ok", ok},
            {"device", rule.ip_address},
            {"port", rule.port},
            {"slave_id", rule.slave_id},
            {"data", data_name(rule.data)},
            {"address", rule.address},
            {"points", rule.points},
            {"mnemonic", rule.mnemonic},
            {"text", text}};
}

// The options of 'try modbus'.
struct ModbusOptions {
    // Rule numbers start at 1, so 0 can mean all of them.
    int rule = 0; ///< 0: every enabled rule
    // Set only with --every; only then does try_modbus call poll_modbus.
    std::optional<std::chrono::milliseconds> every;
    // Allowed only together with every; modbus_options refuses it alone.
    std::optional<int> count;
};

// The rules read again and again, a round every `every` (the next one at once when a round takes
// longer), until `count` rounds, Ctrl+C or SIGTERM; each round prints every rule with its times,
// errors and values, and the end a line a rule (with --json: the rounds and a summary a rule).
// Exit 0 when every read was answered.
int poll_modbus(TryOutput& o, const std::vector<RuleToTry>& rules, std::chrono::milliseconds timeout,
                const ModbusOptions& options) {
    using Clock = std::chrono::steady_clock;
    ModbusPoll poll(rules);
    // Ctrl+C and SIGTERM set the stop. Its control is passed to each read, so a read in progress
    // can be cut short as well as the wait.
    const StopOnSignals stop;
    const ProbeControl control = stop.control();
    // Without --count, only a signal ends the rounds, so the user is told how.
    if (!options.count)
        o.line("Ctrl+C ends the reads with their summary");
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    // rounds() is unsigned 64-bit, so the count is cast before comparing.
    while (!control.cancelled() &&
           (!options.count || poll.rounds() < static_cast<std::uint64_t>(*options.count))) {
        // The same slice-wise wait as in the read grid's polling: it sees a stop within
        // Probe_Slice, and the added millisecond keeps a remainder below 1 ms from becoming a
        // zero-length sleep.
        while (!control.cancelled() && Clock::now() < next)
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
                Probe_Slice, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()) +
                                 std::chrono::milliseconds{1}));
        if (control.cancelled())
            break;
        // options.every always has a value here. A round that overruns makes the next start at
        // once; the rounds never catch up in a burst.
        next = std::max(Clock::now(), next + *options.every);
        poll.round([&](const ModbusReadRule& rule) { return read_rule_once(rule, timeout, control); },
                   [&] { return control.cancelled(); });
        o.line("round " + std::to_string(poll.rounds()) + " at " +
               iso8601_local(std::chrono::system_clock::now()) + ":");
        for (const RulePoll& p : poll.rules())
            for (const std::string& line : poll_lines(p))
                o.line(line);
    }
    // The time runs from the first round's start to the end, sleeps included.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    char seconds[32];
    // 12345 ms prints as "12.3 s".
    std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(took.count()) / 1000.0);
    o.line("read " + std::to_string(poll.rounds()) + (poll.rounds() == 1 ? " round in " : " rounds in ") +
           seconds);
    if (o.doc) {
        (*o.doc)["every_ms"] = options.every->count();
        (*o.doc)["rounds"] = poll.rounds();
    }
    for (const RulePoll& p : poll.rules()) {
        // A rule that cannot be read has no reads to sum up; with --json it is listed as not tried
        // and becomes a finding.
        if (!p.rule.rule) {
            if (o.doc) {
                (*o.doc)["rules"].push_back(
                    {{"row", p.rule.row}, {"tried", false}, {"ok", false}, {"text", p.rule.why_not}});
                o.failure(p.rule.why_not, p.rule.row);
            }
            continue;
        }
        // For example "  rule 3: 1 error in 10 reads", followed by the mean and worst response
        // times when mean() has a value.
        std::string line = "  rule " + std::to_string(p.rule.row) + ": " + std::to_string(p.errors) +
                           (p.errors == 1 ? " error in " : " errors in ") + std::to_string(p.reads) +
                           (p.reads == 1 ? " read" : " reads");
        const std::optional<std::chrono::microseconds> mean = p.mean();
        if (mean)
            line += "; response mean " + response_text(*mean) + ", worst " + response_text(p.worst);
        o.line(line);
        if (o.doc) {
            // A rule is ok only if it was read at least once with no error; substr(2) drops the
            // two-space indent from the text.
            Json tried = tried_rule_json(*p.rule.rule, p.errors == 0 && p.reads > 0, line.substr(2));
            tried["reads"] = p.reads;
            tried["errors"] = p.errors;
            tried["mean_us"] = mean ? Json(mean->count()) : Json(nullptr);
            // worst_us is null whenever mean_us is, so both appear or neither does.
            tried["worst_us"] = mean ? Json(p.worst.count()) : Json(nullptr);
            (*o.doc)["rules"].push_back(std::move(tried));
            if (p.errors > 0)
                o.failure(line.substr(2), p.rule.row);
        }
    }
    // A stop before the first round ends leaves no rounds, and that fails too.
    return o.done(poll.all_read() && poll.rounds() > 0 ? Exit_Ok : Exit_Failed);
}

int try_modbus(TryOutput& o, const fs::path& project, const ModbusOptions& options) {
    const int only_rule = options.rule;
    const Result<AccessGrids> access = load_access_grids(project);
    if (!access)
        return o.error(access.error().message);
    // --rule is already limited to 1 to 512; this also refuses a number past the table's rules, as
    // a usage error.
    if (only_rule > access->read.rule_count())
        return o.error("the read table has no rule " + std::to_string(only_rule) + " (it has " +
                           std::to_string(access->read.rule_count()) + ")",
                       Exit_Usage);
    // The time-out comes from the saved ParGen, adjusted; configured.note says how when it was
    // changed.
    const AdjustedValue configured = read_modbus_timeout(project / ParGen_File);
    const std::chrono::milliseconds timeout{configured.used};
    const std::vector<RuleToTry> rules = read_rules_to_try(access->read, TextTable(), only_rule);
    if (options.every)
        o.line("Modbus read rules, read every " + poll_interval_text(*options.every) +
               ", one request at a time with the time-out of " + std::to_string(timeout.count()) +
               " ms; write rules are never tried");
    else
        o.line("Modbus read rules, one read each with the time-out of " + std::to_string(timeout.count()) +
               " ms; write rules are never tried");
    if (!configured.note.empty())
        o.line("note: " + configured.note);
    // The rules array is created before any rule is read, so both the single-read path and
    // poll_modbus append to it.
    if (o.doc) {
        (*o.doc)["timeout_ms"] = timeout.count();
        (*o.doc)["notes"] = configured.note.empty() ? Json::array() : Json::array({configured.note});
        (*o.doc)["rules"] = Json::array();
    }
    if (rules.empty()) {
        o.line("no enabled read rule to try");
        if (o.doc)
            (*o.doc)["findings"].push_back(json_finding({.document = ModbusTCPM_SetAccess_File,
                                                         .severity = Severity::Failure,
                                                         .message = "no enabled read rule to try"}));
        return o.done(Exit_Failed);
    }
    // With --every the rounds replace the single reads.
    if (options.every)
        return poll_modbus(o, rules, timeout, options);
    bool all_read = true;
    // A rule that cannot be read makes the run fail even if every other read succeeds.
    for (const RuleToTry& r : rules) {
        if (!r.rule) {
            o.line(r.why_not);
            if (o.doc) {
                (*o.doc)["rules"].push_back(
                    {{"row", r.row}, {"tried", false}, {"ok", false}, {"text", r.why_not}});
                o.failure(r.why_not, r.row);
            }
            all_read = false;
            continue;
        }
        // Single reads take no stop control, so each runs until answered or timed out.
        const ModbusReadResult result = read_rule_once(*r.rule, timeout);
        const std::string text = result_line(*r.rule, result);
        o.line(text);
        if (o.doc) {
            Json tried = tried_rule_json(*r.rule, result.ok, text);
            tried["values"] = result.values;
            tried["failure"] = result.ok ? Json(nullptr) : Json(result.failure);
            (*o.doc)["rules"].push_back(std::move(tried));
            if (!result.ok)
                o.failure(text, r.rule->row);
        }
        all_read = all_read && result.ok;
    }
    return o.done(all_read ? Exit_Ok : Exit_Failed);
}

// 'try modbus PROJECT_DIR [--rule N] [--every SECONDS [--count K]]', options in any order.
std::optional<std::string> modbus_options(const std::vector<std::string>& args, std::string& folder,
                                          ModbusOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option whose value is missing or empty has no value. It then falls through to the
        // folder test, which refuses words starting with "--", and so to the error.
        const bool has_value = i + 1 < args.size() && !args[i + 1].empty();
        // The rule == 0 test also refuses a second --rule, since a set rule is at least 1; --every
        // and --count refuse repeats the same way.
        if (a == "--rule" && options.rule == 0 && has_value) {
            const std::optional<std::int32_t> n = parse_int32(args[++i]);
            if (!n || *n < 1 || *n > 512)
                return "--rule takes a rule number from 1 to 512";
            options.rule = *n;
        } else if (a == "--every" && !options.every && has_value) {
            options.every = poll_interval(args[++i]);
            if (!options.every)
                return "--every takes seconds from 0.1 to 3600";
        } else if (a == "--count" && !options.count && has_value) {
            const std::optional<std::int32_t> n = parse_int32(args[++i]);
            if (!n || *n < 1 || *n > Max_Poll_Count)
                return "--count takes a number of rounds from 1 to " + std::to_string(Max_Poll_Count);
            options.count = *n;
        } else if (folder.empty() && !a.empty() && !a.starts_with("--"))
            folder = a;
        else
            return "expected the project folder and at most --rule, --every and --count";
    }
    if (folder.empty())
        return "expected the project folder";
    // Checked after the loop, so --count may come before --every.
    if (options.count && !options.every)
        return "--count goes with --every";
    return std::nullopt;
}

} // namespace

int cmd_try(const ToolCall& call) {
    // A copy, so that take_flag can remove --json wherever it stands.
    std::vector<std::string> words = call.args;
    const bool json = take_flag(words, "--json");
    if (words.empty() || (words.front() != "mqtt" && words.front() != "modbus"))
        return usage(call, "say what to try: mqtt or modbus");
    const bool mqtt = words.front() == "mqtt";
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    std::string folder;
    std::optional<int> listen;
    ModbusOptions modbus;
    if (mqtt) {
        // mqtt takes the folder and at most one --listen with its value, in either order as
        // folder_and_option allows.
        const std::optional<FolderAndOption> args = folder_and_option(rest, "--listen");
        if (!args)
            return usage(call, "expected the project folder and at most one option");
        if (args->value) {
            const std::optional<std::int32_t> n = parse_int32(*args->value);
            if (!n || *n < 1 || *n > Max_Listen_Seconds)
                return usage(call, "--listen takes seconds from 1 to " + std::to_string(Max_Listen_Seconds));
            listen = *n;
        }
        folder = args->folder;
    } else if (const std::optional<std::string> wrong = modbus_options(rest, folder, modbus))
        return usage(call, *wrong);
    // Built only after parsing, so usage errors never produce a JSON document.
    TryOutput o{call, mqtt ? "try mqtt" : "try modbus", std::nullopt};
    if (json) {
        o.doc = json_document(o.command);
        (*o.doc)["project"] = folder;
        (*o.doc)["findings"] = Json::array();
    }
    std::error_code ec;
    // With the error_code overload, an error while checking counts as no folder rather than
    // throwing.
    if (!fs::is_directory(folder, ec)) {
        call.err << "kt40551 try: the project folder \"" << folder << "\" does not exist\n";
        return json ? json_error(*o.doc, "the project folder \"" + folder + "\" does not exist", Exit_Failed,
                                 call.out)
                    : Exit_Failed;
    }
    return mqtt ? try_mqtt(o, folder, listen) : try_modbus(o, folder, modbus);
}

} // namespace kt
