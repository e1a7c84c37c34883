/*
 * Records what a window asks of its peers from the window's worker thread, and answers as the test
 * scripts. FakeProbes answers one-shot MQTT and Modbus probes from replaceable functions and logs
 * each call under a mutex, so the test thread can copy the logs while the worker appends to them;
 * while `hold` is set, calls wait until they are cancelled. mqttSession hands out FakeMqttSession
 * objects that share one FakeBroker. The test pushes messages or a loss into that broker, and a
 * session's receive loop drains them every 2 ms. The broker's `open` counter goes up on each
 * successful connect and down on each loss or disconnect.
 */
#pragma once

#include "net/peer_probes.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Stand-in for the tests against the real peers: records what a window asked for (from the
// window's worker thread) and answers as the test scripts it.
namespace kt {

/// What a stand-in broker connection does, shared by the test and the session it gave out: the
/// test pushes messages and a loss from its own thread; the session hands them on in receive().
struct FakeBroker {
    struct Message {
        std::string topic;
        std::string payload;
        bool retained = false;
    };
    // Every connect returns a copy of this answer, and only a Connected outcome makes the session
    // count as connected.
    MqttProbeResult connect_answer{MqttOutcome::Connected, "connected in 5 ms without TLS",
                                   std::chrono::milliseconds{5}};
    /// Filters the broker refuses.
    std::vector<std::string> refused;
    // Returned as it is by every session's protocol().
    int protocol = 5;

    // Queued under the lock; the message reaches a handler only on a later pass of some session's
    // receive loop.
    void push(std::string topic, std::string payload, bool retained = false) {
        std::lock_guard<std::mutex> hold(lock);
        queue.push_back({std::move(topic), std::move(payload), retained});
    }
    /// The connection is lost at the next receive().
    void lose(std::string cause) {
        std::lock_guard<std::mutex> hold(lock);
        loss_cause = std::move(cause);
    }
    // Each accessor copies under the lock, so the test can read while a worker thread is writing.
    std::vector<std::string> subscribedFilters() {
        std::lock_guard<std::mutex> hold(lock);
        return subscribed;
    }
    std::vector<MqttPublication> publications() {
        std::lock_guard<std::mutex> hold(lock);
        return published;
    }
    std::vector<std::string> clientIds() {
        std::lock_guard<std::mutex> hold(lock);
        return client_ids;
    }
    // Reads the atomic counter without taking the lock.
    bool anyConnected() const { return open > 0; }

    // Guards the queue, the loss cause and the three records below it. `refused` is read under it,
    // but only during subscribe.
    std::mutex lock;
    std::deque<Message> queue;
    std::string loss_cause;
    std::vector<std::string> subscribed;
    std::vector<MqttPublication> published;
    std::vector<std::string> client_ids;
    // Atomic because sessions on worker threads change it while the test reads it.
    std::atomic<int> open{0};
};

/// A broker connection of the stand-in: messages come from its FakeBroker, each as if through
/// the first subscription.
class FakeMqttSession final : public MqttSession {
public:
    FakeMqttSession(std::shared_ptr<FakeBroker> broker, std::string client_id)
        : broker_(std::move(broker)), client_id_(std::move(client_id)) {}
    // A session that is dropped while connected lowers `open` through disconnect().
    ~FakeMqttSession() override { disconnect(); }

