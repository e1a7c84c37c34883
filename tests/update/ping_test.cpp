/*
 * Tests Send_Ping, which sends echo requests to an address typed as text and reports whether it
 * got answers, how many requests went out and why it stopped. The fixture joins the function to a
 * fake echo service and a fake clock through two hooks. One hook gives the current time. The other
 * is called at each wait, counts it and says whether to go on. The tables drive the fake's replies
 * case by case and check the outcome and the time it took. A last test pings the loopback address
 * over a real ICMP socket and is skipped where the system refuses one.
 */
#include "shell/icmp_socket.h"
#include "update/ping.h"

#include "test_support/fake_echo.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

using namespace std::chrono_literals;
using Reply = FakeEcho::Reply;

// Each test gets its own clock and fake. The fake shares the clock, so the time it spends on a
// reply shows in clock.now.
struct PingWithFakes : ::testing::Test {
    FakeClock clock;
    FakeEcho echo{clock};
    // Counts the calls to the wait hook, so a test can see how often Send_Ping waited before it
    // stopped.
    int waits = 0;
    // Returned by every wait. Setting it false makes the ping report stopped at its next wait.
    bool keep_going = true;

    // Sends to the fake with hooks that read clock.now and count waits. The default address is one
    // the address test shows to be valid.
    Ping_Outcome ping(std::string_view address = "192.168.2.205") {
        return Send_Ping(echo, address,
                         Ping_Hooks{[this] { return clock.now; },
                                    [this] {
                                        ++waits;
                                        return keep_going;
                                    }});
    }
};

TEST_F(PingWithFakes, EachRequestIsJudgedByItsOwnReply) {
    // The four kinds of reply the cases name: with data, without data, none at all, and with data
    // after 450 ms.
    const Reply data{24}, empty{0}, none{std::nullopt}, late{24, 450ms};
    const struct {
        const char* gateway;
        std::vector<Reply> replies;
        Reply otherwise;
        bool answered;
        Ping_Res ping_res;
        int requests;
    } cases[] = {
        {"answers every request: done after the second", {}, data, true, Ping_Data_Reply, 2},
        // An unanswered request takes 410 ms (400 ms and the last 10 ms wait), so 13 fit into 5 s.
        {"never answers", {}, none, false, Ping_No_Reply, 13},
        // Each empty reply (after 5 ms) ends its wait at once: a new request follows it.
        {"answers without data", {}, empty, false, Ping_Empty_Reply, 1001},
        // The first reply does not count for the requests after it.
        {"answers once, then falls silent", {data}, none, false, Ping_No_Reply, 14},
        {"answers the third and fourth request", {none, none}, data, true, Ping_Data_Reply, 4},
        {"answers later than 400 ms", {}, late, false, Ping_No_Reply, 13},
        {"answers with data, without, then with data again",
         {data, empty, data},
         none,
         true,
         Ping_Data_Reply,
         3},
    };
    // The fixture is shared by all cases, so each one restarts the clock at zero and clears the
    // fake's queue and its record of sent requests.
    for (const auto& c : cases) {
        clock.now = 0ms;
        // The listed replies answer the first requests in order. Every request after them gets the
        // otherwise reply, as "answers once, then falls silent" shows with 1 answer and then 13
        // silent requests.
        echo.replies.assign(c.replies.begin(), c.replies.end());
        echo.otherwise = c.otherwise;
        echo.sent.clear();
        const Ping_Outcome out = ping();
        EXPECT_EQ(out.answered, c.answered) << c.gateway;
        EXPECT_EQ(out.ping_res, c.ping_res) << c.gateway;
        EXPECT_EQ(out.requests, c.requests) << c.gateway;
        // The fake records each request it sends, so its count must equal the one Send_Ping
        // reports.
        EXPECT_EQ(echo.sent.size(), static_cast<std::size_t>(out.requests)) << c.gateway;
        EXPECT_TRUE(out.failure.empty()) << c.gateway;
        // Requests go out until two were answered, or for 5 s at most.
        EXPECT_LE(clock.now, c.answered ? 5000ms : 5000ms + Ping_Reply_Timeout + Ping_Poll) << c.gateway;
        // Cases that never got two answers must have kept sending until past the 5 s limit, not
        // given up early.
        if (!c.answered) {
            EXPECT_GT(clock.now, 5000ms) << c.gateway;
        }
    }
    // Each case clears the record, so only the last case's three requests are checked here. Each
    // carries the same 24-character payload.
    for (const std::string& sent : echo.sent)
        EXPECT_EQ(sent, "abcdefghijklmnopqrstuvwa");
}

