#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// Small text rules shared by every document reader and the image compiler.
// Texts are UTF-8 in std::string; where a rule counts "characters" it counts UTF-16 code
// units, as the device's byte texts and the documents' length limits do.
namespace kt {

/// Removes leading and trailing blanks and control characters (every code up to 0x20).
std::string_view trim(std::string_view text);

/// Converts the ASCII letters a-z to upper case and leaves every other byte alone.
std::string upper_ascii(std::string_view text);

/// True when both texts are equal after ASCII upper-casing.
bool iequals_ascii(std::string_view a, std::string_view b);

/// Order of names sorted ignoring ASCII letter case; names equal in that way keep a fixed
/// order by their bytes.
bool less_ignoring_case(const std::string& a, const std::string& b);

/// Appends the UTF-8 bytes of one code point.
void append_utf8(std::string& out, char32_t cp);

/// Reads a decimal integer: an optional sign followed by decimal digits and nothing else,
/// within the signed 32-bit range. Blanks are not allowed; callers trim where a rule says so.
/// Inline because the table readers call it for every number: returned out of line, the
/// optional costs a stalled reload of the value on each call.
inline std::optional<std::int32_t> parse_int32(std::string_view text) {
    bool negative = false;
    std::size_t i = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

/// parse_int32, or `fallback` when the text is not an integer.
inline std::int32_t int_or(std::string_view text, std::int32_t fallback) {
    return parse_int32(text).value_or(fallback);
}

/// UTF-8 to UTF-16. Malformed sequences become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

/// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

/// The offset of the first byte that does not belong to a well-formed UTF-8 sequence (no
/// overlong forms, no surrogates, nothing above U+10FFFF), or npos when all of them do.
std::size_t first_non_utf8(std::string_view bytes);

/// Windows-1252 (the 8-bit code page of files without a byte-order mark) to UTF-8.
std::string cp1252_to_utf8(std::string_view text);

/// Decodes a whole text file: a UTF-8 or UTF-16 (LE or BE) byte-order mark selects that
/// encoding and is dropped; without one the bytes are read as `fallback`.
enum class Fallback8Bit { Utf8, Windows1252 };
std::string decode_text_file(std::string_view bytes, Fallback8Bit fallback);

/// Text for the content and the quoted attributes of XML, SVG and HTML: &, <, > and " as their
/// entities; a control character, which such documents cannot hold, as a blank.
std::string markup_text(std::string_view text);

} // namespace kt
