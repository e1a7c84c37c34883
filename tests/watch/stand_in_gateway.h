#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <modbus.h>
#include <mosquitto.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stand-in for the running gateway on a loopback broker: it publishes on chosen topics at
// chosen intervals, and writes the number of each message on its command topic into a holding
// register of a Modbus server, as the gateway's write rule would.
namespace kt::test {

class StandInGateway {
public:
    struct Publication {
        std::string topic;
        std::string payload;
        int every_ms;
        int count;        ///< how many, -1 for as many as the time allows
        int start_ms = 0; ///< when the first one goes out
    };
    /// Where a command's number is written: a holding register of a Modbus server on loopback.
    struct CommandTarget {
        std::string topic;
        int modbus_port;
        int register_address;
    };

    StandInGateway(int broker_port, std::vector<Publication> publications,
                   std::vector<CommandTarget> commands = {})
        : publications_(std::move(publications)), commands_(std::move(commands)) {
        mosquitto_lib_init();
        mosq_ = mosquitto_new("stand-in-gateway", true, this);
        mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
            static_cast<StandInGateway*>(self)->command(m);
        });
        connected_ = mosquitto_connect(mosq_, "127.0.0.1", broker_port, 30) == MOSQ_ERR_SUCCESS;
        for (const CommandTarget& c : commands_)
            mosquitto_subscribe(mosq_, nullptr, c.topic.c_str(), 1);
        mosquitto_loop_start(mosq_);
        thread_ = std::thread([this] { publish(); });
    }
    ~StandInGateway() {
        stop_ = true;
        thread_.join();
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
        mosquitto_destroy(mosq_);
    }
    StandInGateway(const StandInGateway&) = delete;
    StandInGateway& operator=(const StandInGateway&) = delete;

    bool connected() const { return connected_; }
    /// Messages published so far on a topic.
    int published(const std::string& topic) {
        std::lock_guard<std::mutex> hold(lock_);
        int n = 0;
        for (const std::string& t : sent_)
            n += t == topic;
        return n;
    }
    /// The Modbus writes it made.
    int writes() const { return writes_; }
    /// The payloads that arrived on its command topics.
    std::vector<std::string> commands() {
        std::lock_guard<std::mutex> hold(lock_);
        return received_;
    }

private:
    void publish() {
        const auto start = std::chrono::steady_clock::now();
        std::vector<int> done(publications_.size(), 0);
        while (!stop_) {
            const auto now = std::chrono::steady_clock::now();
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
            for (std::size_t i = 0; i < publications_.size(); ++i) {
                const Publication& p = publications_[i];
                if ((p.count >= 0 && done[i] >= p.count) ||
                    ms < p.start_ms + static_cast<long long>(done[i]) * p.every_ms)
                    continue;
                mosquitto_publish(mosq_, nullptr, p.topic.c_str(), static_cast<int>(p.payload.size()),
                                  p.payload.data(), 0, false);
                ++done[i];
                std::lock_guard<std::mutex> hold(lock_);
                sent_.push_back(p.topic);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds{5});
        }
    }
    void command(const mosquitto_message* m) {
        const std::string payload(static_cast<const char*>(m->payload),
                                  static_cast<std::size_t>(m->payloadlen));
        {
            std::lock_guard<std::mutex> hold(lock_);
            received_.push_back(payload);
        }
        const std::size_t digit = payload.find_first_of("0123456789");
        if (digit == std::string::npos)
            return;
        const int value = std::atoi(payload.c_str() + digit);
        for (const CommandTarget& c : commands_) {
            bool matches = false;
            mosquitto_topic_matches_sub(c.topic.c_str(), m->topic, &matches);
            if (!matches)
                continue;
            modbus_t* ctx = modbus_new_tcp("127.0.0.1", c.modbus_port);
            modbus_set_slave(ctx, 1);
            if (modbus_connect(ctx) == 0 &&
                modbus_write_register(ctx, c.register_address, static_cast<std::uint16_t>(value)) == 1)
                ++writes_;
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }

    std::vector<Publication> publications_;
    std::vector<CommandTarget> commands_;
    mosquitto* mosq_ = nullptr;
    bool connected_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> writes_{0};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> sent_;
    std::vector<std::string> received_;
};

} // namespace kt::test
