/*
 * Tests the XML layer built on pugixml. It covers loading text and files into a
 * pugi::xml_document, with messages that name the document, the parser's reason, the line and the
 * column. It also covers finding the root element and reading element text, and the event reader
 * read_xml_events, whose ElementTextCollector must agree with the tree. Last comes xml_to_string,
 * whose output must load again. Many tests write a document and read it back, so load_xml_text and
 * xml_to_string are checked against each other.
 */
#include "common/xml.h"

#include "common/files.h"
#include "test_support/malformed_xml.h"
#include "test_support/temp_dir.h"

#include <cstring>
#include <gtest/gtest.h>

namespace kt {
namespace {

// The declaration, comment and processing instruction before the root and the comment after it are
// all skipped.
TEST(RootElement, SkipsDeclarationCommentsAndInstructions) {
    pugi::xml_document doc;
    ASSERT_TRUE(
        load_xml_text(doc, "<?xml version=\"1.0\"?><!-- c --><?pi x?><Par_Gen><a>1</a></Par_Gen><!-- t -->",
                      "ParGen.xml")
            .ok());
    EXPECT_STREQ(root_element(doc).name(), "Par_Gen");
}

TEST(LoadXmlText, NotWellFormedNamesDocumentAndLine) {
    pugi::xml_document doc;
    const Status s = load_xml_text(doc, "<a>\n<b></a>", "ParGen.xml");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message.find("ParGen.xml"), std::string::npos);
    EXPECT_NE(s.error().message.find("line 2"), std::string::npos);
}

// Every way of not being well-formed is refused whole, with the document, the parser's reason
// and where it found the fault; nothing of the document stays in the tree.
TEST(LoadXmlText, RefusesWhatAConformingParserRefuses) {
    // malformed_variants builds broken forms of this small document, each with a name and the
    // reason text the message must contain.
    for (const MalformedCase& c : malformed_variants("<Par_Gen>\n<a b=\"1\">x</a>\n</Par_Gen>")) {
        pugi::xml_document doc;
        // Loading "<old/>" first shows that a failed load empties the tree instead of keeping the
        // earlier document, as the last check of the loop confirms.
        ASSERT_TRUE(load_xml_text(doc, "<old/>", "x").ok());
        const Status s = load_xml_text(doc, c.text, "ParGen.xml");
        ASSERT_FALSE(s.ok()) << c.name;
        const std::string& m = s.error().message;
        // A starts-with test: the message must open with the document name and this phrase.
        EXPECT_EQ(m.rfind("ParGen.xml is not well-formed XML: ", 0), 0u) << c.name << ": " << m;
        EXPECT_NE(m.find(c.reason), std::string::npos) << c.name << ": " << m;
        EXPECT_NE(m.find("(line "), std::string::npos) << c.name << ": " << m;
        EXPECT_NE(m.find(", column "), std::string::npos) << c.name << ": " << m;
        EXPECT_FALSE(doc.first_child()) << c.name;
    }
}

TEST(LoadXmlText, LineAndColumnOfTheFault) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"<a>\n  <b x='1' x='2'/></a>", "(line 2, column 12)"},
        {"<a>\n\n\xC3\xA9\xC3\xA9&nbsp;</a>", "(line 3, column 3)"}, // columns count characters
        {"<a/>\r\n<b/>", "(line 2, column 1)"},
        {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", "(line 1, column "},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        const Status s = load_xml_text(doc, c.text, "t.xml");
        ASSERT_FALSE(s.ok()) << c.text;
        EXPECT_NE(s.error().message.find(c.where), std::string::npos) << s.error().message;
    }
}

TEST(LoadXmlText, AcceptsWhatTheProgramAndOtherToolsWrite) {
    const char* const cases[] = {
        "<r a=\"x&#9;&#10;&#13;y\">&lt;&amp;&gt;&quot;&apos;&#xE9;&#233;&#x10FFFF;</r>",
        "<r><![CDATA[a ]] > <b>]]></r>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<r/>\r\n<!-- end -->",
        "<r xmlns:x=\"urn:x\"><x:y x:z=\"1\"/></r>",
        "\xFF\xFE<\0r\0/\0>\0", // UTF-16 LE with its byte order mark
    };
    for (const char* text : cases) {
        pugi::xml_document doc;
        // The UTF-16 case holds NUL bytes, so strlen would stop early. Its length of 10 bytes, the
        // mark plus four two-byte characters, is given instead.
        const std::string_view bytes(text,
                                     std::string_view(text).starts_with("\xFF\xFE") ? 10 : std::strlen(text));
        const Status s = load_xml_text(doc, bytes, "t.xml");
        EXPECT_TRUE(s.ok()) << text << ": " << (s.ok() ? "" : s.error().message);
        EXPECT_STREQ(root_element(doc).name(), "r") << text;
    }
}

