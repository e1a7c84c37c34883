#include "watch/watch_plan.h"

#include "common/files.h"
#include "common/text.h"
#include "data_map/data_map.h"
#include "image/image_types.h"
#include "image/readers.h"
#include "params/pargen_document.h"
#include "params/pargen_net.h"
#include "project/access_probe.h"
#include "shell/project_layout.h"
#include "tables/table_documents.h"
#include "tables/table_validation.h"
#include "tables/template_span.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

/// Publish options of the image: on change, on command, on timer.
constexpr std::uint32_t On_Change = 1, On_Command = 2, On_Timer = 4;

const std::string& cell(const Row& row, int column) {
    static const std::string empty;
    return static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : empty;
}

// How often the gateway publishes a topic in an asynchronous mode, from its triggers: its timer
// when it has one, never by itself when it is sent only on a change or a command, and otherwise
// the asynchronous send time.
void asynchronous_interval(const TMQTT_Publish_Data& p, std::int64_t send_time_s, WatchRow& row) {
    if ((p.Options & On_Timer) && p.Timer > 0) {
        row.expected = milliseconds{p.Timer};
        row.expected_basis = "its timer (OnTimer, Time " + std::to_string(p.Timer) + " ms)";
    } else if (p.Options & (On_Change | On_Command)) {
        const bool change = p.Options & On_Change, command = p.Options & On_Command;
        row.expected_basis = std::string("sent only on ") + (change && command ? "a change or a command"
                                                             : change          ? "a change"
                                                                               : "a command");
    } else if (send_time_s > 0) {
        row.expected = milliseconds{send_time_s * 1000};
        row.expected_basis = "the asynchronous send time (" + std::to_string(send_time_s) + " s)";
    } else
        row.expected_basis = "no trigger and no asynchronous send time";
}

// In working mode 0 each enabled read rule feeds the topic it links to at its poll time; a topic
// fed by several arrives at least as often as the fastest of them.
void synchronous_interval(const DataMap& map, std::span<const Row> read_rows, WatchRow& row) {
    std::vector<int> rules;
    std::optional<milliseconds> fastest;
    for (const TopicLink& link : map.links) {
        if (link.publish_row != row.row)
            continue;
        rules.push_back(link.read_row);
        const int poll =
            int_or(trim(cell(read_rows[static_cast<std::size_t>(link.read_row - 1)], ReadCol::PollTime)), -1);
        if (poll > 0 && (!fastest || milliseconds{poll} < *fastest))
            fastest = milliseconds{poll};
    }
    if (rules.empty()) {
        row.sent = false;
        row.expected_basis = "no enabled read rule feeds it";
        return;
    }
    std::string names = rules.size() == 1 ? "read rule " : "read rules ";
    for (std::size_t i = 0; i < rules.size(); ++i)
        names += (i == 0 ? "" : i + 1 == rules.size() ? " and " : ", ") + std::to_string(rules[i]);
    row.expected = fastest;
    row.expected_basis =
        fastest ? (rules.size() == 1 ? "the poll time of " : "the shortest poll time of ") + names
                : "the poll time of " + names + " is not a number";
}

// Why the gateway cannot publish on a topic, or nothing.
std::string unpublishable(const std::string& topic) {
    if (trim(topic).empty())
        return "its topic is empty";
    if (topic.find_first_of("+#") != std::string::npos)
        return "its topic holds \"+\" or \"#\", which stand only in filters: no one can publish on it";
    return {};
}

std::optional<ModbusData> write_data(std::string_view type) {
    const std::string t = upper_ascii(trim(type));
    if (t == "COIL STATUS")
        return ModbusData::CoilStatus;
    if (t == "HOLDING REGISTER")
        return ModbusData::HoldingRegister;
    return std::nullopt;
}

