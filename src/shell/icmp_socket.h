#pragma once

#include "shell/icmp_echo.h"

namespace kt {

/// The system's ICMP echo through a socket: an unprivileged ICMP datagram socket where the
/// system allows it (on Linux, net.ipv4.ping_group_range holds one of the program's groups),
/// otherwise a raw ICMP socket, which needs the right to open raw sockets.
class SocketIcmpEcho : public IcmpEcho {
public:
    EchoOpening open(const Ipv4Address& to) override;
};

} // namespace kt