// The tree reads the bytes in the encoding in which the parser accepted them, also where a
// declaration is one that only the parser understands.
TEST(LoadXmlText, ReadsTheEncodingTheParserAccepted) {
    struct Case {
        std::string bytes;
        const char* text; // of the root, in UTF-8
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xE9</r>", "caf\xC3\xA9"},
        {"<?xml version=\"x1.0\" encoding=\"iso-8859-1\"?><r>caf\xE9</r>", "caf\xC3\xA9"},
        {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r>cafe</r>", "cafe"},
        {"\xEF\xBB\xBF<r>caf\xC3\xA9</r>", "caf\xC3\xA9"},
        {std::string("\xFE\xFF\0<\0r\0>\0\xE9\0<\0/\0r\0>", 18), "\xC3\xA9"},
        {std::string("<\0r\0>\0\xE9\0<\0/\0r\0>\0", 16), "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        const Status s = load_xml_text(doc, c.bytes, "t.xml");
        ASSERT_TRUE(s.ok()) << c.bytes << ": " << s.error().message;
        EXPECT_EQ(element_text(root_element(doc)), c.text) << c.bytes;
    }
}

TEST(LoadXmlFile, RefusesAFileFarLargerThanTheLimitUnread) {
    TempDir dir;
    const auto path = dir.path() / "MQTT_Set_Topic.xml";
    // The file is 3 + 1000 + 4 = 1007 bytes, so a limit of 1007 loads it and 1006 refuses it with
    // the size in the message. The empty tree afterwards shows that the earlier successful load
    // was cleared too.
    ASSERT_TRUE(write_file_atomic(path, "<r>" + std::string(1000, 'x') + "</r>").ok());
    pugi::xml_document doc;
    EXPECT_TRUE(load_xml_file(doc, path, 1007).ok());
    const Status s = load_xml_file(doc, path, 1006);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message.find("MQTT_Set_Topic.xml\" was not read: it is 1007 bytes long"),
              std::string::npos)
        << s.error().message;
    EXPECT_NE(s.error().message.find("at most 1006 bytes"), std::string::npos) << s.error().message;
    EXPECT_FALSE(doc.first_child());
}

TEST(LoadXmlText, BytesThatAreNotUtf8AreNotWellFormedUnlessDeclared) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Without a declaration or mark the bytes must be valid UTF-8, also inside a comment. A
    // declared ISO-8859-1 makes the lone high byte acceptable.
    const Case cases[] = {
        {"<a>caf\xC3\xA9</a>", true},
        {"<a>caf\xE9</a>", false},
        {"<a><!-- \xC3 --></a>", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>", true},
        {"\xEF\xBB\xBF<a>caf\xC3\xA9</a>", true},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        const Status s = load_xml_text(doc, c.text, "doc.xml");
        EXPECT_EQ(s.ok(), c.ok) << c.text;
        if (!s.ok()) {
            EXPECT_NE(s.error().message.find("doc.xml is not well-formed"), std::string::npos);
        }
    }
}

TEST(ElementText, ValueOrNothingForElementsWithChildren) {
    pugi::xml_document doc;
    ASSERT_TRUE(load_xml_text(doc, "<r><a>x &amp; y</a><b/><c> </c><d><e/></d></r>", "t").ok());
    const pugi::xml_node r = root_element(doc);
    // child_text gives the decoded text of a leaf element and "" for an empty one. It gives
    // nullopt for an element with child elements and for a missing child.
    EXPECT_EQ(child_text(r, "a"), "x & y");
    EXPECT_EQ(child_text(r, "b"), "");
    EXPECT_EQ(child_text(r, "c"), " "); // a blank value survives a save and a load
    EXPECT_EQ(child_text(r, "d"), std::nullopt);
    EXPECT_EQ(child_text(r, "missing"), std::nullopt);
}

// The one-pass reading of an element's text agrees with the tree's, blanks, comments and CDATA
// sections included.
TEST(ElementTextCollector, AgreesWithTheTree) {
    // Reads the text of e at depth 2 (r is depth 1) from events. A collector starts at e's start,
    // hears of child elements at depth 3, gets the text and markup that sit directly in e, and
    // hands over finish() at e's end. The outer optional stays empty if e never ended.
    struct OfElement : XmlEvents {
        std::optional<ElementTextCollector> collector;
        std::optional<std::optional<std::string>> result;
        void start_element(std::size_t depth, std::string_view name, const char* const*) override {
            if (depth == 2 && name == "e")
                collector.emplace();
            else if (depth == 3 && collector)
                collector->child_element();
        }
        void end_element(std::size_t depth) override {
            if (depth == 2 && collector) {
                result = collector->finish();
                collector.reset();
            }
        }
        void text(std::size_t depth, std::string_view data, bool cdata) override {
            if (depth == 2 && collector)
                collector->text(data, cdata);
        }
        void markup(std::size_t depth) override {
            if (depth == 2 && collector)
                collector->markup();
        }
    };
    // The contents cover blanks alone, character references, comments and CDATA next to blanks, a
    // processing instruction, child elements, CR LF and entity references.
    const char* const contents[] = {
        "Y",
        " Y ",
        "",
        " ",
        " \n\t ",
        "&#32;",
        "a&#32;",
        "Y<!--c--> ",
        " <!--c-->Y",
        "<!--c--> ",
        " <!--c-->",
        "<![CDATA[ ]]>",
        "<![CDATA[]]> ",
        " <![CDATA[x]]> ",
        "a<?p x?>b",
        "a<b/>",
        "<b/>",
        " <b>Y</b> ",
        "a\r\nb",
        "x<![CDATA[y]]>z",
        "&lt;&amp;",
    };
    for (const char* content : contents) {
        const std::string text = std::string("<r><e>") + content + "</e></r>";
        pugi::xml_document doc;
        ASSERT_TRUE(load_xml_text(doc, text, "t").ok()) << text;
        OfElement events;
        ASSERT_TRUE(read_xml_events(text, "t", events).ok()) << text;
        ASSERT_TRUE(events.result.has_value()) << text;
        EXPECT_EQ(*events.result, child_text(root_element(doc), "e")) << text;
    }
}

TEST(XmlToString, NoDeclarationNoIndentationAndLineBreaksInAttributesSurvive) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("R");
    root.append_child("row").append_attribute("Template") = "a\r\nb";
    // A comment after the root tests what follows it. The written text must start with <R>, with
    // no declaration, and hold no '\n', so the attribute's CR LF must be written in a form that
    // reads back as "a\r\nb".
    doc.append_child(pugi::node_comment).set_value("SW_VERSION = 1.203");
    const std::string text = xml_to_string(doc);
    EXPECT_EQ(text.rfind("<R>", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;

    pugi::xml_document back;
    ASSERT_TRUE(load_xml_text(back, text, "t").ok());
    EXPECT_STREQ(root_element(back).child("row").attribute("Template").value(), "a\r\nb");
}

// A document read with its declaration keeps it, but is written in UTF-8 whatever encoding the
// declaration named, so the declaration names UTF-8 and the texts read back unchanged.
TEST(XmlToString, AKeptDeclarationNamesTheEncodingItIsWrittenIn) {
    // parse_declaration keeps the declaration as a node in the tree, so xml_to_string writes it
    // back.
    constexpr unsigned keep_declaration = xml_parse_options | pugi::parse_declaration;
    const std::string degrees = "\xC2\xB0"; // U+00B0 in UTF-8; "\xB0" in ISO-8859-1
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R a=\"\xB0\"/>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R a=\"" + degrees + "\"/>"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><R a=\"" + degrees + "\"/>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><R a=\"" + degrees + "\"/>"},
        {"<?xml version=\"1.0\"?><R a=\"" + degrees + "\"/>",
         "<?xml version=\"1.0\"?><R a=\"" + degrees + "\"/>"},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(load_xml_text(doc, c.text, "t", keep_declaration).ok()) << c.text;
        const std::string written = xml_to_string(doc);
        EXPECT_EQ(written, c.written);
        pugi::xml_document back;
        ASSERT_TRUE(load_xml_text(back, written, "t").ok()) << written;
        EXPECT_EQ(root_element(back).attribute("a").value(), degrees) << written;
    }
}

