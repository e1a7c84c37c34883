#pragma once

#include "net/certificate_check.h"
#include "net/probe_control.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The MQTT connection test: one connection to the configured broker with libmosquitto, with
// the gateway's settings but its own client identifier, no will and nothing published; the
// first step that failed, or the time the connection took, in words.
namespace kt {

/// The broker connection as the parameter document configures it.
struct MqttSettings {
    std::string host;
    int port = 1883;
    std::string client_id; ///< the gateway's own; the test adds Test_Client_Suffix
    std::string user;
    std::string password; ///< a secret: never part of a result
    int keep_alive = 60;
    bool clean_session = true;
    TlsFiles tls; ///< the TLS section; its file names are read from `certificates_dir`
    std::filesystem::path certificates_dir;
};

/// The suffix of the test's client identifier, so that a test never throws the running
/// gateway off the broker.
inline constexpr const char* Test_Client_Suffix = "-test";

/// The time limit of a connection test, from the start to the broker's answer.
inline constexpr std::chrono::seconds Mqtt_Time_Limit{10};

/// The first step that failed, or Connected.
enum class MqttOutcome {
    Connected,
    Settings,        ///< the settings cannot be tried (no broker, a file that does not open)
    NameNotResolved, ///< the broker's name has no address
    Refused,         ///< nothing listens on the port
    Unreachable,     ///< no route, or another failure to connect
    NoAnswer,        ///< the time limit passed
    Tls,             ///< the TLS handshake failed
    BrokerRefused,   ///< the broker answered and refused the connection
    Closed,          ///< the broker closed the connection without an answer
    Cancelled,
};

struct MqttProbeResult {
    MqttOutcome outcome = MqttOutcome::Settings;
    std::string text; ///< "connected in 12 ms" or what failed, in words
    std::chrono::milliseconds took{0};
};

/// What to do after connecting: subscribe to `topics` and hand every message that arrives
/// within `duration` to `on_message` (topic, payload).
struct MqttListen {
    std::vector<std::string> topics;
    std::chrono::seconds duration{0};
    std::function<void(const std::string& topic, std::string_view payload)> on_message;
};

/// Connects once to the broker and disconnects; with `listen`, first listens as it says.
MqttProbeResult probe_mqtt(const MqttSettings& settings, const ProbeControl& control = {},
                           const MqttListen* listen = nullptr,
                           std::chrono::milliseconds time_limit = Mqtt_Time_Limit);

/// A topic or payload from the broker as one printable line: bytes outside printable ASCII as
/// \xHH escapes, cut after `max_bytes` bytes with "...".
std::string printable(std::string_view bytes, std::size_t max_bytes = 200);

} // namespace kt
