/*
 * Checks the text helpers against fixed inputs: strict 32-bit integer parsing, trimming,
 * ASCII-only case handling, conversion between UTF-8 and UTF-16, and decoding of a text file's
 * bytes by byte order mark or by a chosen 8-bit fallback.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

TEST(ParseInt32, AcceptsOnlySignAndDecimalDigitsWithinRange) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    };
    // The cases mark the edges. Both int32 limits parse, and one past either limit does not.
    // Leading zeros and a plus sign are allowed, while blanks, a lone sign, decimals, hex, a
    // dollar prefix and exponents are refused.
    const Case cases[] = {
        {"0", 0},
        {"007", 7},
        {"+5", 5},
        {"-1", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"$10", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_int32(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Trim, RemovesBlanksAndControlCharactersAtBothEnds) {
    EXPECT_EQ(trim("  a b\t\r\n"), "a b");
    // \x01 and \x1f are control characters, so they are removed like blanks.
    EXPECT_EQ(trim("\x01x\x1f"), "x");
    EXPECT_EQ(trim(" \t "), "");
    EXPECT_EQ(trim("\xc3\xa9"), "\xc3\xa9"); // non-ASCII letters stay
}

TEST(UpperAscii, ConvertsOnlyAsciiLetters) {
    // Only A to Z change, so the two UTF-8 bytes stay as they are. iequals_ascii compares whole
    // strings, so a trailing blank makes them differ.
    EXPECT_EQ(upper_ascii("Pap or Chap \xc3\xa9"), "PAP OR CHAP \xc3\xa9");
    EXPECT_TRUE(iequals_ascii("Sim 2", "SIM 2"));
    EXPECT_FALSE(iequals_ascii("SIM 2", "SIM 2 "));
}

TEST(Utf, RoundTripsAndCountsCodeUnits) {
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"; // a, e-acute, euro, emoji
    const std::u16string units = utf8_to_utf16(text);
    EXPECT_EQ(units.size(), 5u); // the emoji takes two code units
    EXPECT_EQ(utf16_to_utf8(units), text);
    // A byte that cannot start UTF-8 and a lead byte cut off at the end each become one U+FFFD.
    EXPECT_EQ(utf8_to_utf16("\xff"), u"\xfffd");
    EXPECT_EQ(utf8_to_utf16("\xc3"), u"\xfffd");
}

TEST(DecodeTextFile, ByteOrderMarkDecidesElseFallback) {
    // The UTF-8, UTF-16 LE and UTF-16 BE marks are each dropped and the text converted to UTF-8.
    // Without a mark the fallback decides, and under Windows1252 each input byte becomes one
    // character written in UTF-8.
    EXPECT_EQ(decode_text_file("\xef\xbb\xbf\xc3\xa9", Fallback8Bit::Windows1252), "\xc3\xa9");
    EXPECT_EQ(decode_text_file(std::string("\xff\xfe\xe9\x00", 4), Fallback8Bit::Windows1252), "\xc3\xa9");
    EXPECT_EQ(decode_text_file(std::string("\xfe\xff\x00\xe9", 4), Fallback8Bit::Windows1252), "\xc3\xa9");
    EXPECT_EQ(decode_text_file("\xe9\x80", Fallback8Bit::Windows1252), "\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(decode_text_file("\xc3\xa9", Fallback8Bit::Utf8), "\xc3\xa9");
}

} // namespace
} // namespace kt
