#pragma once

#include "shell/build_info.h"

// Identity of the one product this program configures.
namespace kt {

inline constexpr const char* SW_Code = "KT40551";
inline constexpr const char* SW_Desc = "Modbus TCP Master / MQTT - Converter";
inline constexpr const char* SW_Caption = "Tarvex - Configurator KT40551 - Modbus TCP Master / MQTT ";
/// The version of the build (project VERSION in CMake); the version check compares it.
inline constexpr const char* SW_Version = KT_VERSION;
inline constexpr const char* SW_Doc_Code = "DN40551";
inline constexpr const char* SW_HW_Code = "MR40551";

/// The comment every project document carries after its root element.
inline constexpr const char* Document_Version_Comment = "SW_VERSION = " KT_VERSION;

// The version check reads a version as a digit, a point and three digits (1.203 is 1203).
static_assert(
    [] {
        const char* v = KT_VERSION;
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        return digit(v[0]) && v[1] == '.' && digit(v[2]) && digit(v[3]) && digit(v[4]) && v[5] == '\0';
    }(),
    "the project VERSION must be a digit, a point and three digits, such as 1.203");

} // namespace kt