// Leading zeros are read as decimal (010 is 10) and spaces around the parts are dropped. Too few
// or too many parts, a part over 255, or a name gives no address.
TEST_F(PingWithFakes, AddressIsReadAsFourDecimalPartsAndNeverLookedUp) {
    echo.otherwise = Reply{24};
    const struct {
        const char* typed;
        std::optional<Ipv4Address> address;
    } cases[] = {
        {"192.168.2.205", Ipv4Address{192, 168, 2, 205}},
        {"010.001.2.3", Ipv4Address{10, 1, 2, 3}},
        {" 10 . 0 . 0 . 1 ", Ipv4Address{10, 0, 0, 1}},
        {"10.0.0", std::nullopt},
        {"10.0.0.256", std::nullopt},
        {"gateway.local.lan.x", std::nullopt},
        {"10.0.0.1.5", std::nullopt},
        {"...", std::nullopt},
    };
    // Clears the addresses the fake opened, so each case sees only its own.
    for (const auto& c : cases) {
        echo.opened.clear();
        const Ping_Outcome out = ping(c.typed);
        EXPECT_EQ(out.answered, c.address.has_value()) << c.typed;
        if (c.address) {
            // A valid text opens exactly one session, to the parsed address.
            EXPECT_EQ(echo.opened, std::vector<Ipv4Address>{*c.address}) << c.typed;
        } else {
            // A rejected address ends the ping with a failure text before any session opens.
            EXPECT_TRUE(echo.opened.empty()) << c.typed << ": nothing is sent";
            EXPECT_EQ(out.ping_res, Ping_No_Reply);
            EXPECT_FALSE(out.failure.empty());
        }
    }
}

// Three ways the ping ends early, each checked on its own flag.
TEST_F(PingWithFakes, FailuresEndThePing) {
    // When the fake refuses a session the ping reports not_allowed and sends nothing.
    echo.not_allowed = true;
    Ping_Outcome out = ping();
    EXPECT_TRUE(out.not_allowed);
    EXPECT_FALSE(out.answered);
    EXPECT_EQ(out.requests, 0);

    echo.not_allowed = false;
    // The send error text is passed through unchanged as the failure.
    echo.send_failure = "Network is unreachable";
    out = ping();
    EXPECT_FALSE(out.not_allowed);
    EXPECT_FALSE(out.answered);
    EXPECT_EQ(out.failure, "Network is unreachable");

    // Closing the window stops the ping at its next wait.
    echo.send_failure.clear();
    // No reply ever comes, so only the wait hook can end this ping. It returns false at once, and
    // the ping stops after exactly one wait.
    echo.otherwise = Reply{std::nullopt};
    keep_going = false;
    waits = 0;
    out = ping();
    EXPECT_TRUE(out.stopped);
    EXPECT_FALSE(out.answered);
    EXPECT_EQ(waits, 1);
}

// Needs a real socket. When the system refuses one, the test is skipped only if the refusal is a
// permissions one; any other reason fails it.
TEST(PingOfLoopback, TheLocalMachineAnswersTwice) {
    SocketIcmpEcho echo;
    // A trial open decides between skip and failure before Send_Ping runs.
    if (EchoOpening probe = echo.open({127, 0, 0, 1}); !probe.session) {
        if (probe.not_allowed)
            GTEST_SKIP()
                << "this machine allows this program neither an ICMP datagram socket nor a raw socket: "
                << probe.reason;
        FAIL() << probe.reason;
    }
    const Ping_Outcome out =
        Send_Ping(echo, "127.0.0.1",
                  Ping_Hooks{[] {
                                 // Real time from the monotonic clock in milliseconds, and a wait
                                 // hook that never asks to stop.
                                 return std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch());
                             },
                             [] { return true; }});
    EXPECT_TRUE(out.answered) << out.failure;
    EXPECT_EQ(out.ping_res, Ping_Data_Reply);
    // Loopback answers with data, so the ping stops after exactly two requests.
    EXPECT_EQ(out.requests, 2);
}

} // namespace
} // namespace kt
