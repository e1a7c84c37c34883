#pragma once

// Identity of the one product this program configures.
namespace kt {

inline constexpr const char* SW_Code = "KT40551";
inline constexpr const char* SW_Desc = "Modbus TCP Master / MQTT - Converter";
inline constexpr const char* SW_Caption = "Tarvex - Configurator KT40551 - Modbus TCP Master / MQTT ";
inline constexpr const char* SW_Version = "1.203";
inline constexpr const char* SW_Doc_Code = "DN40551";
inline constexpr const char* SW_HW_Code = "MR40551";

/// The comment every project document carries after its root element.
inline constexpr const char* Document_Version_Comment = "SW_VERSION = 1.203";

} // namespace kt
