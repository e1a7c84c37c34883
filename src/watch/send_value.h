#pragma once

#include "common/result.h"
#include "net/peer_probes.h"
#include "watch/watch_plan.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A test value sent down to the gateway: one message on a subscribe topic of the project, its
// template with the value in place, never retained unless asked, and where the data map ties the
// topic to a write rule, the rule's target read (function 1 or 3, never a write) before and two
// poll times after, to tell whether the device's value changed. `kt40551 send` and the watch
// window's "Send a test value..." use it; both ask first.
namespace kt {

/// The suffix of the client identifier that sends a test value: neither the gateway nor a running
/// watch is thrown off the broker.
inline constexpr const char* Send_Client_Suffix = "-send";

/// What a test value would send, and where the data map says it reaches.
struct SendPlan {
    SubscribeRow row;
    MqttPublication message;
    std::string note; ///< how the value was put into the template, when that needs saying
};

/// The message for subscribe row `row` (counting from 1) with `value`: the row's template with the
/// value in place of each "$VALUE$" and of each "@" marker (an empty template sends the value as
/// it is), on the row's topic with its QoS, retained only with `retain`. Refused when the row does
/// not exist, the gateway does not subscribe it, its topic is a filter, the value is one its data
/// type cannot carry (check_test_value) or its template takes no value.
Result<SendPlan> plan_send(const WatchPlan& plan, int row, std::string_view value, bool retain);

/// What would be sent, in lines: the row, topic, payload, QoS, retained, and each write rule (with
/// its device and register) the value reaches, or why none.
std::vector<std::string> send_plan_lines(const SendPlan& plan);

/// A write rule's target read before and after the message.
struct ReadBack {
    std::string target; ///< the write rule and its points, as WriteTarget::text
    std::optional<ModbusReadResult> before;
    std::optional<ModbusReadResult> after;
    std::string verdict; ///< "changed from 0 (0x0000) to 1234 (0x04D2)", "unchanged: ...", or why not known
};

/// What the test value did.
struct SendResult {
    bool published = false;
    std::string publish_text;
    std::vector<ReadBack> read_backs;
};

/// The wait between the message and the read after it: two poll times of the slowest write rule
/// read back, at least 1 s and at most 60 s.
std::chrono::milliseconds read_back_wait(const SendPlan& plan);

/// Reads the targets, connects (the configured client identifier with "-send", a clean session,
/// MQTT 5 where the broker speaks it), publishes the one message, disconnects, waits
/// read_back_wait() and reads the targets again; each step is reported as a line.
SendResult send_test_value(const WatchPlan& plan, const SendPlan& send, PeerProbes& probes,
                           const ProbeControl& control,
                           const std::function<void(const std::string&)>& report);

} // namespace kt
