/*
 * Implements the shared text rules: ASCII case handling and trimming, conversion between UTF-8,
 * UTF-16 and Windows-1252, UTF-8 validation, and escaping for markup. Decoding goes through
 * next_code_point, which turns each malformed byte into U+FFFD so that no conversion fails;
 * chaining utf8_to_utf16 and utf16_to_utf8 therefore normalises UTF-8. decode_text_file picks one
 * of these paths from the byte-order mark. first_non_utf8 is a separate, stricter check that
 * reports where the first bad byte is instead of repairing it.
 */
#include "common/text.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace kt {

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Only bytes up to 0x20 are dropped; UTF-8 bytes are all 0x80 or above, so a multibyte
    // character at either end is never cut.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

bool less_ignoring_case(const std::string& a, const std::string& b) {
    const std::string ua = upper_ascii(a);
    const std::string ub = upper_ascii(b);
    // Ties are broken by the raw bytes so the order is fixed: "abc" and "ABC" upper-case alike,
    // then "ABC" comes first because 'A' (0x41) is below 'a' (0x61).
    return ua != ub ? ua < ub : a < b;
}

void append_utf8(std::string& out, char32_t cp) {
    // The length follows the range of the code point; for example, U+20AC is below 0x10000, so it
    // takes three bytes: E2, 82 and AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one code point at `i` and advances `i`; malformed input yields U+FFFD for one byte.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return replacement;
    }
    // The last continuation byte sits at i + extra, so it must be inside the text; a lone "\xC3"
    // at the end gives 0 + 1 >= 1 and yields U+FFFD.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return replacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded again
            // on its own: "\xC3A" yields U+FFFD and then 'A'.
            ++i;
            return replacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // This refuses overlong forms (C0 80 decodes to 0, which is below min 0x80), surrogate values
    // and anything above U+10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return replacement;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

} // namespace

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    // One code unit never takes more than one byte of input, so this reserve is always enough.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = next_code_point(text, i);
        // A code point above the BMP is split into a surrogate pair: U+1F600 gives v = 0xF600,
        // then D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate counts as a pair only when a low surrogate follows it; a surrogate of
        // either kind on its own becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = replacement;
        }
        append_utf8(out, cp);
    }
    return out;
}

std::string cp1252_to_utf8(std::string_view text) {
    // Code points of 0x80-0x9F; 0 marks the five codes that Windows-1252 leaves undefined,
    // which are passed through as the C1 control of the same value.
    static constexpr std::array<char16_t, 32> high = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        char32_t cp = b;
        // Other bytes keep their own value as the code point, so only the range 0x80-0x9F reads
        // the table; byte 0x85, for example, reads high[5].
        if (b >= 0x80 && b <= 0x9F && high[b - 0x80] != 0)
            cp = high[b - 0x80];
        append_utf8(out, cp);
    }
    return out;
}

std::string decode_text_file(std::string_view bytes, Fallback8Bit fallback) {
    auto starts = [&](std::initializer_list<unsigned char> bom) {
        if (bytes.size() < bom.size())
            return false;
        std::size_t i = 0;
        for (unsigned char b : bom)
            if (static_cast<unsigned char>(bytes[i++]) != b)
                return false;
        return true;
    };
    // The round trip through UTF-16 replaces malformed sequences with U+FFFD, as the UTF-8
    // fallback does at the end.
    if (starts({0xEF, 0xBB, 0xBF})) {
        const std::u16string units = utf8_to_utf16(bytes.substr(3));
        return utf16_to_utf8(units); // normalises malformed input to U+FFFD
    }
    const bool le = starts({0xFF, 0xFE});
    const bool be = starts({0xFE, 0xFF});
    if (le || be) {
        std::u16string units;
        units.reserve(bytes.size() / 2);
        // The loop needs two bytes for each unit, so an odd trailing byte is dropped; in
        // little-endian order, the bytes 41 00 give the unit 0x0041.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            units += static_cast<char16_t>(le ? (a | (b << 8)) : ((a << 8) | b));
        }
        return utf16_to_utf8(units);
    }
    if (fallback == Fallback8Bit::Windows1252)
        return cp1252_to_utf8(bytes);
    return utf16_to_utf8(utf8_to_utf16(bytes));
}

std::size_t first_non_utf8(std::string_view s) {
    // This mask holds the top bit of each of the 8 bytes in a word. The OR of the four words has
    // one of those bits set only when one of the 32 bytes is 0x80 or above. memcpy reads the bytes
    // whatever their alignment.
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    std::size_t i = 0;
    while (i < s.size()) {
        // The documents are almost all ASCII: skip it 32 bytes at a time.
        if (s.size() - i >= 32) {
            std::uint64_t words[4];
            std::memcpy(words, s.data() + i, sizeof words);
            if (((words[0] | words[1] | words[2] | words[3]) & high_bits) == 0) {
                i += 32;
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Lead byte: length and the allowed range of the second byte (no overlong forms,
        // no surrogates, nothing above U+10FFFF).
        std::size_t n = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // C0, C1 and F5-FF are refused as lead bytes, since they could start only overlong or
        // too-large forms. The narrowed second-byte ranges do the same for the others: ED A0 80,
        // which would be U+D800, is refused at the offset of ED.
        if (b >= 0xC2 && b <= 0xDF)
            n = 2;
        else if (b >= 0xE0 && b <= 0xEF) {
            n = 3;
            lo = b == 0xE0 ? 0xA0 : 0x80;
            hi = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            lo = b == 0xF0 ? 0x90 : 0x80;
            hi = b == 0xF4 ? 0x8F : 0xBF;
        } else
            return i;
        // A sequence cut off by the end of the text reports its lead byte: for "abc\xE2\x82", the
        // result is 3.
        if (i + n > s.size())
            return i;
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF))
                return i;
        }
        i += n;
    }
    return std::string_view::npos;
}

std::string markup_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Tab, LF and CR are below 0x20 and also become a blank. The cast keeps UTF-8 bytes,
            // which are negative as a signed char, from counting as control characters.
            out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

} // namespace kt
