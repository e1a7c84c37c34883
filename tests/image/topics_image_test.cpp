/*
 * Tests how compile turns a pargen document and an MQTT topic document into the MQTT block of bank
 * 2, checked byte by byte at offsets from Block or through BlockView. The first tests cover the
 * text rules the readers share: template markers that give a byte span, line-break stripping and
 * data-type codes. Each later test builds its documents with pargen_doc and topics_doc and runs
 * compile. It then either reads counts, addresses and texts back from the block or, on failure,
 * looks for the document, row and attribute in the error message. Addresses are compared as
 * MQTT_Base plus an offset in the block, so each expected offset follows from the sizes of the
 * texts placed before it.
 */
#include "image/readers.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

// One expected result: the text that is scanned and the span it should give, with no value where
// no marker counts.
struct SpanCase {
    std::string text;
    std::optional<TemplateSpan> span;
};

// Joins n copies of s, giving an empty text for n of 0 or less; it builds the texts of 100 and 101
// markers without writing them out.
std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(ScanTemplateSpan, MarkersGiveTheByteSpan) {
    // The literals are split after a \x escape so that the compiler does not read the following 8
    // or other hex digit as part of the same escape; each é or emoji then stays exactly its UTF-8
    // bytes.
    const SpanCase cases[] = {
        {"@I0.16@", TemplateSpan{0, 3}},
        {"{\"a\":@B8.8@, \"b\":@W32.16@}", TemplateSpan{1, 6}},
        {"$VALUE$", std::nullopt},
        {"only @ one", std::nullopt},
        {"@I0.0@", std::nullopt},
        {"@I0.0@@I16.8@", TemplateSpan{2, 2}},     // a marker of length 0 is overwritten
        {"@X 8 . 8 @", TemplateSpan{1, 2}},        // parts are trimmed
        {"@X16@", TemplateSpan{0, 3}},             // no point: start 0, the body is the length
        {"@I-4.8@", TemplateSpan{0, 1}},           // divisions truncate toward zero
        {"@I0.8@ and @I64.8", TemplateSpan{0, 2}}, // an unclosed marker counts for nothing
        {"@\xC3\xA9"
         "8.8@",
         TemplateSpan{1, 2}}, // the skipped character is one UTF-16 unit
        {"@\xF0\x9F\x98\x80"
         "8.8@",
         TemplateSpan{0, 2}}, // half a surrogate pair is no number
        {repeated("@I0.8@", 100) + "@I800.8@", TemplateSpan{0, 102}},
        {repeated("@I0.8@", 101) + "@I800.8@", TemplateSpan{0, 2}}, // beyond 101 markers: ignored
    };
    // Only the first 40 characters go into a failure message, because the repeated texts run to
    // 100 × 6 + 8 = 608 characters or more.
    for (const SpanCase& c : cases)
        EXPECT_EQ(Scan_Template_Span(c.text), c.span) << c.text.substr(0, 40);
}

TEST(TopicTextRules, StripCrLfAndDataTypeCodes) {
    // With false, every CR and LF goes, whether paired or alone; with true, the text comes back as
    // it was given.
    EXPECT_EQ(Strip_CR_LF("a\r\nb\rc\nd", false), "abcd");
    EXPECT_EQ(Strip_CR_LF("a\r\nb", true), "a\r\nb");
    // Codes are read after trimming and regardless of case, so " int " and "SInt" are found. A
    // blank inside the word ("I NT"), an unknown name ("double") or an empty text gives 0, the
    // same code as String.
    const std::pair<const char*, std::uint32_t> codes[] = {{"String", 0}, {" int ", 1}, {"FLOAT", 2},
                                                           {"Base64", 3}, {"SInt", 4},  {"double", 0},
                                                           {"", 0},       {"I NT", 0}};
    for (const auto& [text, code] : codes)
        EXPECT_EQ(DataType_Code(text), code) << text;
}

// A publish row with only four attributes; the other tests add to it with with(), and the failure
// tests take Topic, Mnemonic or Retained out of it.
const Attrs publish_row = {{"Topic", "t"}, {"Retained", "N"}, {"QoS", "0"}, {"Mnemonic", "m"}};

