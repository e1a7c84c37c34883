#pragma once

#include "data_map/data_map.h"
#include "registers/register_list.h"
#include "tables/grid.h"

#include <string>
#include <vector>

// A device's register list turned into the rules and topics of a project: neighbouring
// registers of one kind and byte order read by as few read rules as the protocol allows, each
// value published on a topic of its own that reads its bytes of the input array, writable values
// subscribed and written back, every assumption named. Nothing is written here: the add-device
// command and dialog show the plan and append its rows when asked.
namespace kt {

/// The payload a publish topic carries.
enum class TemplateChoice {
    Value,      ///< "$VALUE$"
    JsonObject, ///< {"value":$VALUE$,"unit":"...","time":"$TIME$"}
};

/// What the engineer chose for the device.
struct DeviceChoices {
    std::string ip;
    int port = 502;
    int slave = 1;
    std::string prefix; ///< the topics' first levels; "" for none
    int poll_ms = 1000;
    int gap = 8; ///< the most registers a read rule reads between two values the list names
    TemplateChoice payload = TemplateChoice::Value;
    bool on_change = true;
    int timer_ms = 0;       ///< published also every so many ms; 0 for no timer
    bool read_only = false; ///< writable values get no set topic and no write rule
};

/// The defaults of the choices.
inline constexpr int Default_Gap = 8;
inline constexpr int Default_Poll_Ms = 1000;

/// One new read rule.
struct PlannedRule {
    int row = 0; ///< its row in the read table, from 1
    RegisterKind kind = RegisterKind::Holding;
    int address = 0;
    int points = 1;
    bool swap = false;
    bool swap_word = false;
    int position = -1;       ///< its first byte in the input array; -1 in working mode 0 or when none is free
    std::vector<int> values; ///< the values it reads (indexes into DevicePlan::values)
    int bridged = 0;         ///< registers it reads that the list does not name
};

/// One value of the list and what it becomes.
struct PlannedValue {
    RegisterValue value;
    std::string topic;
    int publish_row = 0;   ///< from 1
    int rule = 0;          ///< index into DevicePlan::rules
    std::string data_type; ///< the topic's DataType ("Float"); empty in working mode 0
    int dimension = 0;     ///< its bytes; 0 in working mode 0
    int position = -1;     ///< its first byte in the input array; -1 in working mode 0
    bool moved_by_swap_word =
        false; ///< a 16-bit value whose register Swap Word moves to its neighbour's place
    // A writable value's way back, when it has one.
    std::string set_topic;
    int subscribe_row = 0;
    int write_row = 0;
    int out_position = -1; ///< its first byte in the output array
};

/// The bytes of one data array the device uses.
struct ArrayUse {
    int size = 0;         ///< bytes that both of its tables can address
    int free_before = 0;  ///< free bytes before the device is added
    int used = 0;         ///< bytes the device's rules and topics take
    int needed_runs = 0;  ///< runs of bytes the device needs
    int largest_run = 0;  ///< the longest of them
    int largest_free = 0; ///< the longest run of free bytes before
};

/// The plan: the rows to append, what they are, and why nothing can be added when it cannot.
struct DevicePlan {
    int mode = 0;
    DeviceChoices choices;
    std::vector<PlannedRule> rules;
    std::vector<PlannedValue> values;
    /// The rows to append to each table, as document values.
    std::vector<Row> publish;
    std::vector<Row> subscribe;
    std::vector<Row> read;
    std::vector<Row> write;
    /// The rows the tables have before (the new rows follow them).
    int publish_before = 0;
    int subscribe_before = 0;
    int read_before = 0;
    int write_before = 0;
    /// Every assumption made, one sentence each; the preview shows them all.
    std::vector<std::string> assumptions;
    /// Why the device cannot be added; nothing may be written while there is one.
    std::vector<std::string> refusals;
    int requests = 0;               ///< read requests of the device in one poll cycle
    int requests_one_per_value = 0; ///< what one read rule per value of the list would need
    ArrayUse input;
    ArrayUse output;
    /// The data map's findings with the device added, and which of them name a new row.
    std::vector<MapFinding> findings;
    std::vector<bool> finding_is_new;

    bool ok() const { return refusals.empty(); }
    int rows_added() const {
        return static_cast<int>(publish.size() + subscribe.size() + read.size() + write.size());
    }
};

/// Plans the device of `list` (which must have been read without problems) for `project`.
DevicePlan plan_device(const RegisterList& list, const DeviceChoices& choices, const ProjectRows& project);

/// A name as one level of a topic: every character that MQTT or the documents do not allow in
/// a level ("/", "+", "#", "$", blanks and control characters) an underscore, runs of them one,
/// none at either end.
std::string topic_level(std::string_view name);

/// The default topic prefix of a list read from `file`: its name without the extension, as a
/// topic level; "device" when nothing of it is left.
std::string default_prefix(const std::string& file);

/// The project's rows with the plan's rows appended, as the documents will hold them.
ProjectRows with_plan(const ProjectRows& project, const DevicePlan& plan);

} // namespace kt
