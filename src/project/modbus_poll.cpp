/*
 * Keeps running statistics for repeated Modbus test reads and turns them into text. ModbusPoll
 * holds one RulePoll per rule; round() calls the caller's Reader once for each rule that can be
 * tried, in order, counting reads and errors and summing the response times of answered reads.
 * poll_lines then formats one rule from these counters and its latest result, with values laid out
 * by value_lines. poll_interval and poll_interval_text parse and print the time between rounds,
 * held in milliseconds.
 */
#include "project/modbus_poll.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

namespace kt {

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// Coil and input status reads carry bits, not registers, so they get a 0/1 layout instead of the
// register table.
bool status(ModbusData data) {
    return data == ModbusData::CoilStatus || data == ModbusData::InputStatus;
}

std::string hex4(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(v));
    return text;
}

// The first register is the high word: {0x1234, 0x5678} gives 0x12345678; the caller makes sure i
// + 1 is in range.
std::uint32_t pair_value(const std::vector<std::uint16_t>& values, std::size_t i) {
    return (static_cast<std::uint32_t>(values[i]) << 16) | values[i + 1];
}

// The 32 bits are read as an IEEE float: 0x3F800000 prints "1", and %.7g keeps a float's seven
// significant digits.
std::string float_text(std::uint32_t bits) {
    const float f = std::bit_cast<float>(bits);
    if (std::isnan(f))
        return "NaN";
    if (std::isinf(f))
        return f > 0 ? "inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(f));
    return text;
}

// Pads on the right up to `width`; a longer text is kept whole, which pushes the next column over.
std::string column(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

} // namespace

std::optional<milliseconds> poll_interval(std::string_view seconds) {
    // Digits with at most one decimal point and three decimals, so that a typing error is
    // never taken for another number.
    const std::size_t point = seconds.find('.');
    const std::string_view whole = seconds.substr(0, point);
    const std::string_view tail =
        point == std::string_view::npos ? std::string_view() : seconds.substr(point + 1);
    auto digits = [](std::string_view t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Rejects empty text, more than four whole digits, more than three decimals, any sign or
    // letter, "." alone and a trailing point as in "2."; ".5" is accepted.
    if (seconds.empty() || whole.size() > 4 || tail.size() > 3 || !digits(whole) || !digits(tail) ||
        (whole.empty() && tail.empty()) || (point != std::string_view::npos && tail.empty()))
        return std::nullopt;
    // At most four whole digits, so stoll cannot overflow. "1.25" gives 1000 + 2*100 + 5*10 = 1250
    // ms.
    long long ms = whole.empty() ? 0 : std::stoll(std::string(whole)) * 1000;
    long long scale = 100;
    for (char c : tail) {
        ms += (c - '0') * scale;
        scale /= 10;
    }
    const milliseconds interval{ms};
    // Outside 100 ms to 3,600,000 ms gives nothing: "0.05" becomes 50 ms and is refused.
    if (interval < Least_Poll_Interval || interval > Most_Poll_Interval)
        return std::nullopt;
    return interval;
}

std::string poll_interval_text(milliseconds interval) {
    const long long ms = interval.count();
    // 1250 ms gives "1" plus ".250", trimmed to ".25", so "1.25 s"; 2000 ms gives "2 s" with no
    // point.
    std::string text = std::to_string(ms / 1000);
    if (const long long rest = ms % 1000; rest != 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03lld", rest);
        std::string f = fraction;
        while (f.back() == '0')
            f.pop_back();
        text += f;
    }
    return text + " s";
}

std::optional<microseconds> RulePoll::mean() const {
    // Only answered reads add to `total`, so the mean divides by reads minus errors; 3000 µs over
    // three answers gives 1000 µs.
    const std::uint64_t answers = reads - errors;
    if (answers == 0)
        return std::nullopt;
    return microseconds{total.count() / static_cast<long long>(answers)};
}

ModbusPoll::ModbusPoll(std::vector<RuleToTry> rules) {
    for (RuleToTry& r : rules) {
        RulePoll p;
        p.rule = std::move(r);
        rules_.push_back(std::move(p));
    }
}

// The cancel is asked before each read; a round stopped early returns before rounds_ is counted.
// Rules that cannot be tried are skipped, and their reads stay 0.
void ModbusPoll::round(const Reader& read, const std::function<bool()>& cancelled) {
    for (RulePoll& p : rules_) {
        if (cancelled && cancelled())
            return;
        if (!p.rule.rule)
            continue;
        ModbusReadResult result = read(*p.rule.rule);
        ++p.reads;
        if (result.ok) {
            // A failed read leaves the times alone but still becomes `latest`, so poll_lines shows
            // the failure.
            p.last = result.response;
            p.worst = std::max(p.worst, result.response);
            p.total += result.response;
        } else
            ++p.errors;
        p.latest = std::move(result);
    }
    ++rounds_;
}

// A rule that cannot be tried makes this false; with no rules at all it is true.
bool ModbusPoll::all_read() const {
    return std::all_of(rules_.begin(), rules_.end(),
                       [](const RulePoll& p) { return p.rule.rule && p.errors == 0; });
}

std::string response_text(microseconds time) {
    char text[32];
    // 1234 µs gives "1.2 ms".
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(time.count()) / 1000.0);
    return text;
}

