#include "project/try_command.h"

#include "common/files.h"
#include "common/text.h"
#include "net/modbus_probe.h"
#include "net/mqtt_client.h"
#include "params/pargen_document.h"
#include "params/pargen_net.h"
#include "project/access_probe.h"
#include "shell/json_output.h"
#include "shell/project_layout.h"
#include "shell/text_table.h"
#include "tables/table_check.h"
#include "tables/table_columns.h"
#include "tables/table_documents.h"

#include <algorithm>
#include <ostream>
#include <system_error>

// `kt40551 try`: the project's saved settings tried against the real broker and devices, from
// this PC, only when asked. Nothing is published and no write rule is executed.
namespace kt {

namespace fs = std::filesystem;

namespace {

constexpr const char* Usage = "usage: kt40551 try mqtt PROJECT_DIR [--listen SECONDS]\n"
                              "       kt40551 try modbus PROJECT_DIR [--rule N]\n";

/// The longest listening that --listen accepts: an hour.
constexpr int Max_Listen_Seconds = 3600;

int usage(const ToolCall& call, const std::string& why) {
    call.err << "kt40551 try: " << why << "\n" << Usage;
    return Exit_Usage;
}

std::string tls_words(const TlsFiles& tls) {
    if (!tls.enabled)
        return "without TLS";
    std::string words = "with TLS";
    words += tls.server_auth ? ", server authentication" : ", no server authentication";
    if (tls.client_auth)
        words += ", client certificate";
    return words;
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
    return "settings";
}

// What a try prints: lines for a reader, or with --json the document it fills and prints at
// the end.
struct TryOutput {
    const ToolCall& call;
    const char* command; ///< "try mqtt" or "try modbus"
    std::optional<Json> doc;

