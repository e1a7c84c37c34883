#pragma once

#include "image/image_fixture.h"

#include <string>

// Small projects for the tests of the watch: publish and subscribe rows and Modbus rules of a
// few values, in a temporary project folder.
namespace kt::test {

/// A publish row of an asynchronous project.
inline Attrs publish_row(const std::string& topic, const std::string& on_timer, const std::string& time,
                         const std::string& on_change = "N", const std::string& on_cmd = "N",
                         const std::string& tmpl = "$VALUE$") {
    return {{"Topic", topic},   {"Retained", "N"},     {"QoS", "0"},       {"DataType", "Int"},
            {"Dimension", "2"}, {"Position", "0"},     {"Template", tmpl}, {"OnChange", on_change},
            {"OnCMD", on_cmd},  {"OnTimer", on_timer}, {"Time", time},     {"Mnemonic", "m-" + topic}};
}

/// A subscribe row that fills `dimension` bytes from `position` of the output array.
inline Attrs subscribe_row(const std::string& topic, const std::string& position,
                           const std::string& dimension, const std::string& tmpl = "$VALUE$",
                           const std::string& qos = "1") {
    return {{"Topic", topic},         {"Retained", "N"},      {"QoS", qos},       {"DataType", "Int"},
            {"Dimension", dimension}, {"Position", position}, {"Template", tmpl}, {"Mnemonic", "s-" + topic}};
}

/// A Modbus rule of the read or write table at 127.0.0.1:`port`.
inline Attrs modbus_rule(int port, const std::string& type, const std::string& address,
                         const std::string& points, const std::string& poll,
                         const std::string& position = "0", const std::string& topic_index = "0",
                         const std::string& enable = "Y") {
    return {{"Enable", enable},
            {"IP_Address", "127.0.0.1"},
            {"Port", std::to_string(port)},
            {"Slave_ID", "1"},
            {"Type", type},
            {"Address", address},
            {"NPoint", points},
            {"PollTime", poll},
            {"OnChange", "Y"},
            {"OnCMD", "N"},
            {"MaxError", "0"},
            {"Position", position},
            {"Bit", "0"},
            {"Swap", "N"},
            {"SwapWord", "N"},
            {"Index_Topic", topic_index},
            {"Mnemonic", "r-" + address}};
}

/// "ParGen.xml" of a project in working `mode` whose broker is 127.0.0.1:`port`.
inline std::string watch_pargen(int mode, int port, Attrs more = {}) {
    Attrs elements = {{"Working_Mode", std::to_string(mode)},
                      {"MQTT_Server_URL", "127.0.0.1"},
                      {"MQTT_Server_Port", std::to_string(port)},
                      {"MQTT_Client_ID", "gw"},
                      {"MQTT_Keep_Alive", "30"},
                      {"MQTT_Clean_Session", "1"},
                      {"Modbus_TCP_Master_TimeOut", "300"}};
    elements.insert(elements.end(), more.begin(), more.end());
    return pargen_doc(elements);
}

} // namespace kt::test
