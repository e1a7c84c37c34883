#include "common/xml.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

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

TEST(LoadXmlText, BytesThatAreNotUtf8AreNotWellFormedUnlessDeclared) {
    struct Case {
        const char* text;
        bool ok;
    };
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
    EXPECT_EQ(child_text(r, "a"), "x & y");
    EXPECT_EQ(child_text(r, "b"), "");
    EXPECT_EQ(child_text(r, "c"), " "); // a blank value survives a save and a load
    EXPECT_EQ(child_text(r, "d"), std::nullopt);
    EXPECT_EQ(child_text(r, "missing"), std::nullopt);
}

TEST(XmlToString, NoDeclarationNoIndentationAndLineBreaksInAttributesSurvive) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("R");
    root.append_child("row").append_attribute("Template") = "a\r\nb";
    doc.append_child(pugi::node_comment).set_value("SW_VERSION = 1.203");
    const std::string text = xml_to_string(doc);
    EXPECT_EQ(text.rfind("<R>", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;

    pugi::xml_document back;
    ASSERT_TRUE(load_xml_text(back, text, "t").ok());
    EXPECT_STREQ(root_element(back).child("row").attribute("Template").value(), "a\r\nb");
}

} // namespace
} // namespace kt