// Working_Mode is put before the other attributes; more is taken by value, so the caller's list is
// left as it was.
std::string mode_doc(const char* mode, Attrs more = {}) {
    more.insert(more.begin(), {"Working_Mode", mode});
    return pargen_doc(more);
}

TEST(MqttBlock, BrokerAddressAlone) {
    // With only the broker set, its text "abc" and the zero after it fill 221 to 224, and the
    // whole block is 221 + 4 = 225 bytes.
    Result<Image> image = compile({.pargen = pargen_doc({{"MQTT_Server_URL", "abc"}})});
    ASSERT_TRUE(image.ok()) << image.error().message;
    const BlockView b{image->bank2};
    EXPECT_EQ(slice(image->bank2, Block + 8, 4), bytes({0xDD, 0x80, 0x08, 0x00}));
    EXPECT_EQ(slice(image->bank2, Block + 221, 4), bytes({'a', 'b', 'c', 0}));
    EXPECT_EQ(b.size(), 225u);
}

TEST(MqttBlock, ClientIdentifierDescriptor) {
    Result<Image> image = compile({.pargen = pargen_doc({{"MQTT_Client_ID", "abc"}})});
    ASSERT_TRUE(image.ok()) << image.error().message;
    // With a client ID and no broker, the 12 bytes at 23 hold the four bytes the broker word had
    // in the last test, then the length 3, then those four bytes again. The client ID text takes
    // the place at 221 that the broker text had.
    EXPECT_EQ(slice(image->bank2, Block + 23, 12),
              bytes({0xDD, 0x80, 0x08, 0x00, 3, 0, 0, 0, 0xDD, 0x80, 0x08, 0x00}));
    EXPECT_EQ(slice(image->bank2, Block + 8, 4),
              bytes({0xDC, 0x80, 0x08, 0x00})); // empty broker: the zero byte
    EXPECT_EQ(slice(image->bank2, Block + 221, 4), bytes({'a', 'b', 'c', 0}));
}

// Synchronous mode, a three-letter broker and one publish row of one-letter topic and
// mnemonic with the template "$VALUE$": a block of 286 bytes.
TEST(MqttBlock, SynchronousBlockOf286Bytes) {
    // Layout traced: "xyz" and its zero fill 221 to 224, and the one publish entry runs from 225
    // to 274 (29 bytes of fields and 20 zeros, 49 in all). The texts follow: "m" at 274, "t" at
    // 276 and "$VALUE$" with its zero at 278, which ends at 286.
    Result<Image> image = compile({.pargen = mode_doc("0", {{"MQTT_Server_URL", "xyz"}}),
                                   .topics = topics_doc({with(publish_row, {{"Template", "$VALUE$"}})}, {})});
    ASSERT_TRUE(image.ok()) << image.error().message;
    const std::vector<std::uint8_t>& b = image->bank2;
    ASSERT_EQ(b.size(), Block + 286);
    // The word at 113 counts the publish rows and the one at 117 holds the address of the first
    // entry, 225; the subscribe count at 97 stays 0.
    EXPECT_EQ(u32(b, Block + 113), 1u);
    EXPECT_EQ(u32(b, Block + 117), MQTT_Base + 225);
    EXPECT_EQ(u32(b, Block + 97), 0u);
    EXPECT_EQ(cstring(b, Block + 221), "xyz");
    const std::size_t e = Block + 225;
    // Inside the entry, +0 holds the mnemonic's address and +4 and +12 both hold the topic's, with
    // 1 at +8. The retained byte is at +16, QoS at +17, MQTT_Base + 220 at +21 and the template's
    // address at +25.
    EXPECT_EQ(u32(b, e + 0), MQTT_Base + 274);
    EXPECT_EQ(u32(b, e + 4), MQTT_Base + 276);
    EXPECT_EQ(u32(b, e + 8), 1u);
    EXPECT_EQ(u32(b, e + 12), MQTT_Base + 276);
    EXPECT_EQ(b[e + 16], 0);
    EXPECT_EQ(u32(b, e + 17), 0u);
    EXPECT_EQ(u32(b, e + 21), MQTT_Base + 220);
    EXPECT_EQ(u32(b, e + 25), MQTT_Base + 278);
    EXPECT_EQ(slice(b, e + 29, 20), std::vector<std::uint8_t>(20, 0)); // no data fields in this mode
    EXPECT_EQ(slice(b, Block + 274, 12), bytes({'m', 0, 't', 0, '$', 'V', 'A', 'L', 'U', 'E', '$', 0}));
}

