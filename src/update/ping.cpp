/*
 * Pings a dotted IPv4 address through an IcmpEcho session: it opens one session, then sends
 * numbered echo requests. Each request gets up to Ping_Reply_Timeout of short receive polls, and
 * the caller's keep_going hook runs between polls. The loop ends after Ping_Successes data
 * replies, on any error or stop, or once Ping_Limit has passed since the call.
 */
#include "update/ping.h"

#include "common/text.h"
#include "shell/comon.h"

namespace kt {

// A reply counts as a data reply when it carries at least one byte.
Ping_Res PingReply(const EchoReply& reply) {
    return reply.data_size > 0 ? Ping_Data_Reply : Ping_Empty_Reply;
}

std::optional<Ipv4Address> ping_address(std::string_view text) {
    std::array<std::string, 4> parts;
    if (!Check_IP_Text(text, parts))
        return std::nullopt;
    Ipv4Address address{};
    // Each part becomes one byte of the address in order.
    for (std::size_t i = 0; i < parts.size(); ++i)
        address[i] = static_cast<std::uint8_t>(int_or(parts[i], 0));
    return address;
}

Ping_Outcome Send_Ping(IcmpEcho& echo, std::string_view address, const Ping_Hooks& hooks) {
    Ping_Outcome out;
    // Taken before the address is parsed, so Ping_Limit counts from the call itself.
    const std::chrono::milliseconds start = hooks.now();
    const std::optional<Ipv4Address> to = ping_address(address);
    if (!to) {
        out.failure = "\"" + std::string(address) + "\" is not an IPv4 address";
        return out;
    }
    EchoOpening opening = echo.open(*to);
    if (!opening.session) {
        out.not_allowed = opening.not_allowed;
        out.failure = opening.reason;
        return out;
    }
    EchoSession& session = *opening.session;
    int successes = 0;
    std::uint16_t sequence = 0;
    do {
        const std::chrono::milliseconds t = hooks.now();
        ++sequence;
        out.ping_res = Ping_No_Reply;
        if (Status sent = session.send(sequence, Ping_Data); !sent) {
            out.failure = sent.error().message;
            return out;
        }
        ++out.requests;
        // A reply of either kind ends the wait, but only a data reply counts as a success.
        while (out.ping_res == Ping_No_Reply && hooks.now() - t <= Ping_Reply_Timeout) {
            Result<std::optional<EchoReply>> reply = session.receive(sequence, Ping_Poll);
            if (!reply) {
                out.failure = reply.error().message;
                return out;
            }
            if (*reply)
                out.ping_res = PingReply(**reply);
            if (!hooks.keep_going()) {
                out.stopped = true;
                return out;
            }
        }
        // Successes need not be consecutive: data, none, data stops after the third request.
        // Otherwise the loop runs until Ping_Limit, and answered reflects only the last request.
        if (out.ping_res == Ping_Data_Reply && ++successes == Ping_Successes)
            break;
    } while (hooks.now() - start <= Ping_Limit);
    out.answered = out.ping_res == Ping_Data_Reply;
    return out;
}

} // namespace kt
