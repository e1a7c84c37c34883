#pragma once

#include "common/result.h"

#include <cstdint>
#include <string>
#include <string_view>

// Whether a subscribe topic's data type can carry a test value: a whole number within an Int or
// SInt of the topic's length, a number for a Float, a String no longer than the length, Base64
// text. plan_send asks it, so `kt40551 send` and the watch window refuse alike.
namespace kt {

/// How the gateway takes the value of a subscribe topic, as the compile gives it.
struct ValueCarrier {
    /// False in working mode 0, where the gateway gives a subscribe topic no data type.
    bool typed = false;
    std::uint32_t data_type = 0;      ///< the device's code: String 0, Int 1, Float 2, Base64 3, SInt 4
    std::int64_t length = 0;          ///< the bytes the value takes in the gateway's data area
    bool length_from_markers = false; ///< the template's "@" markers give the length, not the Dimension

    bool operator==(const ValueCarrier&) const = default;
};

/// What the topic takes, for a message: "an Int of 2 bytes, a whole number from 0 to 65535".
std::string carrier_text(const ValueCarrier& carrier);

/// Refuses, with the reason, a value that the topic of subscribe row `row` cannot carry: an empty
/// value always; in asynchronous mode one that its data type and length cannot hold. Numbers are
/// decimal without blanks: an Int or SInt a whole number within the range of its bytes (beyond 8
/// bytes any whole number), a Float a finite number within a Float of its bytes.
Status check_test_value(const ValueCarrier& carrier, int row, std::string_view value);

} // namespace kt
