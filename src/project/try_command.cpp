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
#include "shell/project_layout.h"
#include "shell/stop_on_signals.h"
#include "shell/text_table.h"
#include "tables/table_check.h"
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
    "usage: kt40551 try mqtt PROJECT_DIR [--listen SECONDS]\n"
    "       kt40551 try modbus PROJECT_DIR [--rule N] [--every SECONDS] [--count K]\n";

/// The most rounds --count takes.
constexpr int Max_Poll_Count = 1000000;

/// The longest listening that --listen accepts: an hour.
constexpr int Max_Listen_Seconds = 3600;

int usage(const ToolCall& call, const std::string& why) {
    call.err << "kt40551 try: " << why << "\n" << Usage;
    return Exit_Usage;
}

// The subscribe table's topics, each once; a missing document is named, since listening was asked.
Result<std::vector<std::string>> subscribe_topics(const fs::path& project) {
    const fs::path file = project / MQTT_Set_Topic_File;
    std::error_code ec;
    if (!fs::exists(file, ec))
        return Error{"there is no " + std::string(MQTT_Set_Topic_File) + " in " + project.string() +
                     ", so there is no subscribe topic to listen to"};
    std::vector<std::string> topics;
    const Result<TopicDocument> doc = load_topic_document(file);
    if (!doc)
        return doc.error();
    for (const Row& row : doc->subscribe) {
        const std::string topic(trim(row.at(SubCol::Topic)));
        if (!topic.empty() && std::find(topics.begin(), topics.end(), topic) == topics.end())
            topics.push_back(topic);
    }
    return topics;
}

std::string topics_text(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " topic" : " topics");
}

// Connects, and with --listen subscribes to the subscribe table's topics and prints what arrives,
// each line as it comes. Exit 0 only when connected and, with --listen, every topic subscribed
// and the connection kept for the whole time.
int try_mqtt(const ToolCall& call, const fs::path& project, std::optional<int> listen_seconds) {
    const Result<ParGenValues> values = load_pargen(project / ParGen_File);
    if (!values) {
        call.err << "kt40551 try mqtt: " << values.error().message << "\n";
        return Exit_Failed;
    }
    std::vector<std::string> topics;
    if (listen_seconds) {
        Result<std::vector<std::string>> found = subscribe_topics(project);
        if (!found) {
            call.err << "kt40551 try mqtt: " << found.error().message << "\n";
            return Exit_Failed;
        }
        topics = std::move(*found);
    }
    const MqttSettings settings = mqtt_settings(*values, project);
    MqttClient client(settings);
    call.out << broker_line(settings, client.clientId()) << "\n";
    for (const std::string& note : test_notes(settings))
        call.out << "note: " << note << "\n";
    const MqttProbeResult result = client.connect();
    if (result.outcome != MqttOutcome::Connected) {
        call.out << "failed: " << result.text << "\n";
        return Exit_Failed;
    }
    call.out << result.text << "\n" << std::flush;
    if (!listen_seconds)
        return Exit_Ok;
    if (topics.empty()) {
        call.out << "failed: the subscribe table has no topic to listen to\n";
        return Exit_Failed;
    }
    client.onMessage([&](const MqttMessage& message) {
        call.out << printable(message.topic) << ": " << printable(message.payload) << "\n" << std::flush;
    });
    std::size_t granted = 0;
    for (const MqttSubscription& sub : client.subscribe(topics)) {
        if (sub.granted)
            ++granted;
        else
            call.out << "not subscribed to \"" << printable(sub.filter) << "\": " << sub.refusal << "\n";
    }
    if (granted > 0 && client.connected()) {
        call.out << "listening " << *listen_seconds << " s to " << topics_text(granted) << "...\n"
                 << std::flush;
        client.receive(std::chrono::steady_clock::now() + std::chrono::seconds{*listen_seconds});
    }
    if (client.loss()) {
        call.out << "failed: " << client.loss()->text << "\n";
        return Exit_Failed;
    }
    if (granted == 0) {
        call.out << "failed: none of the subscribe table's topics was subscribed\n";
        return Exit_Failed;
    }
    client.disconnect();
    if (granted < topics.size()) {
        call.out << "listened " << *listen_seconds << " s to " << granted << " of "
                 << topics_text(topics.size()) << "; " << topics.size() - granted
                 << " not subscribed (above)\n";
        return Exit_Failed;
    }
    call.out << "listened " << *listen_seconds << " s to " << topics_text(granted) << "\n";
    return Exit_Ok;
}

// The options of 'try modbus'.
struct ModbusOptions {
    int rule = 0; ///< 0: every enabled rule
    std::optional<std::chrono::milliseconds> every;
    std::optional<int> count;
};

