#include "tables/template_span.h"

#include "common/text.h"

#include <algorithm>
#include <string>

namespace kt {

namespace {

// Scan_Template_Span counts characters as UTF-16 code units; a pure ASCII template (the
// usual case) is scanned as bytes, anything else after conversion.
// The integer in a part of a marker body, trimmed; 0 when it is not an integer.
std::int32_t marker_number(std::string_view s) {
    return int_or(trim(s), 0);
}
std::int32_t marker_number(std::u16string_view s) {
    return int_or(trim(utf16_to_utf8(s)), 0);
}

template <class Char>
std::optional<TemplateSpan> scan_span(std::basic_string_view<Char> t) {
    using View = std::basic_string_view<Char>;
    constexpr Char at_sign = static_cast<Char>('@');
    constexpr Char dot = static_cast<Char>('.');
    constexpr std::size_t Slots = 101;

    const std::size_t first_at = t.find(at_sign);
    if (first_at == View::npos)
        return std::nullopt;
    View rest = t.substr(first_at + 1);
    if (rest.find(at_sign) == View::npos)
        return std::nullopt;

    // Only the lowest start and the highest end of the counted markers matter.
    std::int64_t lowest = 0;
    std::int64_t highest_end = 0;
    std::size_t n = 0;
    while (!rest.empty() && n < Slots) {
        const std::size_t close = rest.find(at_sign);
        // The body starts after the one character that follows the opening "@".
        const View body = (close != View::npos && close >= 1) ? rest.substr(1, close - 1) : View{};
        const std::size_t body_dot = body.find(dot);
        std::int32_t start = 0;
        std::int32_t len = 0;
        if (body_dot == View::npos) {
            len = marker_number(body);
        } else {
            start = marker_number(body.substr(0, body_dot));
            len = marker_number(body.substr(body_dot + 1));
        }
        if (len > 0) {
            const std::int64_t end = std::int64_t{start} + len;
            lowest = n == 0 ? start : std::min<std::int64_t>(lowest, start);
            highest_end = n == 0 ? end : std::max(highest_end, end);
            ++n;
        }
        if (close == View::npos)
            break; // an unclosed marker ends the template
        rest = rest.substr(close + 1);
        const std::size_t open = rest.find(at_sign);
        rest = open == View::npos ? View{} : rest.substr(open + 1);
    }
    if (n == 0)
        return std::nullopt;
    const std::int64_t first = lowest / 8;
    const std::int64_t end = highest_end / 8;
    return TemplateSpan{first, end - first + 1};
}

} // namespace

std::optional<TemplateSpan> Scan_Template_Span(std::string_view template_text) {
    const bool ascii = std::all_of(template_text.begin(), template_text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return scan_span(template_text);
    const std::u16string units = utf8_to_utf16(template_text);
    return scan_span(std::u16string_view(units));
}

} // namespace kt
