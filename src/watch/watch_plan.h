#pragma once

#include "common/result.h"
#include "net/modbus_probe.h"
#include "net/mqtt_probe.h"
#include "watch/keyword_match.h"
#include "watch/test_value.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the watch of a running gateway expects from a project: every publish topic as the
// compile hands it to the gateway, the filter the watch subscribes for it, how often it should
// arrive and why; and every subscribe topic with the write rules that the data map says its
// value reaches, for a test value. Read from the project's saved documents.
namespace kt {

/// One publish topic of the project.
struct WatchRow {
    int row = 0; ///< its row in the publish table
    std::string mnemonic;
    std::string topic; ///< as the gateway publishes it (line breaks removed, as the compile does)
    TopicPattern pattern;
    std::string filter;      ///< what the watch subscribes to for it; empty when it cannot be watched
    std::string not_watched; ///< why it cannot be watched (a topic no one can publish on)
    KeywordText payload;     ///< its template as the gateway has it
    int qos = 0;
    bool retained = false;
    /// How often the gateway sends it; nothing when it sends it only on a change or a command.
    std::optional<std::chrono::milliseconds> expected;
    std::string expected_basis; ///< why: "its timer", "the poll time of read rule 3", ...
    /// False in working mode 0 when no enabled read rule feeds it: the gateway never sends it,
    /// so it does not count among the topics that must be live.
    bool sent = true;
};

/// A Modbus write rule that a subscribe topic's value reaches, and how to read its target back.
struct WriteTarget {
    int write_row = 0;
    std::string mnemonic;
    std::optional<ModbusReadRule> read; ///< the points the topic reaches, read with function 1 or 3
    std::string why_not_read;           ///< when they cannot be read back
    int poll_ms = 0;                    ///< the write rule's poll time
    std::string text; ///< "write rule 2 "valve" (127.0.0.1:502, slave 1, Holding Register 11, 2 points)"
};

/// One subscribe topic of the project, as the gateway subscribes it.
struct SubscribeRow {
    int row = 0;
    std::string mnemonic;
    std::string topic; ///< line breaks removed, as the compile does
    int qos = 0;
    std::string payload_template; ///< as the gateway has it (line breaks kept)
    ValueCarrier carrier;         ///< how the gateway takes the value: data type and length
    /// False for the rows after the first in working mode 0, which the gateway does not subscribe.
    bool subscribed = true;
    /// The filter a message sent to the gateway on this row's topic matches (a level with a keyword
    /// stands for any text); empty when the gateway does not subscribe it.
    std::string filter;
    std::vector<WriteTarget> targets; ///< what the data map says its value reaches
    std::string no_target;            ///< why there is none, when there is none
};

/// Everything the watch and the test value take from a project.
struct WatchPlan {
    std::filesystem::path project;
    MqttSettings settings;
    int mode = 0;               ///< the working mode as the table editors read it
    std::vector<WatchRow> rows; ///< every publish topic, in table order
    std::vector<SubscribeRow> subscribe;
    /// Every filter the watch subscribes to, each once: first the rows' filters, then one
    /// "LEVEL/#" per first level of the rows' topics, which brings what no row expects, then the
    /// subscribe rows' filters that those do not cover, which bring what is sent to the gateway.
    std::vector<std::string> filters;
    std::size_t row_filters = 0;                    ///< the first ones of `filters`, which rows stand for
    std::size_t level_filters = 0;                  ///< the end of the "LEVEL/#" filters
    std::chrono::milliseconds modbus_timeout{1000}; ///< one request of a read back, as the test read takes it
    std::string modbus_timeout_note;
};

/// Reads the project's documents: "ParGen.xml" for the broker, the working mode and the
/// asynchronous send time, "MQTT_Set_Topic.xml" as the compile reads it (a document the compile
/// refuses is refused with its message) and "ModbusTCPM_SetAccess.xml" for the poll times and
/// the data map.
Result<WatchPlan> load_watch_plan(const std::filesystem::path& project);

/// "500 ms", "2 s", "1.5 s", "2 min", as the watch writes an interval.
std::string interval_text(std::chrono::milliseconds interval);

} // namespace kt
