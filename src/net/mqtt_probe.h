#pragma once

#include "net/certificate_check.h"
#include "net/probe_control.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The MQTT connection test: one connection to the configured broker with libmosquitto, with
// the gateway's settings but its own client identifier, a clean session, no will and nothing
// published; the first step that failed, or the time the connection took, in words.
namespace kt {

/// The broker connection as the parameter document configures it.
struct MqttSettings {
    std::string host;
    int port = 1883;
    std::string client_id; ///< the gateway's own; the test adds Test_Client_Suffix
    std::string user;
    std::string password;      ///< a secret: never part of a result
    int keep_alive = 60;       ///< seconds, 0 for none; see keep_alive_for_test
    bool clean_session = true; ///< the gateway's; the test always starts a clean session
    TlsFiles tls;              ///< the TLS section; its file names are read from `certificates_dir`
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

/// The keep-alive the test sends: the configured one, 0 (none) included, but at least 5 s (the
/// least libmosquitto sends) and at most 65535 s (the most MQTT carries).
AdjustedValue keep_alive_for_test(int configured);

/// What the test does otherwise than the gateway's settings say, one note each: a keep-alive it
/// cannot send, and the clean session it starts where the gateway keeps its session. `who` names
/// the client in the notes ("the test", "the watch").
std::vector<std::string> test_notes(const MqttSettings& settings, const std::string& who = "the test");

/// How the connection is secured: "without TLS", or "with TLS" and the authentications used.
std::string tls_words(const TlsFiles& tls);

/// The broker and how a client of the settings meets it, as the tests print it first: "MQTT broker
/// HOST port N, with TLS, server authentication, client identifier "ID", user name "USER"" (never
/// the password).
std::string broker_line(const MqttSettings& settings, const std::string& client_id);

struct MqttProbeResult {
    MqttOutcome outcome = MqttOutcome::Settings;
    std::string text; ///< "connected in 12 ms" or what failed, in words
    std::chrono::milliseconds took{0};
};

/// Connects once to the broker and disconnects (MqttClient::connect).
MqttProbeResult probe_mqtt(const MqttSettings& settings, const ProbeControl& control = {},
                           std::chrono::milliseconds time_limit = Mqtt_Time_Limit);

/// A topic or payload from the broker as one printable line: bytes outside printable ASCII as
/// \xHH escapes, cut after `max_bytes` bytes with "...".
std::string printable(std::string_view bytes, std::size_t max_bytes = 200);

} // namespace kt
