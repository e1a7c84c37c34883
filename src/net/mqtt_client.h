#pragma once

#include "net/mqtt_probe.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One MQTT connection from this PC to the project's broker, made with libmosquitto as the gateway
// makes it (MQTT 3.1.1, its TLS files, user name and password) but under an identifier of its own
// and always with a clean session, so that it leaves nothing behind on the broker. It connects
// once, subscribes and reads each SUBACK, hands on what arrives and names a lost connection with
// its cause. The connection test and `kt40551 try mqtt --listen` use it.
namespace kt {

/// The broker's answer to one subscription.
struct MqttSubscription {
    std::string filter;
    bool granted = false;
    std::string refusal; ///< in words, when not granted
};

/// How a connection that was made ended before its time.
struct MqttLoss {
    std::chrono::milliseconds after{0}; ///< since the broker accepted the connection
    std::string text;                   ///< "connection lost after 2.3 s: ..."
};

class MqttClient {
public:
    using MessageHandler = std::function<void(const std::string& topic, std::string_view payload)>;

    /// A client of `settings`; its identifier is the configured one followed by `suffix`.
    explicit MqttClient(MqttSettings settings, std::string suffix = Test_Client_Suffix);
    /// Ends a connection that is still open with a DISCONNECT.
    ~MqttClient();
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    /// The identifier the broker sees.
    const std::string& clientId() const;

    /// Connects within `time_limit`, one TCP connection to one address of the broker at a time:
    /// Connected with the time it took and whether TLS was used and the broker's certificate
    /// checked, or the first step that failed.
    MqttProbeResult connect(const ProbeControl& control = {},
                            std::chrono::milliseconds time_limit = Mqtt_Time_Limit);

    /// Where each message that arrives is handed on (topic, payload), from the caller's thread
    /// inside subscribe() and receive().
    void onMessage(MessageHandler handler);

    /// Subscribes to each filter with QoS 0 and waits for every SUBACK, at most `time_limit`. A
    /// filter that MQTT does not allow is not sent (the broker would drop the connection).
    std::vector<MqttSubscription> subscribe(const std::vector<std::string>& filters,
                                            const ProbeControl& control = {},
                                            std::chrono::milliseconds time_limit = Mqtt_Time_Limit);

    /// Keeps the connection (keep-alive pings included) and hands on what arrives until `until`,
    /// a cancel or the loss of the connection; false when it was lost (see loss()).
    bool receive(std::chrono::steady_clock::time_point until, const ProbeControl& control = {});

    /// True from a successful connect() until the connection is lost or ended.
    bool connected() const;
    /// How the connection was lost, once it was.
    const std::optional<MqttLoss>& loss() const;

    /// Ends the connection with a DISCONNECT.
    void disconnect();

    /// The connection's state, known to the implementation only.
    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace kt
