#pragma once

#include "net/mqtt_probe.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One MQTT connection from this PC to the project's broker, made with libmosquitto with the
// gateway's settings (its TLS files, user name and password) but under an identifier of its own
// and always with a clean session, so that it leaves nothing behind on the broker. It connects
// once, subscribes and reads each SUBACK, hands on what arrives, publishes one message when asked
// and names a lost connection with its cause. The connection test, `try mqtt --listen`, the watch
// and the test value use it; MqttSession lets the windows be driven with a stand-in.
namespace kt {

/// The protocol a connection speaks.
enum class MqttVersion {
    V311,     ///< MQTT 3.1.1, as the gateway speaks it
    V5OrV311, ///< MQTT 5 where the broker speaks it, else 3.1.1
};

/// The broker's answer to one subscription.
struct MqttSubscription {
    std::string filter;
    bool granted = false;
    std::string refusal; ///< in words, when not granted
    int id = 0;          ///< its subscription identifier under MQTT 5 (0 when none was sent)
    int qos = 0;         ///< the QoS the broker granted, which may be below the one asked for
};

/// How a connection that was made ended before its time.
struct MqttLoss {
    std::chrono::milliseconds after{0}; ///< since the broker accepted the connection
    std::string cause;                  ///< in words: "the broker is shutting down"
    std::string text;                   ///< "connection lost after 2.3 s: " + cause
    bool without_reason = false;        ///< the broker closed it and said nothing about why
};

/// One message as it arrived.
struct MqttMessage {
    std::string_view topic;
    std::string_view payload;
    int qos = 0;
    /// The broker kept it from before and sent it because of a new subscription; a message that
    /// arrives because it was published now never has the flag.
    bool retained = false;
    /// Under MQTT 5 the identifiers of the subscriptions it arrived for; empty under 3.1.1.
    std::span<const int> subscriptions;
};

/// One message to publish.
struct MqttPublication {
    std::string topic;
    std::string payload;
    int qos = 0;
    bool retain = false;
};

/// What became of a publication.
struct MqttPublishResult {
    bool ok = false;
    std::string text; ///< "published with QoS 1; the broker acknowledged it" or what failed
};

/// The addresses a broker's name stands for, as numeric texts in the order they are tried, or the
/// look-up's error (a getaddrinfo code).
struct MqttAddressLookupResult {
    int error = 0;
    std::vector<std::string> addresses;
};
/// Looks up a broker's name; MqttClient uses the system's look-up unless it is given another.
using MqttAddressLookup = std::function<MqttAddressLookupResult(const std::string& host, int port)>;

/// The least that the windows and the watch need of a connection; MqttClient is the real one.
class MqttSession {
public:
    using MessageHandler = std::function<void(const MqttMessage& message)>;

    virtual ~MqttSession() = default;

    /// The identifier the broker sees.
    virtual const std::string& clientId() const = 0;

    /// Connects within `time_limit`: Connected with the time it took, or the first step that
    /// failed.
    virtual MqttProbeResult connect(const ProbeControl& control = {},
                                    std::chrono::milliseconds time_limit = Mqtt_Time_Limit) = 0;
    /// The protocol level in use once connected: 4 (MQTT 3.1.1) or 5.
    virtual int protocol() const = 0;

    /// Where each message that arrives is handed on, from the caller's thread inside
    /// subscribe() and receive().
    virtual void onMessage(MessageHandler handler) = 0;

    /// Subscribes to each filter with `qos` and waits for every SUBACK, at most `time_limit`. A
    /// filter that MQTT does not allow is not sent (the broker would drop the connection).
    virtual std::vector<MqttSubscription>
    subscribe(const std::vector<std::string>& filters, int qos = 0, const ProbeControl& control = {},
              std::chrono::milliseconds time_limit = Mqtt_Time_Limit) = 0;

    /// Keeps the connection (keep-alive pings included) and hands on what arrives until `until`,
    /// a cancel or the loss of the connection; false when it was lost (see loss()).
    virtual bool receive(std::chrono::steady_clock::time_point until, const ProbeControl& control = {}) = 0;

    /// Publishes one message and waits until it has left (QoS 0) or the broker has acknowledged
    /// it (QoS 1 and 2), at most `time_limit`; it is sent once and never again.
    virtual MqttPublishResult publish(const MqttPublication& message, const ProbeControl& control = {},
                                      std::chrono::milliseconds time_limit = Mqtt_Time_Limit) = 0;

    /// True from a successful connect() until the connection is lost or ended.
    virtual bool connected() const = 0;
    /// How the connection was lost, once it was.
    virtual const std::optional<MqttLoss>& loss() const = 0;

    /// Ends the connection with a DISCONNECT.
    virtual void disconnect() = 0;
};

class MqttClient final : public MqttSession {
public:
    /// A client of `settings`; its identifier is the configured one followed by `suffix`.
    explicit MqttClient(MqttSettings settings, std::string suffix = Test_Client_Suffix,
                        MqttVersion version = MqttVersion::V311);
    /// Ends a connection that is still open with a DISCONNECT.
    ~MqttClient() override;
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    const std::string& clientId() const override;

    /// Looks the broker's name up with `lookup` instead of the system (a test gives a name more
    /// than one address this way).
    void lookUpWith(MqttAddressLookup lookup);

    /// Tries each address of the broker in turn, one TCP connection at a time, until one takes it;
    /// with V5OrV311 a broker that refuses MQTT 5, or closes the connection without an answer when
    /// asked for it, is asked again with 3.1.1 on the same address. Names the address that took
    /// it, where the broker is given by name, and the protocol spoken, with V5OrV311.
    MqttProbeResult connect(const ProbeControl& control = {},
                            std::chrono::milliseconds time_limit = Mqtt_Time_Limit) override;
    int protocol() const override;

    void onMessage(MessageHandler handler) override;

    /// Under MQTT 5 each filter gets a subscription identifier of its own (MqttSubscription::id)
    /// where the broker allows them, so that a message can be told by the subscription it came for.
    std::vector<MqttSubscription> subscribe(const std::vector<std::string>& filters, int qos = 0,
                                            const ProbeControl& control = {},
                                            std::chrono::milliseconds time_limit = Mqtt_Time_Limit) override;

    bool receive(std::chrono::steady_clock::time_point until, const ProbeControl& control = {}) override;

    MqttPublishResult publish(const MqttPublication& message, const ProbeControl& control = {},
                              std::chrono::milliseconds time_limit = Mqtt_Time_Limit) override;

    bool connected() const override;
    const std::optional<MqttLoss>& loss() const override;

    void disconnect() override;

    /// The connection's state, known to the implementation only.
    struct State;

private:
    std::unique_ptr<State> state_;
};

/// A broker's reason for a DISCONNECT (MQTT 5 reason code) in words; `client_id` is the
/// connection's identifier, which "session taken over" names.
std::string disconnect_reason_text(int reason_code, const std::string& client_id);

} // namespace kt
