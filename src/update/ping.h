#pragma once

#include "shell/icmp_echo.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// The update window's ping of the gateway: up to 5 s of echo requests, each given 400 ms for its
// reply, until two of them were answered with data.
namespace kt {

/// The data of every echo request.
inline constexpr std::string_view Ping_Data = "abcdefghijklmnopqrstuvwa";
inline constexpr std::chrono::milliseconds Ping_Reply_Timeout{400};
inline constexpr std::chrono::milliseconds Ping_Limit{5000};
/// How long the ping waits for a reply before it lets the windows go on.
inline constexpr std::chrono::milliseconds Ping_Poll{10};
inline constexpr int Ping_Successes = 2;

/// `ping_res`: what came back for the last echo request.
enum Ping_Res : int {
    Ping_No_Reply = 0,    ///< no reply yet, or the ping failed
    Ping_Data_Reply = 1,  ///< an echo reply with data
    Ping_Empty_Reply = 2, ///< an echo reply without data
};

/// The classification of an echo reply by the data it carries.
Ping_Res PingReply(const EchoReply& reply);

/// How a ping went.
struct Ping_Outcome {
    bool answered = false; ///< the address answered: ping_res is 1 at the end
    Ping_Res ping_res = Ping_No_Reply;
    bool not_allowed = false; ///< the system lets this program send no echo request at all
    bool stopped = false;     ///< `keep_going` ended the ping early
    std::string failure;      ///< what ended the ping early (an address that is not one, a socket error)
    int requests = 0;         ///< echo requests sent
};

/// What the ping needs from its surroundings.
struct Ping_Hooks {
    std::function<std::chrono::milliseconds()> now; ///< a monotonic clock
    /// Runs between the short waits for a reply, so that the windows stay responsive; false
    /// stops the ping at once.
    std::function<bool()> keep_going;
};

/// Pings `address` (a dotted IPv4 address; names are not looked up). Each request is judged by
/// its own reply: ping_res is cleared before every request, so a reply to one request never
/// counts for the next.
Ping_Outcome Send_Ping(IcmpEcho& echo, std::string_view address, const Ping_Hooks& hooks);

/// The address of a dotted IPv4 text as the update window's edits give it (blanks around the
/// parts and leading zeros allowed, every part decimal); nothing when it is not one.
std::optional<Ipv4Address> ping_address(std::string_view text);

} // namespace kt
