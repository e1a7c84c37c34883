// Whether a subscribe topic's data type can carry a test value, and the reason it cannot.
#include "watch/test_value.h"

#include "watch/watch_fixture.h"
#include "watch/watch_plan.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

// Type codes that the cases pass as a carrier's type. The plan test compares the same codes with
// what load_watch_plan makes of each row's DataType attribute.
enum : std::uint32_t { String = 0, Int = 1, Float = 2, Base64 = 3, SInt = 4 };

// Each case pairs a carrier and a value with either nullptr, meaning the value is accepted, or a
// fragment of the refusal message. Fragments are matched with find, so a case can pin down the
// whole message or just the part it tests.
TEST(TestValue, WhatEachDataTypeCarries) {
    // A default carrier is untyped, as in working mode 0, where only an empty value is refused.
    const ValueCarrier untyped{};
    // Builds a typed carrier from a type and a length; any later member of ValueCarrier keeps its
    // default, so the "@ markers" wording of carrier_text never appears in these cases.
    const auto typed = [](std::uint32_t type, std::int64_t length) {
        return ValueCarrier{true, type, length};
    };
    const struct {
        ValueCarrier carrier;
        const char* value;
        const char* refused; ///< nothing: the value goes
    } cases[] = {
        // Working mode 0: the gateway has no data type for the topic; only an empty value is refused.
        {untyped, "abc", nullptr},
        {untyped, "", "the value is empty: row 1 takes any text"},
        // Int: a whole number from 0 within its bytes.
        {typed(Int, 2), "0", nullptr},
        {typed(Int, 2), "65535", nullptr},
        {typed(Int, 2), "+007", nullptr},
        {typed(Int, 2), "",
         "the value is empty: row 1 takes an Int of 2 bytes, a whole number from 0 to 65535"},
        {typed(Int, 2), "abc",
         "\"abc\" is not a whole number: row 1 takes an Int of 2 bytes, a whole number from 0 to 65535"},
        {typed(Int, 2), "65536", "\"65536\" is out of range: row 1 takes an Int of 2 bytes"},
        {typed(Int, 2), "-1", "\"-1\" is out of range"},
        {typed(Int, 2), "-0", nullptr},
        {typed(Int, 2), "1.5", "is not a whole number"},
        {typed(Int, 2), " 12", "is not a whole number"},
        {typed(Int, 2), "0x10", "is not a whole number"},
        {typed(Int, 1), "255", nullptr},
        {typed(Int, 1), "256", "a whole number from 0 to 255"},
        {typed(Int, 4), "4294967295", nullptr},
        {typed(Int, 4), "4294967296", "out of range"},
        {typed(Int, 8), "18446744073709551615", nullptr},
        {typed(Int, 8), "18446744073709551616", "a whole number from 0 to 18446744073709551615"},
        {typed(Int, 16), "18446744073709551616", nullptr},
        {typed(Int, 16), "-1", "a whole number from 0 up"},
        // SInt: two's complement of its bytes, also of 3.
        {typed(SInt, 2), "-32768", nullptr},
        {typed(SInt, 2), "32767", nullptr},
        {typed(SInt, 2), "32768",
         "\"32768\" is out of range: row 1 takes an SInt of 2 bytes, a whole number from -32768 to 32767"},
        {typed(SInt, 2), "-32769", "out of range"},
        {typed(SInt, 3), "-8388608", nullptr},
        {typed(SInt, 3), "8388608", "from -8388608 to 8388607"},
        {typed(SInt, 8), "-9223372036854775808", nullptr},
        {typed(SInt, 8), "9223372036854775808", "out of range"},
        // Float: a decimal number within a Float of its bytes.
        {typed(Float, 4), "12.5", nullptr},
        {typed(Float, 4), "-1.5e3", nullptr},
        {typed(Float, 4), ".5", nullptr},
        {typed(Float, 4), "7", nullptr},
        {typed(Float, 4), "1e-400", nullptr},
        {typed(Float, 4), "abc", "\"abc\" is not a number: row 1 takes a Float of 4 bytes"},
        {typed(Float, 4), "1,5", "is not a number"},
        {typed(Float, 4), "nan", "is not a number"},
        {typed(Float, 4), "inf", "is not a number"},
        {typed(Float, 4), "1e", "is not a number"},
        {typed(Float, 4), ".", "is not a number"},
        {typed(Float, 4), "1e39", "\"1e39\" is beyond the largest Float of 4 bytes"},
        {typed(Float, 8), "1e39", nullptr},
        {typed(Float, 8), "1e309", "beyond the largest Float of 8 bytes"},
        // String: its bytes, no more than the length.
        {typed(String, 4), "abcd", nullptr},
        {typed(String, 4), "abcde", "\"abcde\" is 5 bytes long: row 1 takes a String of at most 4 bytes"},
        {typed(String, 4), "caf\xC3\xA9!", "is 6 bytes long"},
        // Base64: the standard alphabet in groups of four, the bytes it stands for within the length.
        {typed(Base64, 4), "AQID", nullptr},
        {typed(Base64, 4), "AQIDBA==", nullptr},
        {typed(Base64, 4),
         "AQIDBAU=", "\"AQIDBAU=\" stands for 5 bytes: row 1 takes Base64 text of at most 4 bytes"},
        {typed(Base64, 4), "abc", "\"abc\" is not Base64 text"},
        {typed(Base64, 4), "ab=c", "is not Base64 text"},
        {typed(Base64, 4), "a-_b", "is not Base64 text"},
        // A length of 0 (a Dimension of 0 in the document) holds nothing.
        {typed(Int, 0), "1", "row 1 gives its value no room: its length is 0 bytes"},
        {typed(SInt, 0), "", "the value is empty: row 1 takes an SInt of 0 bytes, which holds no value"},
        {typed(SInt, -1), "-1", "row 1 gives its value no room: its length is -1 bytes"},
    };
    // Every value is checked as row 1, which is why each expected message names "row 1".
    for (const auto& c : cases) {
        const Status s = check_test_value(c.carrier, 1, c.value);
        // An accepted value must give an ok status; if it does not, the refusal message is printed
        // to show why.
        if (!c.refused) {
            EXPECT_TRUE(s.ok()) << c.value << ": " << s.error().message;
            continue;
        }
        // This is an ASSERT rather than an EXPECT because the next line reads s.error(), which
        // needs a failed status.
        ASSERT_FALSE(s.ok()) << carrier_text(c.carrier) << ": " << c.value;
        EXPECT_NE(s.error().message.find(c.refused), std::string::npos) << s.error().message;
    }
    // Setting the fourth member to true is what adds the parenthesis about the template's @
    // markers to the text.
    EXPECT_EQ(
        carrier_text({true, Int, 2, true}),
        "an Int of 2 bytes, a whole number from 0 to 65535 (the bytes its template's @ markers address)");
}

