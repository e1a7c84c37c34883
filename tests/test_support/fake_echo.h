#pragma once

#include "shell/icmp_echo.h"

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kt {

/// A clock that moves only when a test double waits on it.
struct FakeClock {
    std::chrono::milliseconds now{0};
};

/// Test double of the ICMP echo: each request is answered by the next scripted reply (or by
/// `otherwise` once the script is used up), after that reply's delay on the fake clock. Waiting
/// for a reply moves the clock on; nothing else does.
class FakeEcho : public IcmpEcho {
public:
    struct Reply {
        std::optional<std::size_t> data_size; ///< nothing: the request is never answered
        std::chrono::milliseconds delay{5};
    };

    explicit FakeEcho(FakeClock& clock) : clock_(clock) {}

    std::deque<Reply> replies;
    Reply otherwise{std::nullopt};
    bool not_allowed = false;        ///< refuse to open, as a system without ping rights does
    std::string send_failure;        ///< when set, every request fails to go out with this reason
    std::function<void()> on_wait;   ///< runs whenever the pinging code waits for a reply
    std::vector<Ipv4Address> opened; ///< the addresses echo channels were opened to
    std::vector<std::string> sent;   ///< the data of every request sent

    EchoOpening open(const Ipv4Address& to) override {
        EchoOpening opening;
        if (not_allowed) {
            opening.not_allowed = true;
            opening.reason = "Operation not permitted";
            return opening;
        }
        opened.push_back(to);
        opening.session = std::make_unique<Session>(*this);
        return opening;
    }

private:
    struct Pending {
        std::uint16_t sequence;
        Reply reply;
        std::chrono::milliseconds due;
    };

    class Session : public EchoSession {
    public:
        explicit Session(FakeEcho& echo) : echo_(echo) {}
        Status send(std::uint16_t sequence, std::string_view data) override {
            if (!echo_.send_failure.empty())
                return Error{echo_.send_failure};
            echo_.sent.emplace_back(data);
            Reply r = echo_.otherwise;
            if (!echo_.replies.empty()) {
                r = echo_.replies.front();
                echo_.replies.pop_front();
            }
            pending_ = Pending{sequence, r, echo_.clock_.now + r.delay};
            return {};
        }
        Result<std::optional<EchoReply>> receive(std::uint16_t sequence,
                                                 std::chrono::milliseconds wait) override {
            if (echo_.on_wait)
                echo_.on_wait();
            std::chrono::milliseconds& now = echo_.clock_.now;
            if (pending_ && pending_->sequence == sequence && pending_->reply.data_size &&
                pending_->due <= now + wait) {
                now = std::max(now, pending_->due);
                const EchoReply reply{*pending_->reply.data_size};
                pending_.reset();
                return std::optional<EchoReply>(reply);
            }
            now += wait;
            return std::optional<EchoReply>{};
        }

    private:
        FakeEcho& echo_;
        std::optional<Pending> pending_;
    };

    FakeClock& clock_;
};

} // namespace kt