// A text may hold characters that XML 1.0 cannot carry; the saved document must still be one
// that the reader accepts, with every other character kept.
TEST(XmlToString, WritesOnlyCharactersThatXmlCanCarry) {
    struct Case {
        const char* name;
        std::string value;
        std::string read_back;
    };
    // Each value goes both into an attribute and into element text, and both must read back as
    // read_back. Control characters other than tab, LF and CR are dropped, as are U+FFFE and
    // U+FFFF, while U+FFFD stays. Bytes that are not UTF-8 become U+FFFD. Text like "&#01;" is
    // kept as text, and U+0085, "]]>" and "--" survive.
    const Case cases[] = {
        {"control characters",
         "a\x01\x08\x0B\x0C\x1F"
         "b",
         "ab"},
        {"tab and line breaks stay", "a\tb\nc\r\nd\re", "a\tb\nc\r\nd\re"},
        {"U+FFFE and U+FFFF",
         "a\xEF\xBF\xBE\xEF\xBF\xBF"
         "b\xEF\xBF\xBD",
         "ab\xEF\xBF\xBD"},
        {"bytes that are not UTF-8",
         "a\xFF"
         "b\xC3",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"text that looks like a reference", "&#01; &#xD800;", "&#01; &#xD800;"},
        {"other characters stay", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\x85 ]]> --",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\x85 ]]> --"},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("R");
        root.append_attribute("a") = c.value.c_str();
        root.append_child("e").text().set(c.value.c_str());
        pugi::xml_document back;
        // A failure here means xml_to_string wrote something the reader refuses.
        const Status s = load_xml_text(back, xml_to_string(doc), "t");
        ASSERT_TRUE(s.ok()) << c.name << ": " << s.error().message;
        EXPECT_EQ(std::string(root_element(back).attribute("a").value()), c.read_back) << c.name;
        EXPECT_EQ(child_text(root_element(back), "e"), c.read_back) << c.name;
    }
}

} // namespace
} // namespace kt