    const std::string& clientId() const override { return client_id_; }
    MqttProbeResult connect(const ProbeControl&, std::chrono::milliseconds) override {
        {
            std::lock_guard<std::mutex> hold(broker_->lock);
            // The client id is recorded even when the answer refuses the connection.
            broker_->client_ids.push_back(client_id_);
        }
        connected_ = broker_->connect_answer.outcome == MqttOutcome::Connected;
        if (connected_)
            ++broker_->open;
        return broker_->connect_answer;
    }
    int protocol() const override { return broker_->protocol; }
    void onMessage(MessageHandler handler) override { handler_ = std::move(handler); }
    std::vector<MqttSubscription> subscribe(const std::vector<std::string>& filters, int qos,
                                            const ProbeControl&, std::chrono::milliseconds) override {
        std::vector<MqttSubscription> subs;
        std::lock_guard<std::mutex> hold(broker_->lock);
        for (const std::string& f : filters) {
            const bool refused =
                std::find(broker_->refused.begin(), broker_->refused.end(), f) != broker_->refused.end();
            // A refused filter comes back with false, a reason and QoS 0; any other filter comes
            // back granted with the requested QoS. Every filter is recorded as subscribed either
            // way.
            subs.push_back({f, !refused, refused ? "the broker refused it" : "", 0, refused ? 0 : qos});
            broker_->subscribed.push_back(f);
        }
        return subs;
    }
    // Loops until `until` passes, the control is cancelled or the connection is lost. It returns
    // false on a loss, and otherwise returns whether the session is still connected.
    bool receive(std::chrono::steady_clock::time_point until, const ProbeControl& control) override {
        while (connected_ && !control.cancelled() && std::chrono::steady_clock::now() < until) {
            std::deque<FakeBroker::Message> arrived;
            std::string lost;
            {
                std::lock_guard<std::mutex> hold(broker_->lock);
                // Takes every queued message at once. The handler then runs outside the lock, so
                // it may call push() without deadlocking.
                arrived.swap(broker_->queue);
                lost = broker_->loss_cause;
            }
            for (const FakeBroker::Message& m : arrived)
                if (handler_)
                    handler_(MqttMessage{m.topic, m.payload, 0, m.retained, {}});
            // Messages taken in the same pass are delivered before the loss is reported.
            if (!lost.empty()) {
                connected_ = false;
                --broker_->open;
                loss_ = MqttLoss{std::chrono::milliseconds{0}, lost, "connection lost after 0.0 s: " + lost,
                                 false};
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds{2});
        }
        return connected_;
    }
    MqttPublishResult publish(const MqttPublication& message, const ProbeControl&,
                              std::chrono::milliseconds) override {
        std::lock_guard<std::mutex> hold(broker_->lock);
        broker_->published.push_back(message);
        // Every publication is recorded and reported as acknowledged.
        return {true, "published with QoS " + std::to_string(message.qos) + "; the broker acknowledged it"};
    }
    bool connected() const override { return connected_; }
    const std::optional<MqttLoss>& loss() const override { return loss_; }
    void disconnect() override {
        // The guard keeps `open` from being lowered twice after a loss or a repeated disconnect.
        if (connected_) {
            connected_ = false;
            --broker_->open;
        }
    }

private:
    std::shared_ptr<FakeBroker> broker_;
    std::string client_id_;
    MessageHandler handler_;
    bool connected_ = false;
    std::optional<MqttLoss> loss_;
};

// The probe set that tests hand to windows in place of the real peers; all of its state is shared
// by the test thread and the worker thread.
class FakeProbes final : public PeerProbes {
public:
    /// The answers; by default a connection in 5 ms and a read of one register holding 1.
    std::function<MqttProbeResult(const MqttSettings&)> mqtt_answer = [](const MqttSettings&) {
        return MqttProbeResult{MqttOutcome::Connected, "connected in 5 ms", std::chrono::milliseconds{5}};
    };
    std::function<ModbusReadResult(const ModbusReadRule&)> modbus_answer = [](const ModbusReadRule&) {
        return ModbusReadResult{true, {1}, {}};
    };
    /// While true, every call waits until it is cancelled and then answers "cancelled".
    std::atomic<bool> hold{false};

    MqttProbeResult mqtt(const MqttSettings& settings, const ProbeControl& control) override {
        // The call is logged before any waiting, so a probe that is later cancelled still appears
        // in the log.
        record([&] { mqtt_calls.push_back(settings); });
        if (wait_for_cancel(control))
            return {MqttOutcome::Cancelled, "cancelled", {}};
        return mqtt_answer(settings);
    }
    ModbusReadResult modbus(const ModbusReadRule& rule, std::chrono::milliseconds timeout,
                            const ProbeControl& control) override {
        record([&] {
            modbus_calls.push_back(rule);
            modbus_timeouts.push_back(timeout);
        });
        if (wait_for_cancel(control))
            return {false, {}, "cancelled"};
        return modbus_answer(rule);
    }

    /// The broker behind mqttSession().
    std::shared_ptr<FakeBroker> broker = std::make_shared<FakeBroker>();
    std::unique_ptr<MqttSession> mqttSession(const MqttSettings& settings, const std::string& suffix,
                                             MqttVersion) override {
        // Every session shares `broker`; its client id is the settings' id followed by `suffix`,
        // and the requested version is ignored.
        return std::make_unique<FakeMqttSession>(broker, settings.client_id + suffix);
    }

    std::vector<MqttSettings> mqttCalls() {
        std::lock_guard<std::mutex> hold_lock(lock_);
        return mqtt_calls;
    }
    std::vector<ModbusReadRule> modbusCalls() {
        std::lock_guard<std::mutex> hold_lock(lock_);
        return modbus_calls;
    }
    std::vector<std::chrono::milliseconds> modbusTimeouts() {
        std::lock_guard<std::mutex> hold_lock(lock_);
        return modbus_timeouts;
    }

private:
    template <class F>
    void record(F&& f) {
        std::lock_guard<std::mutex> hold_lock(lock_);
        // Runs `f` while holding lock_, so it must not call any accessor that takes the same lock.
        f();
    }
    bool wait_for_cancel(const ProbeControl& control) {
        // Polls every 5 ms. Clearing `hold` also ends the wait.
        while (hold && !control.cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds{5});
        // True only if the call is still held and was cancelled; if `hold` was cleared first, the
        // call goes on to the scripted answer.
        return hold && control.cancelled();
    }

    // Guards the three call logs below it.
    std::mutex lock_;
    std::vector<MqttSettings> mqtt_calls;
    std::vector<ModbusReadRule> modbus_calls;
    std::vector<std::chrono::milliseconds> modbus_timeouts;
};

} // namespace kt
