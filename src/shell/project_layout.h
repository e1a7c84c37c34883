#pragma once

#include <cstddef>

// What a project folder holds: its three documents, the folder of the certificates that the
// image takes in, and the folder and names of the bank files.
namespace kt {

inline constexpr const char* ParGen_File = "ParGen.xml";
inline constexpr const char* MQTT_Set_Topic_File = "MQTT_Set_Topic.xml";
inline constexpr const char* ModbusTCPM_SetAccess_File = "ModbusTCPM_SetAccess.xml";
inline constexpr const char* Certificates_Folder = "Certificates";
inline constexpr const char* Bin_Folder = "bin";
inline constexpr const char* Bank1_File = "bank1.bin";
inline constexpr const char* Bank2_File = "bank2.bin";

// Sizes far beyond any valid document of each kind; a larger file is refused unread. The
// certificates and the templates of the topic table have no length of their own, but
// together they must fit the 480 KB MQTT block of bank 2.
inline constexpr std::size_t ParGen_Max_Bytes = std::size_t{8} << 20;
inline constexpr std::size_t MQTT_Set_Topic_Max_Bytes = std::size_t{32} << 20;
inline constexpr std::size_t ModbusTCPM_SetAccess_Max_Bytes = std::size_t{16} << 20;
inline constexpr std::size_t Certificate_Max_Bytes = std::size_t{8} << 20;

} // namespace kt
