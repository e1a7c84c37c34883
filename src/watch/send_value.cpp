/*
 * Turns a subscribe row and a value into one MQTT message, shows it, and sends it while reading
 * the row's write targets before and after. plan_send checks the row and value and fills the row's
 * template. send_plan_lines renders the resulting SendPlan. send_test_value reads every target,
 * connects, publishes, disconnects, waits read_back_wait() and reads again, giving each ReadBack a
 * verdict. The ReadBacks keep the order of the row's targets, which pairs them with the targets by
 * index. Every step goes out as a line through the report callback.
 */
#include "watch/send_value.h"

#include "watch/watch.h"

#include <algorithm>
#include <thread>

namespace kt {

using std::chrono::milliseconds;

namespace {

// The template with the value in place of each "$VALUE$" and of each marker: a pair of "@" signs
// and what stands between them, where the gateway takes the value from.
Result<std::string> fill_template(const std::string& tmpl, std::string_view value, std::string& note) {
    // `note` is written only here and when the value fills several places; otherwise it keeps what
    // the caller put there.
    if (tmpl.empty()) {
        note = "the row has no template: the value is sent as it is";
        return std::string(value);
    }
    std::string out;
    std::size_t places = 0;
    for (std::size_t at = 0; at < tmpl.size();) {
        // Near the end, compare takes fewer than seven characters and so never matches, which
        // makes a bounds check unneeded.
        if (tmpl.compare(at, 7, "$VALUE$") == 0) {
            out += value;
            at += 7;
            ++places;
            continue;
        }
        // An "@" with a later "@" is replaced, both signs and all between: "a@x@b" with value "7"
        // gives "a7b". An "@" without a pair is copied as it is.
        if (tmpl[at] == '@') {
            const std::size_t close = tmpl.find('@', at + 1);
            if (close != std::string::npos) {
                out += value;
                at = close + 1;
                ++places;
                continue;
            }
        }
        out += tmpl[at++];
    }
    if (places == 0)
        return Error{"the row's template \"" + payload_text(tmpl) +
                     "\" has no $VALUE$ and no @ marker: nothing in it takes a value"};
    if (places > 1)
        note = "the value stands in each of the template's " + std::to_string(places) + " places";
    return out;
}

ReadBack read_target(const WriteTarget& t, const WatchPlan& plan, PeerProbes& probes,
                     const ProbeControl& control) {
    ReadBack r;
    r.target = t.text;
    // A target without a read keeps `before` empty and takes why_not_read as its verdict, and
    // send_test_value reports that verdict as it stands.
    if (!t.read) {
        r.verdict = t.why_not_read;
        return r;
    }
    r.before = probes.modbus(*t.read, plan.modbus_timeout, control);
    return r;
}

std::string verdict(const WriteTarget& t, const ReadBack& r) {
    // Called only for a target with a read once both reads ran, so `before` and `after` are set.
    // The checks run from neither read succeeding, through one failing, to equal or changed
    // values.
    const ModbusData data = t.read->data;
    if (!r.before->ok && !r.after->ok)
        return "not known: neither read succeeded (before: " + r.before->failure +
               "; after: " + r.after->failure + ")";
    if (!r.after->ok)
        return "not known: the read after failed (" + r.after->failure +
               "); before: " + values_text(data, r.before->values);
    if (!r.before->ok)
        return "now " + values_text(data, r.after->values) +
               " (the read before failed: " + r.before->failure + ")";
    if (r.before->values == r.after->values)
        return "unchanged: " + values_text(data, r.after->values);
    return "changed from " + values_text(data, r.before->values) + " to " +
           values_text(data, r.after->values);
}

} // namespace

Result<SendPlan> plan_send(const WatchPlan& plan, int row, std::string_view value, bool retain) {
    // `row` counts from 1, so 0 and anything past the table's size are refused before indexing.
    if (row < 1 || static_cast<std::size_t>(row) > plan.subscribe.size())
        return Error{"the subscribe table has no row " + std::to_string(row) + " (it has " +
                     std::to_string(plan.subscribe.size()) + ")"};
    SendPlan send;
    // The row is copied into the plan, so the SendPlan does not refer into the WatchPlan.
    send.row = plan.subscribe[static_cast<std::size_t>(row - 1)];
    const SubscribeRow& r = send.row;
    if (!r.subscribed)
        return Error{"the gateway does not subscribe row " + std::to_string(row) +
                     ": in working mode 0 it subscribes only the first row"};
    if (r.topic.empty())
        return Error{"row " + std::to_string(row) + " has no topic"};
    if (r.topic.find_first_of("+#") != std::string::npos)
        return Error{"row " + std::to_string(row) + "'s topic \"" + payload_text(r.topic) +
                     "\" is a filter (it holds \"+\" or \"#\"): a message needs one topic"};
    if (Status fits = check_test_value(r.carrier, row, value); !fits)
        return fits.error();
    Result<std::string> payload = fill_template(r.payload_template, value, send.note);
    if (!payload)
        return payload.error();
    // The row's QoS is clamped into 0..2, e.g. 5 becomes 2 and -1 becomes 0.
    send.message = {r.topic, std::move(*payload), std::clamp(r.qos, 0, 2), retain};
    return send;
}

std::vector<std::string> send_plan_lines(const SendPlan& send) {
    const SubscribeRow& r = send.row;
    std::vector<std::string> lines;
    lines.push_back("test value for subscribe row " + std::to_string(r.row) +
                    (r.mnemonic.empty() ? std::string() : " \"" + r.mnemonic + "\"") + ":");
    lines.push_back("  topic     " + payload_text(send.message.topic));
    lines.push_back("  payload   " + payload_text(send.message.payload));
    if (!send.note.empty())
        lines.push_back("            (" + send.note + ")");
    lines.push_back("  QoS " + std::to_string(send.message.qos) +
                    (send.message.retain ? ", retained: the broker keeps it for every later subscriber"
                                         : ", not retained"));
    if (r.targets.empty())
        lines.push_back("  reaches   no write rule known: " + r.no_target);
    for (const WriteTarget& t : r.targets)
        lines.push_back("  reaches   " + t.text + (t.read ? "" : "; " + t.why_not_read));
    return lines;
}

milliseconds read_back_wait(const SendPlan& send) {
    milliseconds wait{1000};
    for (const WriteTarget& t : send.row.targets)
        if (t.read)
            wait = std::max(wait, milliseconds{2LL * std::max(t.poll_ms, 0)});
    return std::min(wait, milliseconds{60000});
}

SendResult send_test_value(const WatchPlan& plan, const SendPlan& send, PeerProbes& probes,
                           const ProbeControl& control,
                           const std::function<void(const std::string&)>& report) {
    SendResult result;
    // Every target gets its ReadBack here, read or not, and all before reads finish before the
    // message is published.
    for (const WriteTarget& t : send.row.targets) {
        result.read_backs.push_back(read_target(t, plan, probes, control));
        const ReadBack& r = result.read_backs.back();
        if (r.before)
            report("before: " + t.text + ": " +
                   (r.before->ok ? values_text(t.read->data, r.before->values)
                                 : "failed: " + r.before->failure));
    }
    std::unique_ptr<MqttSession> session =
        probes.mqttSession(plan.settings, Send_Client_Suffix, MqttVersion::V5OrV311);
    const MqttProbeResult connected = session->connect(control);
    // A failed connection returns with `published` false and only the before reads.
    if (connected.outcome != MqttOutcome::Connected) {
        result.publish_text = "not sent: " + connected.text;
        report(result.publish_text);
        return result;
    }
    report(connected.text);
    MqttPublication message = send.message;
    if (message.qos == 2) {
        // Some brokers take no QoS 2 and answer a QoS 2 message as one of QoS 1, which ends the
        // connection with the message's fate unknown. A subscription to the topic tells first: the
        // broker grants it no higher QoS than it takes.
        const std::vector<MqttSubscription> asked = session->subscribe({message.topic}, 2, control);
        // Only a granted subscription with a lower QoS changes the message; an empty answer or a
        // refusal leaves QoS 2.
        if (!asked.empty() && asked.front().granted && asked.front().qos < 2) {
            message.qos = asked.front().qos;
            report("note: the broker grants QoS " + std::to_string(message.qos) +
                   " where QoS 2 is asked for (its answer to a subscription to the topic), so the test "
                   "value is published with QoS " +
                   std::to_string(message.qos) + ", as the broker would deliver it to the gateway");
        }
    }
    const MqttPublishResult published = session->publish(message, control);
    session->disconnect();
    result.published = published.ok;
    result.publish_text = published.ok ? published.text : "not sent: " + published.text;
    report(result.publish_text);
    // No wait and no read after when the publish failed, the row has no targets, or the run is
    // cancelled.
    if (!published.ok || result.read_backs.empty() || control.cancelled())
        return result;
    const milliseconds wait = read_back_wait(send);
    report("reading back in " + interval_text(wait) + " (two poll times of the write rule, at least 1 s)...");
    const auto until = std::chrono::steady_clock::now() + wait;
    // Sleeps in slices of at most Probe_Slice, so a cancel is seen within one slice instead of
    // after the whole wait.
    while (!control.cancelled() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<milliseconds>(
            Probe_Slice, std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now())));
    // read_backs[i] belongs to targets[i], since one was pushed per target in order. A target
    // without a read keeps the verdict read_target gave it.
    for (std::size_t i = 0; i < result.read_backs.size(); ++i) {
        const WriteTarget& t = send.row.targets[i];
        ReadBack& r = result.read_backs[i];
        if (t.read && !control.cancelled()) {
            r.after = probes.modbus(*t.read, plan.modbus_timeout, control);
            r.verdict = verdict(t, r);
        } else if (t.read)
            r.verdict = "not known: cancelled before the read after";
        report("after: " + t.text + ": " + r.verdict);
    }
    return result;
}

} // namespace kt