// The points of a write rule that a subscribe topic reaches, as a read of the same points: coils
// with function 1, holding registers with function 3.
WriteTarget write_target(const MapReach& reach, const Row& row) {
    WriteTarget t;
    t.write_row = reach.owner.row;
    t.mnemonic = cell(row, WriteCol::Mnemonic);
    t.poll_ms = int_or(trim(cell(row, WriteCol::PollTime)), 0);
    const std::string name = "write rule " + std::to_string(t.write_row) +
                             (t.mnemonic.empty() ? std::string() : " \"" + t.mnemonic + "\"");
    ModbusReadRule read;
    read.row = t.write_row;
    read.mnemonic = t.mnemonic;
    read.ip_address = cell(row, WriteCol::IP_Address);
    read.port = int_or(trim(cell(row, WriteCol::Port)), -1);
    read.slave_id = int_or(trim(cell(row, WriteCol::Slave_ID)), -1);
    const std::optional<ModbusData> data = write_data(cell(row, WriteCol::Type));
    const int address = int_or(trim(cell(row, WriteCol::Address)), -1);
    auto refuse = [&](const std::string& why) {
        t.text = name;
        t.why_not_read = "its target cannot be read back: " + why;
        return t;
    };
    if (Check_IP_Address(read.ip_address))
        return refuse("the slave IP address \"" + read.ip_address + "\" is not an address");
    if (read.port < 1 || read.port > 65535)
        return refuse("the port \"" + cell(row, WriteCol::Port) + "\" is not a port from 1 to 65535");
    if (read.slave_id < 0 || read.slave_id > 255)
        return refuse("the slave ID \"" + cell(row, WriteCol::Slave_ID) + "\" is not a slave ID");
    if (!data)
        return refuse("the type \"" + cell(row, WriteCol::Type) + "\" is not a type of write rule");
    if (address < 0 || address > 65535)
        return refuse("the address \"" + cell(row, WriteCol::Address) + "\" is not from 0 to 65535");
    read.data = *data;
    // Offsets of the reached points within the rule: bits for coils, two bytes a register.
    std::int64_t first = 0, last = 0;
    if (*data == ModbusData::CoilStatus) {
        first = reach.shared.first_bit - reach.range.first_bit;
        last = reach.shared.last_bit - reach.range.first_bit;
    } else {
        first = (reach.shared.first_byte() - reach.range.first_byte()) / 2;
        last = (reach.shared.last_byte() - reach.range.first_byte()) / 2;
    }
    read.address = address + static_cast<int>(first);
    read.points = static_cast<int>(last - first + 1);
    if (read.address + read.points - 1 > 65535)
        return refuse("the points it reaches lie beyond address 65535");
    t.text = name + " (" + read.ip_address + ":" + std::to_string(read.port) + ", slave " +
             std::to_string(read.slave_id) + ", " + data_name(read.data) + " " +
             std::to_string(read.address) + ", " + std::to_string(read.points) +
             (read.points == 1 ? " point)" : " points)");
    t.read = std::move(read);
    return t;
}

Result<std::string> read_if_present(const fs::path& path, std::size_t max_bytes) {
    std::error_code ec;
    if (!fs::exists(path, ec))
        return std::string();
    return read_file(path, max_bytes);
}

} // namespace

std::string interval_text(milliseconds interval) {
    const long long ms = interval.count();
    if (ms < 1000)
        return std::to_string(ms) + " ms";
    if (ms % 60000 == 0 && ms >= 120000)
        return std::to_string(ms / 60000) + " min";
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + " s";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
    return text;
}

