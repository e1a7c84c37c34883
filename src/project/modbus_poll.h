#pragma once

#include "net/modbus_probe.h"
#include "project/access_probe.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The test reads of the read rules repeated, as Modbus poll tools show them: per rule the
// response times (last, mean, worst), the errors so far and the values as unsigned, signed and
// hex, and for register pairs as a 32-bit integer and a float after the rule's swaps. The devices
// are asked one request at a time; write rules are never part of it. `kt40551 try modbus --every`
// and the access window's live view use it.
namespace kt {

/// The shortest and longest time between two rounds of reads.
inline constexpr std::chrono::milliseconds Least_Poll_Interval{100};
inline constexpr std::chrono::milliseconds Most_Poll_Interval{3600 * 1000};

/// A time between rounds written in seconds ("0.5", "2"); nothing when it is not a number from
/// 0.1 to 3600.
std::optional<std::chrono::milliseconds> poll_interval(std::string_view seconds);

/// "0.5 s", "2 s", as --every was given.
std::string poll_interval_text(std::chrono::milliseconds interval);

/// One rule and what its reads gave so far.
struct RulePoll {
    RuleToTry rule;
    std::uint64_t reads = 0;           ///< reads asked
    std::uint64_t errors = 0;          ///< of them, failed ones
    std::chrono::microseconds last{0}; ///< response time of the last answer
    std::chrono::microseconds worst{0};
    std::chrono::microseconds total{0}; ///< of every answer, for the mean
    std::optional<ModbusReadResult> latest;

    std::optional<std::chrono::microseconds> mean() const;
};

class ModbusPoll {
public:
    using Reader = std::function<ModbusReadResult(const ModbusReadRule& rule)>;

    explicit ModbusPoll(std::vector<RuleToTry> rules);

    /// One round: every rule that can be tried read once, one after the other; a cancel stops
    /// it between two reads.
    void round(const Reader& read, const std::function<bool()>& cancelled = {});

    const std::vector<RulePoll>& rules() const { return rules_; }
    std::uint64_t rounds() const { return rounds_; }
    /// True when every rule could be tried and every read so far was answered.
    bool all_read() const;

private:
    std::vector<RulePoll> rules_;
    std::uint64_t rounds_ = 0;
};

/// "1.2 ms", a response time to the tenth of a millisecond.
std::string response_text(std::chrono::microseconds time);

/// A rule's line: its name and device, the response times and errors so far, or why it cannot be
/// tried; then its values, as value_lines() gives them.
std::vector<std::string> poll_lines(const RulePoll& poll);

/// The values of a read as a table: a register a line (address, unsigned, signed, hex) with the
/// 32-bit integer and the float of each pair (first register the high word, after the rule's
/// swaps) on its first register's line; status bits as 0/1 on one line.
std::vector<std::string> value_lines(const ModbusReadRule& rule, const std::vector<std::uint16_t>& values);

/// The same values on one line, for a table cell.
std::string value_summary(const ModbusReadRule& rule, const std::vector<std::uint16_t>& values);

} // namespace kt
