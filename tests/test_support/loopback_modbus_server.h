#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <modbus.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A libmodbus TCP server on 127.0.0.1 in a thread of the test, with a small register map; it
// answers only its own slave ID and refers other IDs back with the gateway exception, as a
// Modbus gateway in front of serial devices does.
namespace kt::test {

inline int bound_port(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

/// A loopback port on which nothing listens (taken and given back at once).
inline int free_loopback_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int port = bound_port(fd);
    close(fd);
    return port;
}

/// A socket that listens on loopback and never accepts or answers: the kernel completes the
/// connection, and nothing ever comes back.
class SilentListener {
public:
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 8) != 0)
            throw std::runtime_error("no silent listener");
        port_ = bound_port(fd_);
    }
    ~SilentListener() { close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class LoopbackModbusServer {
public:
    static constexpr int Slave_ID = 1;
    static constexpr int Points = 8;

    /// The small map of the tests of the test read.
    LoopbackModbusServer()
        : LoopbackModbusServer(Points, [](modbus_mapping_t& map) {
              for (int i = 0; i < Points; ++i) {
                  map.tab_registers[i] = static_cast<std::uint16_t>(((2 * i + 1) << 8) | (2 * i + 2));
                  map.tab_input_registers[i] = static_cast<std::uint16_t>(0x1112 + 0x0202 * i);
              }
              const std::uint8_t coils[Points] = {1, 0, 1, 1, 0, 0, 1, 0};
              const std::uint8_t inputs[Points] = {0, 1, 1, 0, 1, 0, 0, 1};
              for (int i = 0; i < Points; ++i) {
                  map.tab_bits[i] = coils[i];
                  map.tab_input_bits[i] = inputs[i];
              }
          }) {}

    /// A map of `points` of each kind, all 0 until `fill` sets them.
    LoopbackModbusServer(int points, const std::function<void(modbus_mapping_t&)>& fill) {
        ctx_ = modbus_new_tcp("127.0.0.1", 0);
        map_ = modbus_mapping_new(points, points, points, points);
        if (!ctx_ || !map_)
            throw std::runtime_error("no Modbus server");
        fill(*map_);
        listen_fd_ = modbus_tcp_listen(ctx_, 4);
        if (listen_fd_ < 0)
            throw std::runtime_error("Modbus server does not listen");
        port_ = bound_port(listen_fd_);
        modbus_set_indication_timeout(ctx_, 0, 100000);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackModbusServer() {
        stop_ = true;
        thread_.join();
        close(listen_fd_);
        modbus_mapping_free(map_);
        modbus_free(ctx_);
    }
    LoopbackModbusServer(const LoopbackModbusServer&) = delete;
    LoopbackModbusServer& operator=(const LoopbackModbusServer&) = delete;

    int port() const { return port_; }
    /// Requests other than reads (functions 1 to 4) that arrived.
    int other_requests() const { return other_requests_; }
    /// Reads (functions 1 to 4) that arrived.
    int reads() const { return reads_; }

private:
    void serve() {
        while (!stop_) {
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(listen_fd_, &ready);
            timeval wait{0, 100000};
            if (select(listen_fd_ + 1, &ready, nullptr, nullptr, &wait) <= 0)
                continue;
            int fd = listen_fd_;
            if (modbus_tcp_accept(ctx_, &fd) < 0)
                continue;
            std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
            while (!stop_) {
                const int n = modbus_receive(ctx_, query);
                if (n < 0 && errno == ETIMEDOUT)
                    continue;
                if (n < 0)
                    break;
                if (n == 0)
                    continue;
                const int function = query[7];
                if (function < 1 || function > 4)
                    ++other_requests_;
                else
                    ++reads_;
                if (query[6] != Slave_ID)
                    modbus_reply_exception(ctx_, query, MODBUS_EXCEPTION_GATEWAY_TARGET);
                else
                    modbus_reply(ctx_, query, n, map_);
            }
            modbus_close(ctx_);
        }
    }

    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> other_requests_{0};
    std::atomic<int> reads_{0};
    std::thread thread_;
};

} // namespace kt::test
