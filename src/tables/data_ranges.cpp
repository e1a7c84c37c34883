/*
 * Works out which bits of the data arrays a Modbus access rule, a publish topic or a subscribe
 * topic covers. When a row cannot be placed, it gives the reason instead. Each row function checks
 * the cells it needs in a fixed order and stops at the first failure, storing the reason through
 * the optional why pointer. Access rules are sized by access_rule_range, and topics by
 * DataRange::bytes.
 */
#include "tables/data_ranges.h"

#include "common/text.h"
#include "tables/template_span.h"

namespace kt {

namespace {

// why may be null, in which case the reason is dropped and only the empty result tells the caller.
std::optional<DataRange> refuse(std::string* why, std::string reason) {
    if (why)
        *why = std::move(reason);
    return std::nullopt;
}

// A cell that must hold an integer of at least `low`.
std::optional<std::int64_t> at_least(const Row& row, int col, std::int64_t low) {
    // The 32-bit value is widened, so sums such as position + dimension - 1 cannot overflow.
    const std::optional<std::int32_t> v = parse_int32(row[static_cast<std::size_t>(col)]);
    if (!v || *v < low)
        return std::nullopt;
    return *v;
}

std::optional<DataRange> topic_bytes(const Row& row, int position_col, int dimension_col, std::string* why) {
    const std::optional<std::int64_t> position = at_least(row, position_col, 0);
    if (!position)
        return refuse(why, "its Position is not a number from 0 on");
    const std::optional<std::int64_t> dimension = at_least(row, dimension_col, 1);
    if (!dimension)
        return refuse(why, "its Dimension is not a number from 1 on");
    // For example, Position 10 and Dimension 4 give bytes 10 to 13, which are bits 80 to 111.
    return DataRange::bytes(*position, *position + *dimension - 1);
}

} // namespace

bool status_type(std::string_view type, bool read) {
    return type == "COIL STATUS" || (read && type == "INPUT STATUS");
}

DataRange access_rule_range(bool status, std::int64_t position, std::int64_t start_bit, std::int64_t points) {
    // For a start bit from 0 to 7 the byte of the last bit is the check's p + (n + b - 1) div 8.
    if (status)
        return {8 * position + start_bit, 8 * position + start_bit + points - 1};
    return DataRange::bytes(position, position + 2 * points - 1);
}

std::optional<DataRange> access_row_range(const TableDesc& table, const Row& row, std::string* why) {
    const bool read = table.id == TableId::ModbusRead;
    const int position_col = read ? int{ReadCol::Position} : int{WriteCol::Position};
    const int bit_col = read ? int{ReadCol::Bit} : int{WriteCol::Bit};
    const std::string type = upper_ascii(trim(row[ReadCol::Type]));
    if (type.empty())
        return refuse(why, "it has no Type");
    const std::optional<std::int64_t> position = at_least(row, position_col, 0);
    if (!position)
        return refuse(why, "its Position is not a number from 0 on");
    const std::optional<std::int64_t> points = at_least(row, ReadCol::NPoint, 1);
    if (!points)
        return refuse(why, "its NPoint is not a number from 1 on");
    const bool status = status_type(type, read);
    // An empty or unreadable start bit counts as 0. Register rules ignore the start bit, so any
    // value passes for them.
    const std::int64_t bit = int_or(row[static_cast<std::size_t>(bit_col)], 0);
    if (status && (bit < 0 || bit > 7))
        return refuse(why, "its Start Bit is not from 0 to 7");
    return access_rule_range(status, *position, bit, *points);
}

std::optional<DataRange> publish_row_range(const Row& row, std::string* why) {
    return topic_bytes(row, PubCol::Position, PubCol::Dimension, why);
}

std::optional<DataRange> subscribe_row_range(const Row& row, bool* from_template, std::string* why) {
    // A template's markers take precedence over Position and Dimension; from_template tells the
    // caller which source was used.
    const std::optional<TemplateSpan> span = Scan_Template_Span(row[SubCol::Template]);
    if (from_template)
        *from_template = span.has_value();
    if (!span)
        return topic_bytes(row, SubCol::Position, SubCol::Dimension, why);
    // A span that starts before byte 0, or that has no bytes, cannot be placed.
    if (span->first_byte < 0 || span->byte_span < 1)
        return refuse(why, "its template's markers start before byte 0");
    return DataRange::bytes(span->first_byte, span->first_byte + span->byte_span - 1);
}

} // namespace kt