TEST(MqttBlock, Utf8ByteCountsMoveEveryLaterText) {
    // "é" + "a" is two characters and three UTF-8 bytes.
    Result<Image> image = compile({.pargen = pargen_doc({{"MQTT_Client_ID", "\xC3\xA9"
                                                                            "a"},
                                                         {"MQTT_Username", "u"}})});
    ASSERT_TRUE(image.ok()) << image.error().message;
    const BlockView b{image->bank2};
    // The length at 23 + 4 counts UTF-8 bytes, 3, not two characters; the client ID and its zero
    // fill 221 to 224, so the user name moves to 225.
    EXPECT_EQ(b.u32_at(23 + 4), 3u);
    EXPECT_EQ(b.u32_at(73), MQTT_Base + 221 + 4);
    EXPECT_EQ(b.text(MQTT_Base + 225), "u");
}

TEST(MqttTopics, PublishRowsByMode) {
    // A lower-case "y" still counts for Retained, OnChange and OnTimer, and " 500 " is trimmed to
    // 500; in every mode the topic loses its line break.
    const Attrs row = with(publish_row, {{"Topic", "a\r\nb"},
                                         {"Retained", "y"},
                                         {"QoS", "2"},
                                         {"DataType", " float"},
                                         {"Position", "12"},
                                         {"Template", "x\r\ny"},
                                         {"OnChange", "Y"},
                                         {"OnTimer", "y"},
                                         {"Time", " 500 "}});
    struct Case {
        const char* mode;
        const char* allow;
        std::string template_text;
        std::uint32_t position, length_and_type, timer;
    };
    // Mode 1 keeps Position 12 and packs the default dimension 4 with the float code 2 in the
    // upper half: 4 | (2 << 16) = 131076. Modes 0 and 3 write zero for both, while the timer is
    // kept in every mode.
    const Case cases[] = {
        {"1", "N", "xy", 12, 4 | (2u << 16), 500},
        {"1", "Y", "x\r\ny", 12, 4 | (2u << 16), 500},
        {"0", "N", "xy", 0, 0, 500},
        {"3", "y", "xy", 0, 0, 500}, // only exactly "Y" allows line breaks
    };
    for (const Case& c : cases) {
        Result<Image> image = compile({.pargen = mode_doc(c.mode), .topics = topics_doc({row}, {}, c.allow)});
        ASSERT_TRUE(image.ok()) << image.error().message;
        const BlockView b{image->bank2};
        const std::size_t e = b.publish(0);
        EXPECT_EQ(b.text(b.u32_at(e + 4)), "ab") << c.mode;
        EXPECT_EQ(image->bank2[Block + e + 16], 1);
        EXPECT_EQ(b.u32_at(e + 17), 2u);
        EXPECT_EQ(b.text(b.u32_at(e + 25)), c.template_text) << c.mode << c.allow;
        EXPECT_EQ(b.u32_at(e + 33), c.position) << c.mode;
        EXPECT_EQ(b.u32_at(e + 37), c.length_and_type) << c.mode;
        EXPECT_EQ(b.u32_at(e + 41), c.timer);
        EXPECT_EQ(b.u32_at(e + 45), 5u); // on change and on timer
    }
}

