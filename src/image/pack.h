#pragma once

#include "image/image_types.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The packers that turn the image structures into the bytes of the two bank files. Each
// writes from a start position and returns the position after its last byte; a write that
// would not fit is left out entirely, and the caller sees it in the returned position.
namespace kt {

/// Writes the 1024 access entries (32 bytes each) and returns start + 32768.
std::size_t Pack_ModbusTCPM_Access(const std::vector<TModbusTCPM_Access>& table, std::size_t start,
                                   std::span<std::uint8_t> buf);

/// Writes the MQTT block whose first byte the gateway holds at `block_address`. The offsets
/// must have been assigned by Assign_MQTT_Offsets; when `offsets_agree` is given it tells
/// whether every item was written exactly at its recorded offset.
std::size_t Pack_MQTT_Conf(const TMQTT& conf, std::uint32_t block_address, std::size_t start,
                           std::span<std::uint8_t> buf, bool* offsets_agree = nullptr);

/// Writes a 12-byte text descriptor: its address, its length, its address again (addresses 0
/// for an empty text). Returns pos + 12.
std::size_t Put_MQTTString(const TMQTTString& s, std::uint32_t block_address, std::size_t pos,
                           std::span<std::uint8_t> buf);

/// Writes a text's UTF-8 bytes and a zero byte, or nothing for an empty text.
std::size_t Put_CString(std::string_view text, std::size_t pos, std::span<std::uint8_t> buf);

/// The 32-bit sum of the record's bytes 0x000 to 0x7FB.
std::uint32_t Param_Device_Checksum(const TParam_Device& record);

/// Stores the checksum at 0x7FC and copies the 2048 bytes; returns start + 2048.
std::size_t Pack_Param_Device(TParam_Device& record, std::size_t start, std::span<std::uint8_t> buf);

} // namespace kt
