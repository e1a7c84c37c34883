#pragma once

#include <array>
#include <string>
#include <string_view>

// Value functions shared by the windows and the image compiler.
namespace kt {

/// Splits and checks a dotted IPv4 address text. The parts found are stored in `parts` in
/// address order even when the result is false; parts not reached keep their values.
/// True when the text has four parts that are decimal integers from 0 to 255.
bool Check_IP_Text(std::string_view text, std::array<std::string, 4>& parts);

/// The device's code of an APN authentication type: "NONE" "0", "PAP" "1", "CHAP" "2",
/// "PAP OR CHAP" "3", compared in upper case without trimming; any other text "0".
std::string AuthType_Index(std::string_view text);

/// The two protocol sides of this product ("MQTT" and "Modbus TCP Master"); returns 2.
int Get_Protocols(std::string& first, std::string& second);

} // namespace kt
