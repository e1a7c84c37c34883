#pragma once

#include "net/probe_control.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The Modbus test read: one read rule of the access table, read once from its device with
// libmodbus, and its values or its failure in words. Write rules are never part of it.
namespace kt {

/// The four kinds of data a read rule reads, in the order of the table's type list; each is
/// one Modbus function (1, 2, 3, 4).
enum class ModbusData { CoilStatus, InputStatus, HoldingRegister, InputRegister };

/// One read rule as the access table holds it, checked.
struct ModbusReadRule {
    int row = 0; ///< the rule's row in the read table
    std::string ip_address;
    int port = 502;
    int slave_id = 1;
    ModbusData data = ModbusData::HoldingRegister;
    int address = 0;
    int points = 1;
    bool swap = false;      ///< the two bytes of each register change places
    bool swap_word = false; ///< the registers of each pair change places
    std::string mnemonic;
};

/// What one test read gave.
struct ModbusReadResult {
    bool ok = false;
    std::vector<std::uint16_t> values; ///< registers after the swaps, or bits as 0/1
    std::string failure;               ///< in words, when not ok
    /// From the request to its answer (the connection left out), when the device answered.
    std::chrono::microseconds response{0};
};

/// The time-out of one request the test read uses: the configured one in milliseconds, but at
/// least 1 ms and at most 60 s (a test waits for no answer longer), with a note when it differs.
AdjustedValue modbus_timeout_for_test(int configured_ms);

/// Reads a rule once with `timeout` for the connection and for the answer.
ModbusReadResult read_rule_once(const ModbusReadRule& rule, std::chrono::milliseconds timeout,
                                const ProbeControl& control = {});

/// The registers as the gateway takes them with the rule's swap and swap-word settings: swap
/// exchanges the bytes of every register, swap word the registers of every pair (a last odd
/// register stays).
std::vector<std::uint16_t> apply_swaps(std::vector<std::uint16_t> registers, bool swap, bool swap_word);

/// The rule and its result on one line: "rule 3 (10.0.0.5:502, slave 1, Holding Register 100,
/// 2 points): 258 (0x0102), 772 (0x0304)" or "...: failed: time-out, no answer within 1000 ms".
std::string result_line(const ModbusReadRule& rule, const ModbusReadResult& result);

/// The values of a read as the result line shows them: registers in decimal and hex
/// ("258 (0x0102), 772 (0x0304)"), status bits as 0/1 ("1 0 1").
std::string values_text(ModbusData data, const std::vector<std::uint16_t>& values);

/// The type's name as the table lists it.
const char* data_name(ModbusData data);

/// The Modbus function number of a type: 1, 2, 3 or 4.
int function_code(ModbusData data);

} // namespace kt
