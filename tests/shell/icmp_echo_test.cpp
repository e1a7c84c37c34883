/*
 * Tests the building and parsing of ICMP echo packets. Local helpers build packets by hand:
 * with_checksum rewrites the checksum bytes, reply_to turns a request into its reply, and
 * with_ip_header puts an IPv4 header in front. echo_request_packet lays out type, code, checksum,
 * identifier, sequence and data. parse_echo_reply accepts a packet only if it is the checksummed
 * echo reply to a given identifier and sequence, first skipping an IPv4 header when told the input
 * is raw.
 */
#include "shell/icmp_echo.h"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>

namespace kt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The packet with its checksum made anew.
Bytes with_checksum(Bytes packet) {
    // The checksum field must be zero while summing, or the old checksum would count in the new
    // one.
    packet[2] = packet[3] = 0;
    const std::uint16_t sum = internet_checksum(packet);
    // The checksum is stored high byte first.
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum & 0xFF);
    return packet;
}

// The reply a host sends to an echo request: type 0, all else the same.
Bytes reply_to(Bytes packet) {
    // Changing the type changes the sum, so the checksum is made again.
    packet[0] = 0;
    return with_checksum(std::move(packet));
}

// A minimal IPv4 header (20 bytes, or more with options) in front of an ICMP packet.
Bytes with_ip_header(const Bytes& icmp, std::uint8_t protocol = 1, std::size_t header = 20) {
    Bytes packet(header + icmp.size(), 0);
    // Version 4 goes in the high nibble and the header length in 4-byte words in the low nibble:
    // 20 bytes gives 0x45, 24 gives 0x46.
    packet[0] = static_cast<std::uint8_t>(0x40 | header / 4);
    // Byte 9 is the protocol; 1 is ICMP, and another value, such as 17 below, is not.
    packet[9] = protocol;
    std::copy(icmp.begin(), icmp.end(), packet.begin() + static_cast<std::ptrdiff_t>(header));
    return packet;
}

TEST(IcmpEcho, RequestPacketCarriesItsFieldsAndAValidChecksum) {
    const Bytes packet = echo_request_packet(0x1234, 0x0102, "abcdefghijklmnopqrstuvwa");
    ASSERT_EQ(packet.size(), 8u + 24u);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    // Identifier 0x1234 and sequence 0x0102 are stored big-endian in bytes 4 to 7.
    EXPECT_EQ((Bytes{packet.begin() + 4, packet.begin() + 8}), (Bytes{0x12, 0x34, 0x01, 0x02}));
    EXPECT_EQ(std::string(packet.begin() + 8, packet.end()), "abcdefghijklmnopqrstuvwa");
    EXPECT_EQ(internet_checksum(packet), 0) << "a packet with its checksum sums to zero";
    // RFC 1071's example: 00 01 f2 03 f4 f5 f6 f7 sums to ddf2, checksum 220d.
    EXPECT_EQ(internet_checksum(Bytes{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}), 0x220d);
    // An odd final byte is padded as the high half: 0x01 sums as 0x0100, whose complement is
    // 0xfeff.
    EXPECT_EQ(internet_checksum(Bytes{0x01}), 0xfeff) << "an odd byte counts as the high half";
}

TEST(IcmpEcho, OnlyTheReplyToTheRequestCounts) {
    const Bytes reply = reply_to(echo_request_packet(7, 3, "abcdefghijklmnopqrstuvwa"));
    Bytes corrupted = reply;
    // Flipping one data bit breaks the checksum while leaving the type, identifier and sequence
    // intact.
    corrupted.at(10) ^= 0x01;
    Bytes unreachable = reply;
    unreachable[0] = 3;
    // A reply with empty data is still accepted, with data size 0.
    const Bytes empty = reply_to(echo_request_packet(7, 3, ""));
    const struct {
        const char* what;
        Bytes packet;
        bool raw;
        // No identifier means the identifier is not checked.
        std::optional<std::uint16_t> id;
        std::optional<std::size_t> data_size; // nothing: not the reply
    } cases[] = {
        {"the reply", reply, false, 7, 24},
        {"the reply, identifier left to the system", reply, false, std::nullopt, 24},
        {"a reply without data", empty, false, 7, 0},
        {"behind an IPv4 header", with_ip_header(reply), true, 7, 24},
        {"behind an IPv4 header with options", with_ip_header(reply, 1, 24), true, 7, 24},
        {"the request itself, as a raw socket sees it", echo_request_packet(7, 3, "x"), false, 7,
         std::nullopt},
        {"a reply to an earlier request", reply_to(echo_request_packet(7, 2, "x")), false, 7, std::nullopt},
        {"a reply to another program", reply, false, 8, std::nullopt},
        {"another ICMP message", with_checksum(unreachable), false, 7, std::nullopt},
        {"a broken checksum", corrupted, false, 7, std::nullopt},
        {"shorter than an ICMP header", Bytes(reply.begin(), reply.begin() + 7), false, 7, std::nullopt},
        {"nothing", Bytes{}, false, 7, std::nullopt},
        {"an IPv4 header without ICMP", with_ip_header(reply, 17), true, 7, std::nullopt},
        {"an IPv6 version field",
         [&] {
             Bytes p = with_ip_header(reply);
             // 0x65 claims version 6 with a 20-byte header, so the otherwise valid packet is
             // refused.
             p[0] = 0x65;
             return p;
         }(),
         true, 7, std::nullopt},
        {"a header length beyond the packet", Bytes{0x4F, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true, 7, std::nullopt},
        {"a header length below the minimum", with_ip_header(reply, 1, 16), true, 7, std::nullopt},
    };
    for (const auto& c : cases) {
        // Sequence 3 is expected throughout. Raw cases carry an IPv4 header whose length field
        // must lie between 20 bytes and the packet's size; 0x4F claims 60 bytes in a 10-byte
        // packet.
        const auto parsed = parse_echo_reply(c.packet, c.raw, c.id, 3);
        EXPECT_EQ(parsed.has_value(), c.data_size.has_value()) << c.what;
        // Data size is compared only when the packet was accepted.
        if (parsed && c.data_size) {
            EXPECT_EQ(parsed->data_size, *c.data_size) << c.what;
        }
    }
}

} // namespace
} // namespace kt
