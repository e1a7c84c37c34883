#pragma once

#include "net/modbus_probe.h"
#include "net/mqtt_client.h"
#include "net/mqtt_probe.h"

#include <memory>
#include <string>

// The tests against the real peers behind one small interface, so that the windows can be
// driven with a stand-in; NetworkProbes is the real one.
namespace kt {

class PeerProbes {
public:
    virtual ~PeerProbes() = default;
    /// One connection to the broker (probe_mqtt).
    virtual MqttProbeResult mqtt(const MqttSettings& settings, const ProbeControl& control) = 0;
    /// One read of a rule (read_rule_once).
    virtual ModbusReadResult modbus(const ModbusReadRule& rule, std::chrono::milliseconds timeout,
                                    const ProbeControl& control) = 0;
    /// A connection to the broker that stays open (MqttClient), not yet connected; its identifier
    /// is the configured one followed by `suffix`.
    virtual std::unique_ptr<MqttSession> mqttSession(const MqttSettings& settings, const std::string& suffix,
                                                     MqttVersion version) = 0;
};

/// The tests over the network, with libmosquitto and libmodbus.
class NetworkProbes final : public PeerProbes {
public:
    MqttProbeResult mqtt(const MqttSettings& settings, const ProbeControl& control) override {
        return probe_mqtt(settings, control);
    }
    ModbusReadResult modbus(const ModbusReadRule& rule, std::chrono::milliseconds timeout,
                            const ProbeControl& control) override {
        return read_rule_once(rule, timeout, control);
    }
    std::unique_ptr<MqttSession> mqttSession(const MqttSettings& settings, const std::string& suffix,
                                             MqttVersion version) override {
        return std::make_unique<MqttClient>(settings, suffix, version);
    }
};

} // namespace kt
