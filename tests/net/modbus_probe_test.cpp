/*
 * Tests read_rule_once and result_line against a libmodbus server on loopback, a listener that
 * never answers, and a free port with nothing on it. Each case fills a ModbusReadRule, reads once
 * with a 300 ms time-out, and compares the one line the engineer sees. That line is a head naming
 * the rule, peer, slave, data kind, address and points, followed by the values or the failure.
 * Byte and word swaps are checked on the same registers.
 */
#include "net/modbus_probe.h"

#include "test_support/loopback_modbus_server.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

using std::chrono::milliseconds;

// Used both for the connection and for the answer, so one case may wait up to 600 ms.
constexpr milliseconds Timeout{300};

// Every kind of read against a real libmodbus server on loopback; the text after the rule's
// description is what the engineer reads.
TEST(ModbusProbe, ReadsAgainstALoopbackServer) {
    LoopbackModbusServer server;
    SilentListener silent;
    const int nobody = free_loopback_port();
    enum class Peer { Server, Silent, Nobody };
    struct Case {
        const char* name;
        ModbusData data;
        int address;
        int points;
        bool swap;
        bool swap_word;
        int slave;
        Peer peer;
        std::string result;
    };
    // The values show the server's first registers as 0x0102, 0x0304 and 0x0506. swap exchanges
    // the two bytes of each register, and swap word exchanges registers in pairs, so with three
    // registers the third has no partner and is only byte-swapped.
    const std::vector<Case> cases = {
        {"holding registers", ModbusData::HoldingRegister, 0, 2, false, false, 1, Peer::Server,
         "258 (0x0102), 772 (0x0304)"},
        {"input registers", ModbusData::InputRegister, 1, 1, false, false, 1, Peer::Server, "4884 (0x1314)"},
        {"coil status", ModbusData::CoilStatus, 0, 4, false, false, 1, Peer::Server, "1 0 1 1"},
        {"input status", ModbusData::InputStatus, 4, 4, false, false, 1, Peer::Server, "1 0 0 1"},
        {"swap", ModbusData::HoldingRegister, 0, 2, true, false, 1, Peer::Server,
         "513 (0x0201), 1027 (0x0403)"},
        {"swap word", ModbusData::HoldingRegister, 0, 2, false, true, 1, Peer::Server,
         "772 (0x0304), 258 (0x0102)"},
        {"both swaps, odd last register stays", ModbusData::HoldingRegister, 0, 3, true, true, 1,
         Peer::Server, "1027 (0x0403), 513 (0x0201), 1541 (0x0605)"},
        {"beyond the map", ModbusData::HoldingRegister, 6, 4, false, false, 1, Peer::Server,
         "failed: Modbus exception 2: illegal data address"},
        {"wrong slave ID", ModbusData::InputRegister, 0, 1, false, false, 9, Peer::Server,
         "failed: Modbus exception 11: gateway target failed to respond"},
        {"nothing listens", ModbusData::HoldingRegister, 0, 1, false, false, 1, Peer::Nobody,
         "failed: connection refused (nothing listens on that port)"},
        {"accepts and never answers", ModbusData::HoldingRegister, 0, 1, false, false, 1, Peer::Silent,
         "failed: time-out, no answer within 300 ms"},
    };
    for (const Case& c : cases) {
        ModbusReadRule rule;
        rule.row = 4;
        rule.ip_address = "127.0.0.1";
        // The port picks the peer: the loopback server, the silent listener, or a port nothing
        // listens on.
        rule.port = c.peer == Peer::Server ? server.port() : c.peer == Peer::Silent ? silent.port() : nobody;
        rule.slave_id = c.slave;
        rule.data = c.data;
        rule.address = c.address;
        rule.points = c.points;
        rule.swap = c.swap;
        rule.swap_word = c.swap_word;
        const auto started = std::chrono::steady_clock::now();
        const ModbusReadResult result = read_rule_once(rule, Timeout);
        const std::string line = result_line(rule, result);
        // The head is built here as result_line must build it, with "point" made plural for any
        // count but 1.
        const std::string head = "rule 4 (127.0.0.1:" + std::to_string(rule.port) + ", slave " +
                                 std::to_string(c.slave) + ", " + data_name(c.data) + " " +
                                 std::to_string(c.address) + ", " + std::to_string(c.points) + " point" +
                                 (c.points == 1 ? "" : "s") + "): ";
        EXPECT_EQ(line, head + c.result) << c.name;
        // Each wait is the project's time-out, once for the connection and once for the answer.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2 * Timeout + std::chrono::seconds{2})
            << c.name;
    }
    EXPECT_EQ(server.other_requests(), 0);
}

TEST(ModbusProbe, CancelledBeforeTheRead) {
    // The flag is already set and no one listens on the port, so "cancelled" rather than a refused
    // connection shows that the cancel is seen before any connection is tried.
    std::atomic<bool> cancel{true};
    ModbusReadRule rule;
    rule.ip_address = "127.0.0.1";
    rule.port = free_loopback_port();
    EXPECT_EQ(read_rule_once(rule, Timeout, ProbeControl{&cancel}).failure, "cancelled");
}

} // namespace
} // namespace kt::test
