#pragma once

#include "common/result.h"
#include "image/image_types.h"
#include "shell/project_layout.h"
#include "tables/template_span.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

// The compile's readers of the three project documents. Each takes the document's root
// element (the first top-level element) and fills the image structures; a value that is
// missing or unreadable takes its default, and only what the documents require fails.
namespace kt {

/// Fills the parameter record and the MQTT configuration from "ParGen.xml". Certificates are
/// read from the project's Certificates folder; only an existing certificate file that
/// cannot be read fails.
Status Read_ParGen(pugi::xml_node root, const std::filesystem::path& project_dir, ImageState& image);

/// The elements of "ParGen.xml" that name a certificate or key file of the project's
/// Certificates folder, in the order the compile reads them.
inline constexpr const char* Certificate_Elements[] = {"TLS_Server_Auth_Certificate",
                                                       "TLS_Client_CA_Certificate",
                                                       "TLS_Client_Auth_Certificate", "TLS_Client_Auth_Key"};

/// The text a certificate element stands for: the lines of the named file in
/// `project_dir`/Certificates, each ended with CR LF, or the name itself when no such file
/// exists there. Only a bare file name is looked up, never a path leading elsewhere.
Result<std::string> Read_Certificate(const std::filesystem::path& project_dir, const std::string& name);

/// Stores the first `max_chars` UTF-16 code units of a UTF-8 text, one byte (the low 8 bits)
/// each, at `at`.
void Put_Byte_Text(TParam_Device& record, std::size_t at, std::string_view text, std::size_t max_chars);

/// First phase of reading "MQTT_Set_Topic.xml" (its bytes): the publish and subscribe topics,
/// in one pass of the conforming parser. Uses the working mode that Read_ParGen stored in
/// `conf.Mode`.
Status Read_MQTT_Set_Topic(std::string_view document, TMQTT& conf);

/// Second phase: assigns every text and array of the MQTT block its block offset and every
/// text its UTF-8 byte count, in the order Pack_MQTT_Conf writes them. Returns the length of
/// the MQTT block.
std::uint64_t Assign_MQTT_Offsets(TMQTT& conf);

/// The text unchanged when `allow` is set, else without its LF and CR characters.
std::string Strip_CR_LF(std::string_view text, bool allow);

/// Device code of a data type name (trimmed, upper case): STRING 0, INT 1, FLOAT 2, BASE64 3,
/// SINT 4, anything else 0.
std::uint32_t DataType_Code(std::string_view text);

/// A slave's "a.b.c.d" as one number, first part in the most significant byte; each part an
/// integer (blanks around it allowed) of which the low 8 bits count. Nothing when the text is
/// not four integers separated by dots.
std::optional<std::uint32_t> Slave_Address_Value(std::string_view text);

/// Modbus function code of a read rule's type (in upper case): COIL STATUS 1, INPUT STATUS 2,
/// HOLDING REGISTER 3, INPUT REGISTER 4, anything else 0.
std::uint8_t Read_Function(std::string_view type_upper);

/// Function code of a write rule: the single-point code (5 coil, 6 register) for one point,
/// else the multiple-point code (15, 16); 0 for any other type.
std::uint8_t Write_Function(std::string_view type_upper, std::int32_t points);

/// Data bytes of an access entry: coils and inputs pack eight points per byte, registers take
/// two bytes each (of the low 8 bits of the count), kept to 8 bits.
std::uint8_t Access_Data_Bytes(std::uint8_t function, std::uint16_t points);

/// Fills the access table from "ModbusTCPM_SetAccess.xml" (its bytes), in one pass of the
/// conforming parser: the enabled read rows, then (when the working mode is not 0) the enabled
/// write rows. Refuses more than 1024 enabled rows.
Status Read_ModbusTCPM_SetAccess(std::string_view document, std::uint8_t mode, ImageState& image);

} // namespace kt