// The rules read again and again, a round every `every` (the next one at once when a round takes
// longer), until `count` rounds, Ctrl+C or SIGTERM; each round prints every rule with its times,
// errors and values, and the end a line a rule. Exit 0 when every read was answered.
int poll_modbus(const ToolCall& call, const std::vector<RuleToTry>& rules, std::chrono::milliseconds timeout,
                const ModbusOptions& options) {
    using Clock = std::chrono::steady_clock;
    ModbusPoll poll(rules);
    const StopOnSignals stop;
    const ProbeControl control = stop.control();
    if (!options.count)
        call.out << "Ctrl+C ends the reads with their summary\n";
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    while (!control.cancelled() &&
           (!options.count || poll.rounds() < static_cast<std::uint64_t>(*options.count))) {
        while (!control.cancelled() && Clock::now() < next)
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
                Probe_Slice, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()) +
                                 std::chrono::milliseconds{1}));
        if (control.cancelled())
            break;
        next = std::max(Clock::now(), next + *options.every);
        poll.round([&](const ModbusReadRule& rule) { return read_rule_once(rule, timeout, control); },
                   [&] { return control.cancelled(); });
        call.out << "round " << poll.rounds() << " at " << iso8601_local(std::chrono::system_clock::now())
                 << ":\n";
        for (const RulePoll& p : poll.rules())
            for (const std::string& line : poll_lines(p))
                call.out << line << "\n";
        call.out << std::flush;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(took.count()) / 1000.0);
    call.out << "read " << poll.rounds() << (poll.rounds() == 1 ? " round in " : " rounds in ") << seconds
             << "\n";
    for (const RulePoll& p : poll.rules()) {
        if (!p.rule.rule)
            continue;
        call.out << "  rule " << p.rule.row << ": " << p.errors
                 << (p.errors == 1 ? " error in " : " errors in ") << p.reads
                 << (p.reads == 1 ? " read" : " reads");
        if (const std::optional<std::chrono::microseconds> mean = p.mean())
            call.out << "; response mean " << response_text(*mean) << ", worst " << response_text(p.worst);
        call.out << "\n";
    }
    return poll.all_read() && poll.rounds() > 0 ? Exit_Ok : Exit_Failed;
}

int try_modbus(const ToolCall& call, const fs::path& project, const ModbusOptions& options) {
    const Result<AccessGrids> access = load_access_grids(project);
    if (!access) {
        call.err << "kt40551 try modbus: " << access.error().message << "\n";
        return Exit_Failed;
    }
    if (options.rule > access->read.rule_count()) {
        call.err << "kt40551 try modbus: the read table has no rule " << options.rule << " (it has "
                 << access->read.rule_count() << ")\n";
        return Exit_Usage;
    }
    const AdjustedValue configured = read_modbus_timeout(project / ParGen_File);
    const std::chrono::milliseconds timeout{configured.used};
    const std::vector<RuleToTry> rules = read_rules_to_try(access->read, TextTable(), options.rule);
    if (options.every)
        call.out << "Modbus read rules, read every " << poll_interval_text(*options.every)
                 << ", one request at a time with the time-out of " << timeout.count()
                 << " ms; write rules are never tried\n";
    else
        call.out << "Modbus read rules, one read each with the time-out of " << timeout.count()
                 << " ms; write rules are never tried\n";
    if (!configured.note.empty())
        call.out << "note: " << configured.note << "\n";
    if (rules.empty()) {
        call.out << "no enabled read rule to try\n";
        return Exit_Failed;
    }
    if (options.every)
        return poll_modbus(call, rules, timeout, options);
    bool all_read = true;
    for (const RuleToTry& r : rules) {
        if (!r.rule) {
            call.out << r.why_not << "\n";
            all_read = false;
            continue;
        }
        const ModbusReadResult result = read_rule_once(*r.rule, timeout);
        call.out << result_line(*r.rule, result) << "\n" << std::flush;
        all_read = all_read && result.ok;
    }
    return all_read ? Exit_Ok : Exit_Failed;
}

// 'try modbus PROJECT_DIR [--rule N] [--every SECONDS [--count K]]', options in any order.
std::optional<std::string> modbus_options(const std::vector<std::string>& args, std::string& folder,
                                          ModbusOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size() && !args[i + 1].empty();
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
    if (options.count && !options.every)
        return "--count goes with --every";
    return std::nullopt;
}

} // namespace

int cmd_try(const ToolCall& call) {
    if (call.args.empty() || (call.args.front() != "mqtt" && call.args.front() != "modbus"))
        return usage(call, "say what to try: mqtt or modbus");
    const std::vector<std::string> rest(call.args.begin() + 1, call.args.end());
    std::string folder;
    std::optional<int> listen;
    ModbusOptions modbus;
    if (call.args.front() == "mqtt") {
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
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        call.err << "kt40551 try: the project folder \"" << folder << "\" does not exist\n";
        return Exit_Failed;
    }
    return call.args.front() == "mqtt" ? try_mqtt(call, folder, listen) : try_modbus(call, folder, modbus);
}

} // namespace kt
