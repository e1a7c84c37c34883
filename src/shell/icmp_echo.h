#pragma once

#include "common/result.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ICMP echo ("ping") of an IPv4 address: the interface through which the update window pings
// the gateway, and the packet rules of its socket implementation.
namespace kt {

/// An IPv4 address, first part first.
using Ipv4Address = std::array<std::uint8_t, 4>;

/// An echo reply that answered one request.
struct EchoReply {
    std::size_t data_size = 0; ///< bytes of echo data the reply carries
};

/// An open echo channel toward one address.
class EchoSession {
public:
    virtual ~EchoSession() = default;
    /// Sends one echo request carrying `data`.
    virtual Status send(std::uint16_t sequence, std::string_view data) = 0;
    /// Waits up to `wait` for the echo reply to request `sequence`; other packets, replies to
    /// earlier requests among them, are passed over. Nothing when no such reply came in time.
    virtual Result<std::optional<EchoReply>> receive(std::uint16_t sequence,
                                                     std::chrono::milliseconds wait) = 0;
};

/// The result of opening an echo channel.
struct EchoOpening {
    std::unique_ptr<EchoSession> session; ///< null when no channel could be opened
    bool not_allowed = false;             ///< the system refuses this program every kind of echo socket
    std::string reason;                   ///< why no channel was opened
};

/// The system's ICMP echo facility.
class IcmpEcho {
public:
    virtual ~IcmpEcho() = default;
    virtual EchoOpening open(const Ipv4Address& to) = 0;
};

// Packet rules (RFC 792): an echo request or reply is type (8 or 0), code 0, the checksum, the
// identifier and the sequence number, all 16-bit values in network byte order, then the data.

inline constexpr std::size_t Icmp_Header_Size = 8;

/// The Internet checksum (RFC 1071) of `bytes`.
std::uint16_t internet_checksum(std::span<const std::uint8_t> bytes);

/// An echo request packet with its checksum.
std::vector<std::uint8_t> echo_request_packet(std::uint16_t id, std::uint16_t sequence,
                                              std::string_view data);

/// The echo reply to request `sequence` (and identifier `id`, when given) held in `packet`, which
/// begins with an IPv4 header when `with_ip_header` is set (raw sockets). Nothing for any other
/// packet: another ICMP message, a reply to another request, a broken checksum or a short packet.
std::optional<EchoReply> parse_echo_reply(std::span<const std::uint8_t> packet, bool with_ip_header,
                                          std::optional<std::uint16_t> id, std::uint16_t sequence);

} // namespace kt
