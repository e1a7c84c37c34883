/*
 * Implements the echo channel with POSIX sockets. open tries an unprivileged ICMP datagram socket
 * first and turns to a raw socket only when the first is refused. The session owns the descriptor,
 * sends requests built by echo_request_packet and reads packets until parse_echo_reply accepts one
 * or the wait runs out. The raw flag decides both whether replies begin with an IPv4 header and
 * whether the identifier is checked.
 */
#include "shell/icmp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace kt {

namespace {

std::string why(int err) {
    return std::strerror(err);
}

// These errors mean the system forbids or does not offer this kind of socket, unlike failures such
// as running out of descriptors.
bool is_refusal(int err) {
    return err == EPERM || err == EACCES || err == EPROTONOSUPPORT || err == ESOCKTNOSUPPORT;
}

class SocketSession : public EchoSession {
public:
    SocketSession(int fd, bool raw, const Ipv4Address& to) : fd_(fd), raw_(raw) {
        std::memset(&to_, 0, sizeof to_);
        to_.sin_family = AF_INET;
        std::memcpy(&to_.sin_addr, to.data(), to.size());
        // A datagram socket's identifier is chosen by the system; a raw socket's is ours.
        id_ = static_cast<std::uint16_t>(std::random_device{}());
    }
    // The session owns the descriptor and closes it exactly once, which is why copying is deleted.
    ~SocketSession() override { ::close(fd_); }
    SocketSession(const SocketSession&) = delete;
    SocketSession& operator=(const SocketSession&) = delete;

    Status send(std::uint16_t sequence, std::string_view data) override {
        const std::vector<std::uint8_t> packet = echo_request_packet(id_, sequence, data);
        ssize_t n;
        do {
            n = ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
                         sizeof to_);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return Error{"Cannot send an echo request: " + why(errno)};
        return {};
    }

    Result<std::optional<EchoReply>> receive(std::uint16_t sequence,
                                             std::chrono::milliseconds wait) override {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            // The time left is computed again on every turn, so skipped packets and interrupted
            // waits never extend the total wait. A negative remainder is clamped to 0, which makes
            // poll return at once.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            const int ready =
                ::poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
            if (ready < 0 && errno != EINTR)
                return Error{"Cannot wait for an echo reply: " + why(errno)};
            // After an interruption or a timeout, only a passed deadline ends the wait with no
            // reply; otherwise the loop waits for the time that is left.
            if (ready <= 0) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return std::optional<EchoReply>{};
                continue;
            }
            sockaddr_in from{};
            socklen_t from_size = sizeof from;
            // MSG_DONTWAIT keeps the read from blocking if the packet that poll announced is no
            // longer there; in that case the loop goes back to poll.
            const ssize_t n = ::recvfrom(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&from), &from_size);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                return Error{"Cannot receive an echo reply: " + why(errno)};
            }
            // A raw socket sees every ICMP packet of the machine; only the pinged address answers.
            if (from.sin_addr.s_addr != to_.sin_addr.s_addr)
                continue;
            const std::span<const std::uint8_t> packet(buffer_.data(), static_cast<std::size_t>(n));
            if (auto reply =
                    parse_echo_reply(packet, raw_, raw_ ? std::optional(id_) : std::nullopt, sequence))
                return std::optional<EchoReply>(*reply);
        }
    }

private:
    int fd_;
    bool raw_;
    sockaddr_in to_;
    std::uint16_t id_;
    // The buffer is large enough for the largest IPv4 datagram, so a read never cuts a packet
    // short.
    std::array<std::uint8_t, 65536> buffer_{};
};

} // namespace

EchoOpening SocketIcmpEcho::open(const Ipv4Address& to) {
    EchoOpening opening;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    bool raw = false;
    // Only a refusal leads to the raw socket; any other error of the datagram socket is reported
    // as it is.
    if (fd < 0 && is_refusal(errno)) {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (fd < 0) {
        // not_allowed is set when the last attempt was refused, which after the fallback means
        // that both kinds of socket were refused.
        opening.not_allowed = is_refusal(errno);
        opening.reason = "Cannot open an ICMP socket: " + why(errno);
        return opening;
    }
    opening.session = std::make_unique<SocketSession>(fd, raw, to);
    return opening;
}

} // namespace kt
