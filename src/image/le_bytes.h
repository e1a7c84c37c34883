#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Little-endian byte writers and readers at explicit offsets. The image's layout is a file
// format, so every number goes through these instead of copying a struct whose layout the
// compiler decides. The caller keeps every offset inside the buffer.
namespace kt::le {

inline void put_u8(std::span<std::uint8_t> buf, std::size_t at, std::uint32_t value) {
    buf[at] = static_cast<std::uint8_t>(value);
}

inline void put_u16(std::span<std::uint8_t> buf, std::size_t at, std::uint32_t value) {
    buf[at] = static_cast<std::uint8_t>(value);
    buf[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_u32(std::span<std::uint8_t> buf, std::size_t at, std::uint32_t value) {
    buf[at] = static_cast<std::uint8_t>(value);
    buf[at + 1] = static_cast<std::uint8_t>(value >> 8);
    buf[at + 2] = static_cast<std::uint8_t>(value >> 16);
    buf[at + 3] = static_cast<std::uint8_t>(value >> 24);
}

inline void put_i32(std::span<std::uint8_t> buf, std::size_t at, std::int32_t value) {
    put_u32(buf, at, static_cast<std::uint32_t>(value));
}

inline std::uint8_t get_u8(std::span<const std::uint8_t> buf, std::size_t at) {
    return buf[at];
}

inline std::uint16_t get_u16(std::span<const std::uint8_t> buf, std::size_t at) {
    return static_cast<std::uint16_t>(buf[at] | (buf[at + 1] << 8));
}

inline std::uint32_t get_u32(std::span<const std::uint8_t> buf, std::size_t at) {
    return static_cast<std::uint32_t>(buf[at]) | (static_cast<std::uint32_t>(buf[at + 1]) << 8) |
           (static_cast<std::uint32_t>(buf[at + 2]) << 16) | (static_cast<std::uint32_t>(buf[at + 3]) << 24);
}

inline std::int32_t get_i32(std::span<const std::uint8_t> buf, std::size_t at) {
    return static_cast<std::int32_t>(get_u32(buf, at));
}

} // namespace kt::le