TEST(MqttTopics, PublishTimerOnlyWithOnTimerAndDefaults) {
    const Rows rows = {with(publish_row, {{"OnTimer", "N"}, {"Time", "500"}, {"OnCMD", "Y"}}),
                       with(publish_row, {{"OnTimer", "Y"}, {"Time", "soon"}})};
    Result<Image> image = compile({.pargen = mode_doc("1"), .topics = topics_doc(rows, {})});
    ASSERT_TRUE(image.ok()) << image.error().message;
    const BlockView b{image->bank2};
    // OnTimer "N" leaves the timer at 0 even with a Time of 500, and the unreadable Time "soon"
    // also gives 0. The flags here are 2 for OnCMD and 4 for OnTimer; with 5 for OnChange plus
    // OnTimer in the last test, that gives OnChange the value 1.
    EXPECT_EQ(b.u32_at(b.publish(0) + 41), 0u);
    EXPECT_EQ(b.u32_at(b.publish(0) + 45), 2u);
    EXPECT_EQ(b.u32_at(b.publish(1) + 41), 0u);
    EXPECT_EQ(b.u32_at(b.publish(1) + 45), 4u);
    // Missing data type, dimension, position and template: String, 4, 0 and "$VALUE$".
    EXPECT_EQ(b.u32_at(b.publish(1) + 33), 0u);
    EXPECT_EQ(b.u32_at(b.publish(1) + 37), 4u);
    EXPECT_EQ(b.text(b.u32_at(b.publish(1) + 25)), "$VALUE$");
}

TEST(MqttTopics, SubscribeRowsByMode) {
    const Attrs sub = {{"Topic", "s\r\n1"}, {"QoS", "1"},      {"DataType", "Int"},
                       {"Dimension", "9"},  {"Position", "7"}, {"Template", "{\r\n\"v\":@I0.16@}"}};
    const Attrs plain = {
        {"Topic", "s2"}, {"QoS", "2"}, {"Dimension", "9"}, {"Position", "7"}, {"Template", "$VALUE$"}};
    const Attrs no_template = {{"Topic", "s3"}, {"QoS", "0"}};
    const Attrs broken = {{"QoS", "0"}}; // read only outside the synchronous mode

    {
        Result<Image> image =
            compile({.pargen = mode_doc("0"), .topics = topics_doc({}, {sub, plain, broken})});
        ASSERT_TRUE(image.ok()) << image.error().message;
        const BlockView b{image->bank2};
        // In mode 0 only the first subscribe row is read, so the row without a Topic causes no
        // failure. The entry's first 12 bytes stay zero, and its template keeps the CR LF.
        EXPECT_EQ(b.u32_at(97), 1u);
        EXPECT_EQ(image->subscribe_topics, 1u);
        EXPECT_EQ(slice(image->bank2, Block + b.subscribe(0), 12), std::vector<std::uint8_t>(12, 0));
        EXPECT_EQ(b.text(b.u32_at(b.subscribe(0) + 12)), "{\r\n\"v\":@I0.16@}");
        EXPECT_EQ(b.u32_at(b.subscribe(0) + 16), MQTT_Base + 220);
    }
    {
        Result<Image> image =
            compile({.pargen = mode_doc("1"), .topics = topics_doc({}, {sub, plain, no_template})});
        ASSERT_TRUE(image.ok()) << image.error().message;
        const BlockView b{image->bank2};
        // In mode 1 all three rows count, and the filter table reached through 101 starts with the
        // address of "s1", which has lost its CR LF.
        EXPECT_EQ(b.u32_at(97), 3u);
        const std::size_t filters = b.offset_of(101);
        EXPECT_EQ(b.text(b.u32_at(filters)), "s1");
        EXPECT_EQ(b.u32_at(filters + 4), 2u);
        const std::size_t qos = b.offset_of(105);
        EXPECT_EQ(b.u32_at(qos + 4), 2u);
        // The marker decides position and length; without one the attributes stay.
        EXPECT_EQ(b.u32_at(b.subscribe(0)), 0u);
        // The marker @I0.16@ gives the span {0, 3}, as in the first ScanTemplateSpan case, with
        // the Int code 1 at +8. The $VALUE$ row keeps Position 7 and Dimension 9 with the String
        // code 0.
        EXPECT_EQ(b.u32_at(b.subscribe(0) + 4), 3u);
        EXPECT_EQ(b.u32_at(b.subscribe(0) + 8), 1u);
        EXPECT_EQ(b.u32_at(b.subscribe(1)), 7u);
        EXPECT_EQ(b.u32_at(b.subscribe(1) + 4), 9u);
        EXPECT_EQ(b.u32_at(b.subscribe(1) + 8), 0u);
        // A row with no Template gets "$VALUE$" and the default length 4.
        EXPECT_EQ(b.text(b.u32_at(b.subscribe(2) + 12)), "$VALUE$");
        EXPECT_EQ(b.u32_at(b.subscribe(2) + 4), 4u);
    }
}

