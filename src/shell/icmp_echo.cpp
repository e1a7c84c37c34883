/*
 * Builds and reads ICMP echo packets for the socket sessions. echo_request_packet lays out the
 * header in network byte order and fills in the checksum last. parse_echo_reply strips an optional
 * IPv4 header and accepts only a reply whose type, code, checksum, identifier and sequence all
 * fit.
 */
#include "shell/icmp_echo.h"

namespace kt {

namespace {

constexpr std::uint8_t Echo_Reply = 0;
constexpr std::uint8_t Echo_Request = 8;
constexpr std::uint8_t Ipv4_Version = 4;
constexpr std::uint8_t Icmp_Protocol = 1;

std::uint16_t get_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void put_u16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace

std::uint16_t internet_checksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    // The bytes are summed as big-endian 16-bit words. An odd last byte counts as the high byte of
    // a word padded with zero, and carries are folded back in, so 0x1FFFE becomes 0xFFFF.
    for (; i + 1 < bytes.size(); i += 2)
        sum += get_u16(bytes, i);
    if (i < bytes.size())
        sum += static_cast<std::uint32_t>(bytes[i]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

std::vector<std::uint8_t> echo_request_packet(std::uint16_t id, std::uint16_t sequence,
                                              std::string_view data) {
    std::vector<std::uint8_t> packet(Icmp_Header_Size + data.size());
    packet[0] = Echo_Request;
    packet[1] = 0;
    put_u16(packet, 4, id);
    put_u16(packet, 6, sequence);
    for (std::size_t i = 0; i < data.size(); ++i)
        packet[Icmp_Header_Size + i] = static_cast<std::uint8_t>(data[i]);
    // The checksum field at bytes 2 and 3 is still zero here from the vector's
    // value-initialisation, which the checksum needs.
    put_u16(packet, 2, internet_checksum(packet));
    return packet;
}

std::optional<EchoReply> parse_echo_reply(std::span<const std::uint8_t> packet, bool with_ip_header,
                                          std::optional<std::uint16_t> id, std::uint16_t sequence) {
    if (with_ip_header) {
        if (packet.empty() || packet[0] >> 4 != Ipv4_Version)
            return std::nullopt;
        // The header length is the low four bits, counted in 32-bit words: 0x45 gives 5 × 4 = 20
        // bytes.
        const std::size_t header = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
        if (header < 20 || packet.size() < header || packet[9] != Icmp_Protocol)
            return std::nullopt;
        packet = packet.subspan(header);
    }
    if (packet.size() < Icmp_Header_Size || packet[0] != Echo_Reply || packet[1] != 0)
        return std::nullopt;
    // A packet that carries its correct checksum sums to 0xFFFF, whose complement is 0; any other
    // result means a damaged packet.
    if (internet_checksum(packet) != 0)
        return std::nullopt;
    if ((id && get_u16(packet, 4) != *id) || get_u16(packet, 6) != sequence)
        return std::nullopt;
    return EchoReply{packet.size() - Icmp_Header_Size};
}

} // namespace kt
