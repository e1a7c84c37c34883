#include "project/try_command.h"

#include "common/files.h"
#include "common/text.h"
#include "net/modbus_probe.h"
#include "net/mqtt_client.h"
#include "params/pargen_document.h"
#include "params/pargen_net.h"
#include "project/access_probe.h"
#include "shell/project_layout.h"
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

int try_modbus(const ToolCall& call, const fs::path& project, int only_rule) {
    const Result<AccessDocument> access = load_access_document(project / ModbusTCPM_SetAccess_File);
    if (!access) {
        call.err << "kt40551 try modbus: " << access.error().message << "\n";
        return Exit_Failed;
    }
    if (only_rule > 0 && static_cast<std::size_t>(only_rule) > access->read.size()) {
        call.err << "kt40551 try modbus: the read table has no rule " << only_rule << " (it has "
                 << access->read.size() << ")\n";
        return Exit_Usage;
    }
    const AdjustedValue configured = read_modbus_timeout(project / ParGen_File);
    const std::chrono::milliseconds timeout{configured.used};
    const std::vector<RuleToTry> rules = read_rules_to_try(access->read, only_rule);
    call.out << "Modbus read rules, one read each with the time-out of " << timeout.count()
             << " ms; write rules are never tried\n";
    if (!configured.note.empty())
        call.out << "note: " << configured.note << "\n";
    if (rules.empty()) {
        call.out << "no enabled read rule to try\n";
        return Exit_Failed;
    }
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

} // namespace

int cmd_try(const ToolCall& call) {
    if (call.args.empty() || (call.args.front() != "mqtt" && call.args.front() != "modbus"))
        return usage(call, "say what to try: mqtt or modbus");
    const bool mqtt = call.args.front() == "mqtt";
    const std::optional<FolderAndOption> args =
        folder_and_option({call.args.begin() + 1, call.args.end()}, mqtt ? "--listen" : "--rule");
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
    std::error_code ec;
    if (!fs::is_directory(args->folder, ec)) {
        call.err << "kt40551 try: the project folder \"" << args->folder << "\" does not exist\n";
        return Exit_Failed;
    }
    return mqtt ? try_mqtt(call, args->folder, number) : try_modbus(call, args->folder, number.value_or(0));
}

} // namespace kt
