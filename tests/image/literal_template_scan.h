/*
 * Reads a template as UTF-16, walks its '@' markers in pairs, reads each marker's body as
 * "start.length" or a bare length in bits, and returns the byte span covering every range with a
 * positive length. It returns nullopt when the text lacks two '@' or no marker gives a positive
 * length.
 */
#pragma once

#include "common/text.h"
#include "image/readers.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A literal second reading of the template scan's steps, with 1-based positions and a copy that
// clamps its index and count, for the tests and the fuzz target of Scan_Template_Span.
namespace kt::test {

inline std::size_t pos_of(char16_t c, const std::u16string& s) { // 1-based, 0 when absent
    const std::size_t i = s.find(c);
    return i == std::u16string::npos ? 0 : i + 1;
}

// An index below 1 counts as 1. A non-positive count, or an index past the end, gives an empty
// text, and substr shortens a count that runs past the end, so copy_of(u"abc", 0, 5) is "abc".
inline std::u16string copy_of(const std::u16string& s, std::int64_t index, std::int64_t count) {
    if (index < 1)
        index = 1;
    if (count <= 0 || index > static_cast<std::int64_t>(s.size()))
        return {};
    return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

inline std::int32_t number_of(const std::u16string& s) {
    return int_or(trim(utf16_to_utf8(s)), 0);
}

inline std::optional<TemplateSpan> literal_scan(const std::string& text) {
    const std::u16string t = utf8_to_utf16(text);
    constexpr std::int64_t all = 1 << 30;
    const std::size_t first = pos_of(u'@', t);
    if (first == 0)
        return std::nullopt;
    // r is everything after the first '@', and a second '@' must follow somewhere in it.
    std::u16string r = copy_of(t, static_cast<std::int64_t>(first) + 1, all);
    if (pos_of(u'@', r) == 0)
        return std::nullopt;
    std::vector<std::pair<std::int64_t, std::int64_t>> slots;
    do {
        const auto p = static_cast<std::int64_t>(pos_of(u'@', r));
        // The body skips the character right after the opening '@' and stops before the closing
        // one, so for "@I8.16@" it is "8.16".
        const std::u16string body = copy_of(r, 2, p - 2);
        const std::size_t dot = pos_of(u'.', body);
        std::int64_t start = 0, len = 0;
        // A body without a dot is a bare length starting at bit 0; with a dot, the parts before
        // and after it are the start and the length.
        if (dot == 0) {
            len = number_of(body);
        } else {
            start = number_of(copy_of(body, 1, static_cast<std::int64_t>(dot) - 1));
            len = number_of(copy_of(body, static_cast<std::int64_t>(dot) + 1, all));
        }
        if (len > 0 && slots.size() < 101) // further markers are ignored
            slots.emplace_back(start, len);
        // Steps past the closing '@' and then past the next opening '@'. With no further '@', r
        // becomes empty and the loop ends.
        r = copy_of(r, p + 1, all);
        const std::size_t q = pos_of(u'@', r);
        r = q > 0 ? copy_of(r, static_cast<std::int64_t>(q) + 1, all) : std::u16string();
    } while (!r.empty());
    if (slots.empty())
        return std::nullopt;
    std::int64_t lowest = slots[0].first, highest = slots[0].first + slots[0].second;
    for (const auto& [start, len] : slots) {
        lowest = std::min(lowest, start);
        highest = std::max(highest, start + len);
    }
    // Bit positions become bytes: slots (8,16) give lowest 8 and highest 24, so the span starts at
    // byte 1 and holds 3 - 1 + 1 = 3 bytes.
    return TemplateSpan{lowest / 8, highest / 8 - lowest / 8 + 1};
}

} // namespace kt::test