    /// A line for the reader; nothing with --json.
    void line(const std::string& text) const {
        if (!doc)
            call.out << text << "\n" << std::flush;
    }
    /// A failure before anything was tried.
    int error(const std::string& message, int code = Exit_Failed) {
        call.err << "kt40551 " << command << ": " << message << "\n";
        return doc ? json_error(*doc, message, code, call.out) : code;
    }
    /// A step that did not succeed, as a line "failed: ..." or a finding.
    void failure(const std::string& message, std::optional<int> row = std::nullopt) {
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
    const Result<ParGenValues> values = load_pargen(project / ParGen_File);
    if (!values)
        return o.error(values.error().message);
    std::vector<std::string> topics;
    if (listen_seconds) {
        Result<std::vector<std::string>> found = subscribe_topics(project);
        if (!found)
            return o.error(found.error().message);
        topics = std::move(*found);
    }
    const MqttSettings settings = mqtt_settings(*values, project);
    MqttClient client(settings);
    o.line("MQTT broker " + settings.host + " port " + std::to_string(settings.port) + ", " +
           tls_words(settings.tls) + ", client identifier \"" + client.clientId() + "\"" +
           (settings.user.empty() ? std::string() : ", user name \"" + settings.user + "\""));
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
    const MqttProbeResult result = client.connect();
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
    if (topics.empty()) {
        o.failure("the subscribe table has no topic to listen to");
        return o.done(Exit_Failed);
    }
    client.onMessage([&o](const std::string& topic, std::string_view payload) {
        if (o.doc)
            (*o.doc)["messages"].push_back({{"topic", printable(topic)}, {"payload", printable(payload)}});
        o.line(printable(topic) + ": " + printable(payload));
    });
    std::size_t granted = 0;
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
    if (granted > 0 && client.connected()) {
        o.line("listening " + std::to_string(*listen_seconds) + " s to " + topics_text(granted) + "...");
        client.receive(std::chrono::steady_clock::now() + std::chrono::seconds{*listen_seconds});
    }
    if (client.loss()) {
        o.failure(client.loss()->text);
        return o.done(Exit_Failed);
    }
    if (granted == 0) {
        o.failure("none of the subscribe table's topics was subscribed");
        return o.done(Exit_Failed);
    }
    client.disconnect();
    if (granted < topics.size()) {
        o.line("listened " + std::to_string(*listen_seconds) + " s to " + std::to_string(granted) + " of " +
               topics_text(topics.size()) + "; " + std::to_string(topics.size() - granted) +
               " not subscribed (above)");
        return o.done(Exit_Failed);
    }
    o.line("listened " + std::to_string(*listen_seconds) + " s to " + topics_text(granted));
    return o.done(Exit_Ok);
}

int try_modbus(TryOutput& o, const fs::path& project, int only_rule) {
    const Result<AccessGrids> access = load_access_grids(project);
    if (!access)
        return o.error(access.error().message);
    if (only_rule > access->read.rule_count())
        return o.error("the read table has no rule " + std::to_string(only_rule) + " (it has " +
                           std::to_string(access->read.rule_count()) + ")",
                       Exit_Usage);
    const AdjustedValue configured = read_modbus_timeout(project / ParGen_File);
    const std::chrono::milliseconds timeout{configured.used};
    const std::vector<RuleToTry> rules = read_rules_to_try(access->read, TextTable(), only_rule);
    o.line("Modbus read rules, one read each with the time-out of " + std::to_string(timeout.count()) +
           " ms; write rules are never tried");
    if (!configured.note.empty())
        o.line("note: " + configured.note);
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
    bool all_read = true;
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
        const ModbusReadResult result = read_rule_once(*r.rule, timeout);
        const std::string text = result_line(*r.rule, result);
        o.line(text);
        if (o.doc) {
            const ModbusReadRule& rule = *r.rule;
            (*o.doc)["rules"].push_back({{"row", rule.row},
                                         {"tried", true},
                                         {"ok", result.ok},
                                         {"device", rule.ip_address},
                                         {"port", rule.port},
                                         {"slave_id", rule.slave_id},
                                         {"data", data_name(rule.data)},
                                         {"address", rule.address},
                                         {"points", rule.points},
                                         {"mnemonic", rule.mnemonic},
                                         {"values", result.values},
                                         {"failure", result.ok ? Json(nullptr) : Json(result.failure)},
                                         {"text", text}});
            if (!result.ok)
                o.failure(text, rule.row);
        }
        all_read = all_read && result.ok;
    }
    return o.done(all_read ? Exit_Ok : Exit_Failed);
}

} // namespace

int cmd_try(const ToolCall& call) {
    std::vector<std::string> words = call.args;
    const bool json = take_flag(words, "--json");
    if (words.empty() || (words.front() != "mqtt" && words.front() != "modbus"))
        return usage(call, "say what to try: mqtt or modbus");
    const bool mqtt = words.front() == "mqtt";
    const std::optional<FolderAndOption> args =
        folder_and_option({words.begin() + 1, words.end()}, mqtt ? "--listen" : "--rule");
    if (!args)
        return usage(call, "expected the project folder and at most one option");
    std::optional<int> number;
    if (args->value) {
        const std::optional<std::int32_t> n = parse_int32(*args->value);
        const int max = mqtt ? Max_Listen_Seconds : 512;
        if (!n || *n < 1 || *n > max)
            return usage(call, std::string(mqtt ? "--listen takes seconds" : "--rule takes a rule number") +
                                   " from 1 to " + std::to_string(max));
        number = *n;
    }
    TryOutput o{call, mqtt ? "try mqtt" : "try modbus", std::nullopt};
    if (json) {
        o.doc = json_document(o.command);
        (*o.doc)["project"] = args->folder;
        (*o.doc)["findings"] = Json::array();
    }
    std::error_code ec;
    if (!fs::is_directory(args->folder, ec)) {
        call.err << "kt40551 try: the project folder \"" << args->folder << "\" does not exist\n";
        return json ? json_error(*o.doc, "the project folder \"" + args->folder + "\" does not exist",
                                 Exit_Failed, call.out)
                    : Exit_Failed;
    }
    return mqtt ? try_mqtt(o, args->folder, number) : try_modbus(o, args->folder, number.value_or(0));
}

} // namespace kt