// Each of message_parts is looked for anywhere in the error text, so their order does not matter.
struct FailureCase {
    const char* name;
    std::string topics;
    std::vector<std::string> message_parts;
};

TEST(MqttTopics, FailuresNameDocumentRowAndAttribute) {
    const Attrs sub = {{"Topic", "s"}, {"QoS", "0"}};
    // Where several things are wrong, only one is reported. A document that is not well-formed
    // comes before any row, and a missing table comes before a failing row. A failing publish row
    // comes before a failing subscribe row even when the subscribe table is first in the text, and
    // a prefixed p:MQTT_Publish is not taken as the table.
    const FailureCase cases[] = {
        {"missing topic",
         topics_doc({publish_row, without(publish_row, "Topic")}, {}),
         {"MQTT_Set_Topic.xml", "\"MQTT_Publish\" row 2", "\"Topic\"", "missing"}},
        {"missing mnemonic", topics_doc({without(publish_row, "Mnemonic")}, {}), {"row 1", "\"Mnemonic\""}},
        {"missing retained", topics_doc({without(publish_row, "Retained")}, {}), {"\"Retained\""}},
        {"qos not a number",
         topics_doc({with(publish_row, {{"QoS", " 1"}})}, {}),
         {"\"QoS\" is \" 1\"", "not an integer"}},
        {"subscribe qos",
         topics_doc({}, {sub, without(sub, "QoS")}),
         {"\"MQTT_Subscribe\" row 2", "\"QoS\""}},
        {"no subscribe element",
         "<MQTT_Set_Topic><MQTT_Publish/></MQTT_Set_Topic>",
         {"\"MQTT_Subscribe\" is missing"}},
        {"no publish element",
         "<MQTT_Set_Topic><MQTT_Subscribe/></MQTT_Set_Topic>",
         {"\"MQTT_Publish\" is missing"}},
        {"not well-formed",
         "<MQTT_Set_Topic><MQTT_Publish></MQTT_Set_Topic>",
         {"MQTT_Set_Topic.xml", "well-formed"}},
        // Read in one pass, the document still fails as a whole before its rows do.
        {"failing row, then not well-formed",
         topics_doc({without(publish_row, "Retained")}, {}) + "<x/>",
         {"not well-formed XML: junk after document element"}},
        {"failing row and a missing table",
         "<MQTT_Set_Topic><MQTT_Publish><row/></MQTT_Publish></MQTT_Set_Topic>",
         {"\"MQTT_Subscribe\" is missing"}},
        {"failing publish and subscribe rows, subscribe first",
         "<MQTT_Set_Topic><MQTT_Subscribe><row/></MQTT_Subscribe><MQTT_Publish><row/></MQTT_Publish>"
         "</MQTT_Set_Topic>",
         {"\"MQTT_Publish\" row 1"}},
        {"table in a namespace of its own",
         "<MQTT_Set_Topic xmlns:p=\"urn:p\"><p:MQTT_Publish/><MQTT_Subscribe/></MQTT_Set_Topic>",
         {"\"MQTT_Publish\" is missing"}},
    };
    // Every case must fail, and every part must appear in the one message returned; all cases
    // share the same mode-1 pargen document.
    for (const FailureCase& c : cases) {
        Result<Image> image = compile({.pargen = mode_doc("1"), .topics = c.topics});
        ASSERT_FALSE(image.ok()) << c.name;
        for (const std::string& part : c.message_parts)
            EXPECT_NE(image.error().message.find(part), std::string::npos)
                << c.name << ": " << image.error().message;
    }
}

