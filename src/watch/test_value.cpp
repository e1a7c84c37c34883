#include "watch/test_value.h"

#include "watch/watch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace kt {

namespace {

// The device's data type codes.
enum Code : std::uint32_t { Code_String = 0, Code_Int = 1, Code_Float = 2, Code_Base64 = 3, Code_SInt = 4 };

bool digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number: an optional sign and decimal digits. Its value when it fits 64 bits.
struct Whole {
    bool negative = false;
    std::string_view digits;
};

std::optional<Whole> whole_number(std::string_view text) {
    Whole w;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        w.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (!digits(text))
        return std::nullopt;
    w.digits = text;
    return w;
}

// The magnitude of a whole number, or nothing beyond 64 bits.
std::optional<std::uint64_t> magnitude(std::string_view digits) {
    std::uint64_t v = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return v;
}

// A decimal number as people type it: an optional sign, digits with an optional decimal point
// (at least one digit), an optional exponent. No "inf", "nan" or hexadecimal forms.
bool decimal_number(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t mantissa = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i, ++mantissa;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++mantissa;
    }
    if (mantissa == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (!digits(t.substr(i)))
            return false;
        return true;
    }
    return i == t.size();
}

// For a decimal number that a double cannot hold: true when it is too close to 0 (a Float
// carries it as 0), false when it is too large.
bool too_small(std::string_view t) {
    const std::size_t e = t.find_first_of("eE");
    const std::string_view mantissa = t.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return true; // zero
    // The power of ten of the first significant digit.
    std::int64_t power = first < point ? static_cast<std::int64_t>(point - first - 1)
                                       : -static_cast<std::int64_t>(first - point);
    if (e != std::string_view::npos) {
        std::string_view exponent = t.substr(e + 1);
        const bool negative = !exponent.empty() && exponent[0] == '-';
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-'))
            exponent.remove_prefix(1);
        // An exponent of more digits than 9 is beyond either way; its sign decides.
        if (exponent.size() > 9)
            return negative;
        const std::int64_t n = std::stoll(std::string(exponent));
        power += negative ? -n : n;
    }
    return power < 0;
}

bool base64_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The bytes Base64 text stands for, or nothing when it is not Base64 (RFC 4648: the standard
// alphabet, in groups of four characters, "=" only as the last one or two).
std::optional<std::size_t> base64_bytes(std::string_view t) {
    if (t.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < t.size() && t[t.size() - 1 - padding] == '=')
        ++padding;
    const std::string_view body = t.substr(0, t.size() - padding);
    if (!std::all_of(body.begin(), body.end(), base64_char))
        return std::nullopt;
    return t.size() / 4 * 3 - padding;
}

std::string quoted(std::string_view value) {
    return "\"" + payload_text(value, 40) + "\"";
}

std::string bytes_text(std::int64_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// The range of an Int or SInt of `length` bytes, as text.
std::string range_text(bool is_signed, std::int64_t length) {
    if (length <= 0)
        return "which holds no value";
    if (length > 8)
        return is_signed ? "a whole number" : "a whole number from 0 up";
    const int bits = static_cast<int>(length) * 8;
    if (!is_signed)
        return "a whole number from 0 to " + std::to_string(bits == 64
                                                                ? std::numeric_limits<std::uint64_t>::max()
                                                                : (std::uint64_t{1} << bits) - 1);
    const std::uint64_t half = std::uint64_t{1} << (bits - 1);
    return "a whole number from -" + std::to_string(half) + " to " + std::to_string(half - 1);
}

// Whether a whole number fits an Int (unsigned) or SInt (two's complement) of `length` bytes.
bool in_range(const Whole& w, bool is_signed, std::int64_t length) {
    const std::optional<std::uint64_t> m = magnitude(w.digits);
    if (!is_signed && w.negative && (!m || *m != 0))
        return false;
    if (length > 8)
        return true; // wider than this check can count: any whole number of the right sign
    if (!m)
        return false;
    const int bits = static_cast<int>(length) * 8;
    if (!is_signed)
        return bits == 64 || *m <= (std::uint64_t{1} << bits) - 1;
    const std::uint64_t half = std::uint64_t{1} << (bits - 1);
    return w.negative ? *m <= half : *m < half;
}

// Why a value does not fit a typed carrier, or nothing when it does.
std::optional<std::string> misfit(const ValueCarrier& c, std::string_view value) {
    switch (c.data_type) {
    case Code_Int:
    case Code_SInt: {
        const std::optional<Whole> w = whole_number(value);
        if (!w)
            return quoted(value) + " is not a whole number";
        if (!in_range(*w, c.data_type == Code_SInt, c.length))
            return quoted(value) + " is out of range";
        return std::nullopt;
    }
    case Code_Float: {
        if (!decimal_number(value))
            return quoted(value) + " is not a number";
        double v = 0;
        std::string_view t = value;
        if (t.front() == '+')
            t.remove_prefix(1);
        const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (error == std::errc::result_out_of_range)
            v = too_small(t) ? 0.0 : std::numeric_limits<double>::infinity();
        else if (error != std::errc() || end != t.data() + t.size())
            return quoted(value) + " is not a number";
        const double limit = c.length < 8 ? static_cast<double>(std::numeric_limits<float>::max())
                                          : std::numeric_limits<double>::max();
        if (!std::isfinite(v) || std::fabs(v) > limit)
            return quoted(value) + " is beyond the largest Float of " + bytes_text(c.length);
        return std::nullopt;
    }
    case Code_Base64: {
        const std::optional<std::size_t> n = base64_bytes(value);
        if (!n)
            return quoted(value) + " is not Base64 text";
        if (static_cast<std::int64_t>(*n) > c.length)
            return quoted(value) + " stands for " + bytes_text(static_cast<std::int64_t>(*n));
        return std::nullopt;
    }
    default: // String, and any text the compile takes as a String
        if (static_cast<std::int64_t>(value.size()) > c.length)
            return quoted(value) + " is " + bytes_text(static_cast<std::int64_t>(value.size())) + " long";
        return std::nullopt;
    }
}

} // namespace

std::string carrier_text(const ValueCarrier& c) {
    if (!c.typed)
        return "any text (working mode 0 gives a subscribe topic no data type)";
    std::string text;
    switch (c.data_type) {
    case Code_Int:
        text = "an Int of " + bytes_text(c.length) + ", " + range_text(false, c.length);
        break;
    case Code_SInt:
        text = "an SInt of " + bytes_text(c.length) + ", " + range_text(true, c.length);
        break;
    case Code_Float:
        text = "a Float of " + bytes_text(c.length) + ", a number such as 12.5 or -1.5e3";
        break;
    case Code_Base64:
        text = "Base64 text of at most " + bytes_text(c.length);
        break;
    default:
        text = "a String of at most " + bytes_text(c.length);
        break;
    }
    if (c.length_from_markers)
        text += " (the bytes its template's @ markers address)";
    return text;
}

Status check_test_value(const ValueCarrier& c, int row, std::string_view value) {
    const std::string takes = "row " + std::to_string(row) + " takes " + carrier_text(c);
    if (value.empty())
        return Error{"the value is empty: " + takes};
    if (!c.typed)
        return Status::success();
    if (c.length <= 0)
        return Error{"row " + std::to_string(row) + " gives its value no room: its length is " +
                     bytes_text(c.length) + " (the Dimension of the subscribe table)"};
    if (const std::optional<std::string> why = misfit(c, value))
        return Error{*why + ": " + takes};
    return Status::success();
}

} // namespace kt
