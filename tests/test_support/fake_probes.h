#pragma once

#include "net/peer_probes.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Stand-in for the tests against the real peers: records what a window asked for (from the
// window's worker thread) and answers as the test scripts it.
namespace kt {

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
        f();
    }
    bool wait_for_cancel(const ProbeControl& control) {
        while (hold && !control.cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds{5});
        return hold && control.cancelled();
    }

    std::mutex lock_;
    std::vector<MqttSettings> mqtt_calls;
    std::vector<ModbusReadRule> modbus_calls;
    std::vector<std::chrono::milliseconds> modbus_timeouts;
};

} // namespace kt
