/*
 * Turns the broker settings into what the MQTT tests print and use: the keep-alive the test client
 * can send, with a note when it differs, notes on where the test departs from the gateway's
 * settings, a one-line description of the broker and its TLS, and bytes from the broker made
 * printable. probe_mqtt is the one-shot connection test: it builds an MqttClient, connects once
 * and disconnects before returning the connect result.
 */
#include "net/mqtt_probe.h"

#include "net/mqtt_client.h"

#include <cstdio>

namespace kt {

namespace {

/// The least keep-alive libmosquitto sends (besides 0, none) and the most MQTT carries.
constexpr int Least_Keep_Alive = 5;
constexpr int Most_Keep_Alive = 65535;

} // namespace

// 0 (none) and values from 5 to 65535 pass unchanged with an empty note. Anything else, negatives
// included, is clamped: 3 gives 5 and 70000 gives 65535, each with a note that names both values.
AdjustedValue keep_alive_for_test(int configured) {
    if (configured == 0 || (configured >= Least_Keep_Alive && configured <= Most_Keep_Alive))
        return {configured, {}};
    const std::string was = "the keep-alive of " + std::to_string(configured) + " s";
    if (configured < Least_Keep_Alive)
        return {Least_Keep_Alive, was + " is below the " + std::to_string(Least_Keep_Alive) +
                                      " s the test client can send; the test uses " +
                                      std::to_string(Least_Keep_Alive) + " s"};
    return {Most_Keep_Alive, was + " is more than MQTT can carry (" + std::to_string(Most_Keep_Alive) +
                                 " s); the test uses " + std::to_string(Most_Keep_Alive) + " s"};
}

std::vector<std::string> test_notes(const MqttSettings& settings, const std::string& who) {
    std::vector<std::string> notes;
    // Only a clamped keep-alive carries a note, so an empty note means the configured value is
    // sent.
    if (AdjustedValue keep_alive = keep_alive_for_test(settings.keep_alive); !keep_alive.note.empty())
        notes.push_back(std::move(keep_alive.note));
    if (!settings.clean_session)
        notes.push_back("the gateway keeps its session (Clean Session is off); " + who +
                        " starts a clean session and leaves none behind");
    return notes;
}

std::string tls_words(const TlsFiles& tls) {
    if (!tls.enabled)
        return "without TLS";
    std::string words = "with TLS";
    words += tls.server_auth ? ", server authentication" : ", no server authentication";
    if (tls.client_auth)
        words += ", client certificate";
    return words;
}

std::string broker_line(const MqttSettings& settings, const std::string& client_id) {
    std::string line = "MQTT broker " + settings.host + " port " + std::to_string(settings.port) + ", " +
                       tls_words(settings.tls);
    line += ", client identifier \"" + client_id + "\"";
    if (!settings.user.empty())
        line += ", user name \"" + settings.user + "\"";
    return line;
}

MqttProbeResult probe_mqtt(const MqttSettings& settings, const ProbeControl& control,
                           std::chrono::milliseconds time_limit) {
    MqttClient client(settings);
    MqttProbeResult result = client.connect(control, time_limit);
    // Called after connect whatever its outcome, so the client is ended before the result is
    // handed back.
    client.disconnect();
    return result;
}

std::string printable(std::string_view bytes, std::size_t max_bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < max_bytes; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped too, so a literal backslash in the bytes cannot be mistaken for
        // the start of an escape. A newline byte becomes \x0A.
        if (c >= 0x20 && c < 0x7f && c != '\\')
            out += static_cast<char>(c);
        else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned>(c));
            out += esc;
        }
    }
    // Added only when bytes were cut off; exactly max_bytes bytes print without the ellipsis.
    if (bytes.size() > max_bytes)
        out += "...";
    return out;
}

} // namespace kt