// The plan gives each subscribe topic the data type and length the compile gives the gateway.
TEST(TestValue, ThePlanTakesTheCarrierFromTheCompile) {
    // Row "a" spells its DataType with a leading space in lower case, row "b" has an @B0.24@
    // marker with a length of "1", row "c" has the length "x", and row "d" uses the type name
    // "Text". Each carrier below shows how the plan resolves these.
    ProjectDir project({.pargen = watch_pargen(1, 1883),
                        .topics = topics_doc(
                            {}, {with(subscribe_row("a", "0", "2"), {{"DataType", " sint"}}),
                                 with(subscribe_row("b", "0", "1", "{\"c\":@B0.24@}"), {{"DataType", "Int"}}),
                                 with(subscribe_row("c", "0", "x"), {{"DataType", "Float"}}),
                                 with(subscribe_row("d", "0", "8"), {{"DataType", "Text"}})})});
    const Result<WatchPlan> plan = load_watch_plan(project.dir());
    ASSERT_TRUE(plan) << plan.error().message;
    // The carriers come back in the order of the subscribe table.
    ASSERT_EQ(plan->subscribe.size(), 4u);
    // " sint" resolves to SInt, so the surrounding space and the letter case do not matter; the
    // length 2 comes from the row.
    EXPECT_EQ(plan->subscribe[0].carrier, (ValueCarrier{true, SInt, 2, false}));
    // The marker overrides the row's length of 1: bits 0 to 24 are 25 bits, more than the 24 bits
    // that 3 bytes hold, so the length is 4. The fourth member is true because the marker
    // addresses the bytes.
    EXPECT_EQ(plan->subscribe[1].carrier, (ValueCarrier{true, Int, 4, true}))
        << "bits 0 to 24, as the compile counts";
    // A length that is not a number gives a Float 4 bytes.
    EXPECT_EQ(plan->subscribe[2].carrier, (ValueCarrier{true, Float, 4, false})) << "as the compile: 4";
    // The name "Text" becomes String, and the row's length of 8 is kept.
    EXPECT_EQ(plan->subscribe[3].carrier, (ValueCarrier{true, String, 8, false}))
        << "as the compile: a String";

    // The same row in working mode 0 has no data type at all.
    ProjectDir sync(
        {.pargen = watch_pargen(0, 1883), .topics = topics_doc({}, {subscribe_row("a", "0", "2")})});
    const Result<WatchPlan> in_mode_0 = load_watch_plan(sync.dir());
    ASSERT_TRUE(in_mode_0) << in_mode_0.error().message;
    // An untyped carrier here means that only an empty value is refused, as in the mode 0 cases
    // above.
    EXPECT_FALSE(in_mode_0->subscribe[0].carrier.typed);
}

} // namespace
} // namespace kt::test
