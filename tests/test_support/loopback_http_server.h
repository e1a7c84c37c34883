#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kt {

/// An HTTP server on 127.0.0.1 (and nowhere else) for tests of HTTP clients. Each connection
/// gets the next scripted answer, sent as raw bytes once the request head has arrived; an
/// answer scripted with hold() is never sent, and its connection stays open until the server
/// stops. Connections beyond the script are closed without an answer.
class LoopbackHttpServer {
public:
    LoopbackHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = 0;
        socklen_t size = sizeof at;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    /// The server's address with a trailing "/".
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    void answer(std::string raw) {
        const std::lock_guard lock(mutex_);
        script_.emplace_back(std::move(raw));
    }
    void hold() {
        const std::lock_guard lock(mutex_);
        script_.emplace_back(std::nullopt);
    }
    /// The request heads received so far, each up to and including its empty line.
    std::vector<std::string> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

    /// A complete answer with a body.
    static std::string response(const std::string& status, const std::string& body,
                                const std::string& headers = {}) {
        return "HTTP/1.1 " + status +
               "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }

private:
    void serve() {
        std::vector<int> held;
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            const std::string head = read_head(fd);
            std::optional<std::optional<std::string>> next;
            {
                const std::lock_guard lock(mutex_);
                requests_.push_back(head);
                if (!script_.empty()) {
                    next = script_.front();
                    script_.pop_front();
                }
            }
            if (next && !*next) {
                held.push_back(fd);
                continue;
            }
            if (next)
                send_all(fd, **next);
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
        for (int fd : held)
            ::close(fd);
    }

    std::string read_head(int fd) const {
        std::string head;
        char buffer[1024];
        while (!stop_ && head.find("\r\n\r\n") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        return head;
    }

    static void send_all(int fd, const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::deque<std::optional<std::string>> script_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace kt