// Where the document departs from what the editor writes: the first element of each name under
// the root counts, in any order, the option may come first, and names are compared as written.
TEST(MqttTopics, TablesAndOptionFoundAsTheyStand) {
    // &#13;&#10; are CR and LF, so the first template shows whether Option_Allow_CR_LF took
    // effect: "a\r\nb" when it did, "ab" when it did not.
    const std::string rows =
        "<row Topic=\"t\" Retained=\"N\" QoS=\"0\" Mnemonic=\"m\" Template=\"a&#13;&#10;b\"/>";
    struct Case {
        const char* name;
        std::string topics;
        std::size_t publish, subscribe;
        const char* first_template;
    };
    // The root's name, R here, does not matter. The option counts as Y only when Y is its text,
    // comments and trailing blanks aside, and not once it holds an element. A default namespace
    // still matches, and a row is any child element of a table, while an element nested in a row
    // is not a row.
    const Case cases[] = {
        {"option first",
         "<R><MQTT_Options><Option_Allow_CR_LF>Y</Option_Allow_CR_LF></MQTT_Options><MQTT_Subscribe/>"
         "<MQTT_Publish>" +
             rows + rows + "</MQTT_Publish></R>",
         2, 0, "a\r\nb"},
        {"second table and second option ignored",
         "<R><MQTT_Publish>" + rows + "</MQTT_Publish><MQTT_Publish>" + rows + rows +
             "</MQTT_Publish><MQTT_Subscribe>" + rows +
             "</MQTT_Subscribe><MQTT_Options/><MQTT_Options>"
             "<Option_Allow_CR_LF>Y</Option_Allow_CR_LF></MQTT_Options></R>",
         1, 1, "ab"},
        {"option text with a comment and blanks",
         "<R><MQTT_Publish>" + rows +
             "</MQTT_Publish><MQTT_Subscribe/><MQTT_Options><Option_Allow_CR_LF>"
             "<!-- on -->Y<!-- - --> </Option_Allow_CR_LF></MQTT_Options></R>",
         1, 0, "a\r\nb"},
        {"option holding an element",
         "<R><MQTT_Publish>" + rows +
             "</MQTT_Publish><MQTT_Subscribe/><MQTT_Options>"
             "<Option_Allow_CR_LF>Y<b/></Option_Allow_CR_LF></MQTT_Options></R>",
         1, 0, "ab"},
        {"default namespace",
         "<R xmlns=\"urn:x\"><MQTT_Publish>" + rows + "</MQTT_Publish><MQTT_Subscribe>" + rows +
             "</MQTT_Subscribe></R>",
         1, 1, "ab"},
        {"rows of any element name, nested elements not",
         "<R><MQTT_Publish><x Topic=\"t\" Retained=\"N\" QoS=\"0\" "
         "Mnemonic=\"m\"><row/></x></MQTT_Publish><MQTT_Subscribe/></R>",
         1, 0, "$VALUE$"},
    };
    for (const Case& c : cases) {
        Result<Image> image = compile({.pargen = mode_doc("1"), .topics = c.topics});
        ASSERT_TRUE(image.ok()) << c.name << ": " << image.error().message;
        EXPECT_EQ(image->publish_topics, c.publish) << c.name;
        EXPECT_EQ(image->subscribe_topics, c.subscribe) << c.name;
        const BlockView b{image->bank2};
        EXPECT_EQ(b.text(b.u32_at(b.publish(0) + 25)), c.first_template) << c.name;
    }
}

TEST(MqttTopics, RootIsTheFirstElementAfterDeclarationAndComments) {
    // The declaration, the comment and the processing instruction before the root are passed over;
    // no pargen document is given, so compile runs without one.
    const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- exported -->\n<?tool x?>\n" +
                            topics_doc({publish_row}, {});
    Result<Image> image = compile({.topics = doc});
    ASSERT_TRUE(image.ok()) << image.error().message;
    EXPECT_EQ(image->publish_topics, 1u);
}

} // namespace
} // namespace kt::test