Result<WatchPlan> load_watch_plan(const fs::path& project) {
    WatchPlan plan;
    plan.project = project;
    const Result<ParGenValues> values = load_pargen(project / ParGen_File);
    if (!values)
        return values.error();
    plan.settings = mqtt_settings(*values, project);
    plan.mode = read_working_mode(project / ParGen_File);
    // As the compile reads it: a whole number, 10 when it is not one.
    const std::int64_t send_time_s = int_or((*values)["MQTT_ASync_Send_Time"].text, 10);

    // The topics exactly as the compile hands them to the gateway.
    const Result<std::string> topic_bytes =
        read_if_present(project / MQTT_Set_Topic_File, MQTT_Set_Topic_Max_Bytes);
    if (!topic_bytes)
        return topic_bytes.error();
    TMQTT conf;
    conf.Mode = static_cast<std::uint32_t>(plan.mode == 1 ? 2 : plan.mode);
    if (!topic_bytes->empty())
        if (Status read = Read_MQTT_Set_Topic(*topic_bytes, conf); !read)
            return Error{"the compile refuses the topic document, so the gateway cannot have it: " +
                         read.error().message};
    Result<TopicDocument> topics = load_topic_document(project / MQTT_Set_Topic_File);
    if (!topics)
        return topics.error();
    Result<AccessDocument> access = load_access_document(project / ModbusTCPM_SetAccess_File);
    if (!access)
        return access.error();
    for (std::size_t i = 0; i < access->read.size() && i < access->read_links.size(); ++i)
        access->read[i][ReadCol::Topic] = std::to_string(access->read_links[i]);
    const DataMap map =
        make_data_map({plan.mode, topics->publish, topics->subscribe, access->read, access->write});

    for (std::size_t i = 0; i < conf.Publish_Data.size(); ++i) {
        const TMQTT_Publish_Data& p = conf.Publish_Data[i];
        WatchRow row;
        row.row = static_cast<int>(i) + 1;
        row.mnemonic = p.Description;
        row.topic = p.Publish_Topic.CString;
        row.pattern = topic_pattern(row.topic);
        row.not_watched = unpublishable(row.topic);
        if (row.not_watched.empty())
            row.filter = topic_filter(row.pattern);
        row.payload = keyword_text(p.Output_Template);
        row.qos = p.QoS;
        row.retained = p.Retained != 0;
        if (plan.mode == 0)
            synchronous_interval(map, access->read, row);
        else
            asynchronous_interval(p, send_time_s, row);
        plan.rows.push_back(std::move(row));
    }

    // Each filter once, the rows' first; then the first level of every topic, so that what
    // arrives there and no row expects is seen. A first level that is a wildcard would bring
    // the whole broker and is left out.
    auto add_filter = [&](const std::string& f) {
        if (std::find(plan.filters.begin(), plan.filters.end(), f) == plan.filters.end())
            plan.filters.push_back(f);
    };
    for (const WatchRow& row : plan.rows)
        if (!row.filter.empty())
            add_filter(row.filter);
    plan.row_filters = plan.filters.size();
    for (const WatchRow& row : plan.rows) {
        const std::string first = row.filter.substr(0, row.filter.find('/'));
        if (!row.filter.empty() && first != "+")
            add_filter(first + "/#");
    }

    for (std::size_t i = 0; i < topics->subscribe.size(); ++i) {
        const Row& r = topics->subscribe[i];
        SubscribeRow row;
        row.row = static_cast<int>(i) + 1;
        row.mnemonic = cell(r, SubCol::Mnemonic);
        if (i < conf.Topic_Filters.size()) {
            row.topic = conf.Topic_Filters[i].CString;
            row.qos = conf.Topic_Filter_QoS[i];
            const TMQTT_Subscribe_Data& data = conf.Subscribe_Data[i];
            row.payload_template = data.Input_Template;
            // The gateway takes the value by its data type in the asynchronous mode only.
            if (plan.mode != 0)
                row.carrier = {true, data.Type_SubData, static_cast<std::int32_t>(data.Length),
                               Scan_Template_Span(data.Input_Template).has_value()};
        } else {
            // Working mode 0: the gateway subscribes only the first row.
            row.topic = Strip_CR_LF(cell(r, SubCol::Topic), false);
            row.qos = int_or(trim(cell(r, SubCol::QoS)), 0);
            row.payload_template = cell(r, SubCol::Template);
            row.subscribed = false;
        }
        if (plan.mode == 0)
            row.no_target = "in working mode 0 no write rule takes its data from a subscribe topic";
        for (const MapReach& reach : rows_reached(map, {TableId::Subscribe, row.row}))
            if (reach.owner.table == TableId::ModbusWrite)
                row.targets.push_back(
                    write_target(reach, access->write[static_cast<std::size_t>(reach.owner.row - 1)]));
        if (row.targets.empty() && row.no_target.empty())
            row.no_target = "the data map ties no enabled write rule to it";
        if (row.subscribed && !trim(row.topic).empty())
            row.filter = topic_filter(topic_pattern(row.topic));
        plan.subscribe.push_back(std::move(row));
    }
    // What is sent to the gateway is seen too: a subscribe filter under none of the first levels
    // above is subscribed on its own.
    plan.level_filters = plan.filters.size();
    for (const SubscribeRow& row : plan.subscribe) {
        if (row.filter.empty())
            continue;
        const std::string first = row.filter.substr(0, row.filter.find('/'));
        const bool covered =
            std::find(plan.filters.begin() + static_cast<std::ptrdiff_t>(plan.row_filters),
                      plan.filters.begin() + static_cast<std::ptrdiff_t>(plan.level_filters),
                      first + "/#") != plan.filters.begin() + static_cast<std::ptrdiff_t>(plan.level_filters);
        if (!covered && first != "+" && first != "#")
            add_filter(row.filter);
    }

    const AdjustedValue timeout = read_modbus_timeout(project / ParGen_File);
    plan.modbus_timeout = milliseconds{timeout.used};
    plan.modbus_timeout_note = timeout.note;
    return plan;
}

} // namespace kt
