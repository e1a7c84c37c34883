/*
 * Tests three helpers against tables of inputs and expected outputs. Check_IP_Text splits dotted
 * text into four outputs and reports whether it is a valid address, AuthType_Index maps an
 * authentication name to a code string, and Get_Protocols names both sides. Each failing check
 * prints its input, so the failing row can be found.
 */
#include "shell/comon.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

TEST(CheckIpText, SplitsAndChecksDottedAddresses) {
    struct Case {
        const char* text;
        bool valid;
        std::array<std::string, 4> parts; // as left in the outputs, starting from "?"
    };
    const Case cases[] = {
        {"192.168.2.205", true, {"192", "168", "2", "205"}},
        {" 192 . 168 .2. 205 ", true, {"192", "168", "2", "205"}},
        {"010.0.0.255", true, {"010", "0", "0", "255"}},
        {"0.0.0.0", true, {"0", "0", "0", "0"}},
        {"192.168.1", false, {"192", "168", "?", "?"}},
        {"192.168.1.256", false, {"192", "168", "1", "256"}},
        {"192.168.x.1", false, {"192", "168", "x", "1"}},
        {"1.2.3.4.5", false, {"1", "2", "3", "4.5"}},
        {"-1.2.3.4", false, {"-1", "2", "3", "4"}},
        {"", false, {"?", "?", "?", "?"}},
        {"...", false, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        // The outputs start as "?" so the test sees which ones the function wrote. "192.168.1"
        // leaves the last two as "?", and "1.2.3.4.5" puts the rest, "4.5", into the fourth.
        std::array<std::string, 4> parts{"?", "?", "?", "?"};
        // Invalid text still writes the parts it found, so every case checks both the result and
        // the outputs.
        EXPECT_EQ(Check_IP_Text(c.text, parts), c.valid) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(AuthTypeIndex, WholeWordsInAnyCaseWithoutTrimming) {
    // Matching ignores case but not spaces. "PAP " and " CHAP" give "0", the same as empty text,
    // and the codes are strings, not integers.
    const std::pair<const char*, const char*> cases[] = {
        {"None", "0"}, {"PAP", "1"},   {"chap", "2"}, {"pap or chap", "3"},
        {"PAP ", "0"}, {" CHAP", "0"}, {"", "0"},     {"PAP OR CHAP", "3"},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(AuthType_Index(text), code) << '"' << text << '"';
}

TEST(GetProtocols, NamesBothSides) {
    std::string a, b;
    // The return value is the number of names, 2, one for each output.
    EXPECT_EQ(Get_Protocols(a, b), 2);
    EXPECT_EQ(a, "MQTT");
    EXPECT_EQ(b, "Modbus TCP Master");
}

} // namespace
} // namespace kt
