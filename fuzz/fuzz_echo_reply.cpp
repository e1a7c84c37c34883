// Packets that reach the ping's socket: whatever arrives is either the reply to the request
// being waited for or passed over, and a genuine reply is always recognised.
//
// Input: one byte of flags (bit 0: the packet begins with an IPv4 header, bit 1: the identifier
// is checked), the identifier and the sequence number (two bytes each), then the packet.
#include "fuzz_check.h"
#include "shell/icmp_echo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5)
        return 0;
    const bool raw = (data[0] & 1) != 0;
    const bool check_id = (data[0] & 2) != 0;
    const auto id = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
    const auto sequence = static_cast<std::uint16_t>(data[3] << 8 | data[4]);
    const std::span<const std::uint8_t> packet(data + 5, size - 5);

    const std::optional<std::uint16_t> wanted_id = check_id ? std::optional(id) : std::nullopt;
    if (const auto reply = kt::parse_echo_reply(packet, raw, wanted_id, sequence))
        FUZZ_CHECK(reply->data_size + kt::Icmp_Header_Size <= packet.size());

    // The packet's bytes as the data of a request: the request itself is no reply, and the
    // reply made of it is recognised with all its data.
    const std::string_view echo_data(reinterpret_cast<const char*>(packet.data()), packet.size());
    std::vector<std::uint8_t> request = kt::echo_request_packet(id, sequence, echo_data);
    FUZZ_CHECK(!kt::parse_echo_reply(request, false, id, sequence));
    request[0] = 0;
    request[2] = request[3] = 0;
    const std::uint16_t sum = kt::internet_checksum(request);
    request[2] = static_cast<std::uint8_t>(sum >> 8);
    request[3] = static_cast<std::uint8_t>(sum & 0xFF);
    const auto reply = kt::parse_echo_reply(request, false, id, sequence);
    FUZZ_CHECK(reply && reply->data_size == packet.size());
    FUZZ_CHECK(!kt::parse_echo_reply(request, false, id, static_cast<std::uint16_t>(sequence + 1)));
    return 0;
}