std::vector<std::string> poll_lines(const RulePoll& p) {
    if (!p.rule.rule)
        return {p.rule.why_not};
    const ModbusReadRule& rule = *p.rule.rule;
    // The rule as the single test read names it, without its values.
    std::string head = result_line(rule, ModbusReadResult{true, {}, {}, {}});
    const std::string errors = std::to_string(p.errors) + (p.errors == 1 ? " error in " : " errors in ") +
                               std::to_string(p.reads) + (p.reads == 1 ? " read" : " reads");
    std::vector<std::string> lines;
    // Before the first round there is no result to show.
    if (!p.latest)
        return {head + "not read yet"};
    if (!p.latest->ok) {
        lines.push_back(head + "failed: " + p.latest->failure + "; " + errors);
        return lines;
    }
    // `latest` is an answered read, so at least one answer exists and the mean has a value.
    const std::optional<microseconds> mean = p.mean();
    lines.push_back(head + response_text(p.last) + " (mean " + response_text(*mean) + ", worst " +
                    response_text(p.worst) + "), " + errors);
    for (std::string& line : value_lines(rule, p.latest->values))
        lines.push_back("  " + line);
    return lines;
}

std::vector<std::string> value_lines(const ModbusReadRule& rule, const std::vector<std::uint16_t>& values) {
    if (status(rule.data)) {
        // The address range spans the bits read: address 10 with three values gives "coils 10-12:
        // 1 0 1".
        std::string bits = std::string(rule.data == ModbusData::CoilStatus ? "coils " : "inputs ") +
                           std::to_string(rule.address) + "-" +
                           std::to_string(rule.address + static_cast<int>(values.size()) - 1) + ":";
        for (std::uint16_t v : values)
            bits += v ? " 1" : " 0";
        return {bits};
    }
    std::vector<std::string> lines = {"register  unsigned  signed  hex     32-bit pair  float pair"};
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string line = column(std::to_string(rule.address + static_cast<int>(i)), 10) +
                           column(std::to_string(values[i]), 10) +
                           column(std::to_string(static_cast<std::int16_t>(values[i])), 8) + hex4(values[i]);
        // Pairs start on even positions only; with five registers, 0-1 and 2-3 are pairs and
        // register 4 stands alone.
        if (i % 2 == 0 && i + 1 < values.size()) {
            const std::uint32_t pair = pair_value(values, i);
            line += "  " + column(std::to_string(static_cast<std::int32_t>(pair)), 13) + float_text(pair);
        }
        lines.push_back(line);
    }
    return lines;
}

std::string value_summary(const ModbusReadRule& rule, const std::vector<std::uint16_t>& values) {
    if (status(rule.data))
        return values_text(rule.data, values);
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Each register as unsigned / signed / hex, separated by "; ", as in "65535 / -1 /
        // 0xFFFF".
        text += (i == 0 ? "" : "; ") + std::to_string(values[i]) + " / " +
                std::to_string(static_cast<std::int16_t>(values[i])) + " / " + hex4(values[i]);
        if (i % 2 == 0 && i + 1 < values.size()) {
            const std::uint32_t pair = pair_value(values, i);
            text += " (pair: " + std::to_string(static_cast<std::int32_t>(pair)) + ", float " +
                    float_text(pair) + ")";
        }
    }
    return text;
}

} // namespace kt
