#pragma once

// What a project folder holds: its three documents, the folder of the certificates that the
// image takes in, and the folder of the bank files.
namespace kt {

inline constexpr const char* ParGen_File = "ParGen.xml";
inline constexpr const char* MQTT_Set_Topic_File = "MQTT_Set_Topic.xml";
inline constexpr const char* ModbusTCPM_SetAccess_File = "ModbusTCPM_SetAccess.xml";
inline constexpr const char* Certificates_Folder = "Certificates";
inline constexpr const char* Bin_Folder = "bin";

} // namespace kt
