/*
 * Checks and converts the text values that the windows and the image compiler share: a dotted IPv4
 * address split into four parts, an APN authentication name turned into the device's digit, and
 * the fixed pair of protocol names.
 */
#include "shell/comon.h"

#include "common/text.h"

namespace kt {

bool Check_IP_Text(std::string_view text, std::array<std::string, 4>& parts) {
    std::string_view rest = trim(text);
    // Exactly three dots must be found. The trimmed text after the third dot is the fourth part,
    // so " 10 . 0.0.1 " gives "10", "0", "0" and "1".
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos)
            return false;
        parts[i] = std::string(trim(rest.substr(0, dot)));
        rest = trim(rest.substr(dot + 1));
    }
    parts[3] = std::string(rest);
    for (const std::string& part : parts) {
        const std::int32_t value = int_or(part, 1000);
        if (value < 0 || value > 255)
            return false;
    }
    return true;
}

std::string AuthType_Index(std::string_view text) {
    const std::string upper = upper_ascii(text);
    if (upper == "PAP")
        return "1";
    if (upper == "CHAP")
        return "2";
    if (upper == "PAP OR CHAP")
        return "3";
    return "0";
}

int Get_Protocols(std::string& first, std::string& second) {
    first = "MQTT";
    second = "Modbus TCP Master";
    return 2;
}

} // namespace kt
