#pragma once

#include "tables/grid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Which bits of the gateway's data arrays a rule or topic fills or takes. The access window's
// last-byte check, the data map and its picture all size a range here, so they never disagree.
namespace kt {

/// Bits of a data array, first bit of byte p being bit 8 * p; never empty.
struct DataRange {
    std::int64_t first_bit;
    std::int64_t last_bit; ///< inclusive

    std::int64_t first_byte() const { return floor_div8(first_bit); }
    std::int64_t last_byte() const { return floor_div8(last_bit); }
    /// True when the range starts and ends on byte boundaries.
    bool whole_bytes() const { return first_bit % 8 == 0 && (last_bit + 1) % 8 == 0; }
    bool operator==(const DataRange&) const = default;

    /// The bytes from `first` to `last` inclusive.
    static DataRange bytes(std::int64_t first, std::int64_t last) { return {8 * first, 8 * last + 7}; }

private:
    static std::int64_t floor_div8(std::int64_t bit) { return bit >= 0 ? bit / 8 : -((7 - bit) / 8); }
};

/// Whether a Modbus type (trimmed, in upper case) moves single bits: coil and input status for
/// read rules, coil status for write rules. Every other type moves 16-bit registers.
bool status_type(std::string_view type, bool read);

/// The range of a Modbus rule at byte `position` with `points` points: a status rule fills
/// `points` bits from bit `start_bit` of that byte, a register rule two bytes per point (the
/// start bit does not count). Its last byte is the access window's "last byte": p + (n + b - 1)
/// div 8 for status types, p + 2 n - 1 for registers. `points` must be at least 1.
DataRange access_rule_range(bool status, std::int64_t position, std::int64_t start_bit, std::int64_t points);

/// The range of a rule of an access table (document values at their logical columns) as the
/// last-byte check sizes it, from its type, "Position", "Bit" and "NPoint". Nothing when the
/// rule cannot be placed: an empty type, a position that is not a number from 0 on, points
/// that are not a number from 1 on, or a status rule whose start bit is not from 0 to 7 (an
/// empty start bit counts as 0, as in the check). `why` then says which.
std::optional<DataRange> access_row_range(const TableDesc& table, const Row& row, std::string* why = nullptr);

/// The bytes a publish topic takes: "Dimension" bytes from byte "Position", whatever its data
/// type, as the image records them. Nothing when the position is not a number from 0 on or the
/// dimension not one from 1 on.
std::optional<DataRange> publish_row_range(const Row& row, std::string* why = nullptr);

/// The bytes a subscribe topic fills, as the image records them: the span of its template's
/// "@" markers when it has any (`from_template` then set), else as for a publish topic.
std::optional<DataRange> subscribe_row_range(const Row& row, bool* from_template = nullptr,
                                             std::string* why = nullptr);

} // namespace kt
