/*
 * Tests the ParGen parameter document: its element table, the two sets of defaults, how stored
 * text becomes a value of each kind on load, how values are written back, and loading and saving a
 * real file. The parse and wrap helpers build documents in memory through load_xml_text and
 * values_from_document, so the conversion tests never touch the file layer. The ParGenFile test
 * then drives load_pargen and save_pargen in a temporary folder. Values are compared as whole
 * ParGenValues, so a round trip must restore every text, checked flag and position, not just the
 * fields a test changed.
 */
#include "params/pargen_document.h"

#include "common/files.h"
#include "common/xml.h"
#include "shell/project_layout.h"
#include "test_support/malformed_xml.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>
#include <set>

namespace kt {
namespace {

// Loads the text under the name ParGen.xml and converts it. A load failure is only an EXPECT, so
// the test goes on and converts whatever doc then holds, and a broken case shows up twice: as a
// load failure and as a value mismatch.
ParGenValues parse(std::string_view text) {
    pugi::xml_document doc;
    EXPECT_TRUE(load_xml_text(doc, text, "ParGen.xml").ok());
    return values_from_document(doc);
}

// Only mirrors the root of a saved file: the loader takes the first element as the root whatever
// its name, as the root test shows.
std::string wrap(std::string_view children) {
    return "<Par_Gen>" + std::string(children) + "</Par_Gen>";
}

TEST(ParGenTable, SectionsInDocumentOrderWithUniqueNames) {
    // Each section with the number of elements it holds, in document order. The counts add up to
    // 128, the size asserted below, so adding an element means changing both a count and that
    // total.
    const std::pair<ParSection, int> sections[] = {{ParSection::SelectDevice, 1},
                                                   {ParSection::EthernetConnection, 12},
                                                   {ParSection::WorkingMode, 1},
                                                   {ParSection::MQTT, 22},
                                                   {ParSection::Ethernet, 13},
                                                   {ParSection::WiFi, 42},
                                                   {ParSection::TLS, 8},
                                                   {ParSection::NTP, 2},
                                                   {ParSection::ModbusTCPMaster, 15},
                                                   {ParSection::GSM, 12}};
    const auto elements = pargen_elements();
    ASSERT_EQ(elements.size(), 128u);
    std::size_t i = 0;
    // i runs across all sections in one pass, so element i must fall in its section's cumulative
    // range: index 0 is SelectDevice, 1 to 12 are EthernetConnection, and 13 is WorkingMode.
    for (const auto& [section, count] : sections)
        for (int n = 0; n < count; ++n, ++i)
            EXPECT_EQ(elements[i].section, section) << elements[i].element;
    // Element names and control names go into one set, so no element may reuse any control name,
    // not only its own.
    std::set<std::string> names;
    for (const ParElement& e : elements) {
        EXPECT_TRUE(names.insert(e.element).second) << e.element;
        EXPECT_TRUE(names.insert(e.control).second) << e.control;
        // Index and EntryText kinds are lists and must carry entries; every other kind must carry
        // none.
        const bool is_list = e.kind == ParKind::Index || e.kind == ParKind::EntryText;
        EXPECT_EQ(is_list, !e.entries.empty()) << e.element;
    }
}

TEST(ParGenDefaults, NewDocumentDiffersOnlyInSendTime) {
    // element_default_values is what a missing element falls back to on load; new_document_values
    // is what a fresh document starts from. The two differ only in MQTT_ASync_Send_Time, which is
    // empty in one and "10" in the other.
    const ParGenValues element = element_default_values();
    const ParGenValues fresh = new_document_values();
    for (std::size_t i = 0; i < pargen_elements().size(); ++i) {
        const std::string name = pargen_elements()[i].element;
        if (name == "MQTT_ASync_Send_Time") {
            EXPECT_EQ(element.values[i].text, "");
            EXPECT_EQ(fresh.values[i].text, "10");
        } else {
            EXPECT_EQ(element.values[i], fresh.values[i]) << name;
        }
    }
    // A few defaults that are easy to get wrong.
    EXPECT_EQ(fresh["WiFi_Channel"].position, 1);
    EXPECT_EQ(fresh["WiFi_Max_Client"].position, 0);
    EXPECT_EQ(fresh["GSM_GPRS_MAIN_SIM"].position, 0);
    EXPECT_EQ(fresh["MQTT_Server_Port"].text, "1883");
    EXPECT_EQ(fresh["Modbus_TCP_Master_IP4"].text, "5");
    EXPECT_EQ(fresh["Modbus_TCP_Master_TimeOut"].text, "1000");
    EXPECT_EQ(fresh["Modbus_TCP_Master_Cyclic"].text, "100");
    EXPECT_EQ(fresh["NTP_Poll_Time"].text, "");
    EXPECT_FALSE(fresh["Modbus_TCP_Master_EN_GAT"].checked);
}

TEST(ParGenLoad, ConvertsEachKind) {
    struct Case {
        const char* element;
        const char* stored; // nullptr: the element holds a child element
        // Expected text, checked flag and position. Non-list kinds keep position -1, and text is
        // kept exactly as stored, with its blanks and leading zeros.
        ParValue expected;
    };
    const Case cases[] = {
        {"MQTT_Server_URL", " broker.local ", {" broker.local ", false, -1}},
        {"Ethernet_IP1", "007", {"007", false, -1}},
        {"Eth_Conn_DHCP_Cable", "1", {"", true, -1}},
        {"Eth_Conn_DHCP_Cable", "01", {"", false, -1}}, // rule A: only "1" checks
        {"MQTT_WillFlag", "true", {"", false, -1}},
        {"WiFi_EN_DHCP", "01", {"", true, -1}}, // rule B: the number 1 checks
        {"TLS_Enable", "+1", {"", true, -1}},
        {"TLS_Enable", " 1", {"", false, -1}}, // strict decimal: no blanks
        {"TLS_Enable", "2", {"", false, -1}},
        {"WiFi_Type", "1", {"", false, 1}},
        {"Select_Device", "7", {"", false, 7}}, // kept, not range-checked
        {"MQTT_Will_QoS", "two", {"", false, 0}},
        {"WiFi_Channel", "", {"", false, 1}}, // unreadable: the element's default position
        {"WiFi_Channel", "0", {"", false, 0}},
        {"GSM_GPRS_AUTHTYPE", "pap", {"", false, 1}},
        {"GSM_GPRS_AUTHTYPE", "PAP OR CHAP", {"", false, 3}},
        {"GSM_GPRS_MAIN_SIM", "SIM 3", {"", false, 0}},
        {"GSM_GPRS_MAIN_SIM", "", {"", false, 0}},
        {"MQTT_Server_Port", nullptr, {"1883", false, -1}},
        {"WiFi_Channel", nullptr, {"", false, 1}},
    };
    for (const Case& c : cases) {
        // A child element in place of text makes the value unreadable, so the element's default
        // applies: port "1883" and channel position 1.
        const std::string body = c.stored ? std::string(c.stored) : "<x>1</x>";
        const ParGenValues v =
            parse(wrap("<" + std::string(c.element) + ">" + body + "</" + c.element + ">"));
        EXPECT_EQ(v[c.element], c.expected) << c.element << " holding '" << body << "'";
    }
}

TEST(ParGenLoad, RootIsFirstElementAndOtherElementsDefault) {
    // A declaration and a comment before the root do not hide the values; extra and
    // reordered elements are fine; a missing element takes its default, not the new-document one.
    const ParGenValues v =
        parse("<?xml version=\"1.0\"?><!-- made elsewhere --><Anything>"
              "<Extra>1</Extra><WiFi_SSID>plant</WiFi_SSID><Select_Device>2</Select_Device>"
              "</Anything>");
    // Starts from the element defaults, not the new-document ones, so MQTT_ASync_Send_Time stays
    // empty; Extra adds nothing.
    ParGenValues expected = element_default_values();
    expected["WiFi_SSID"].text = "plant";
    expected["Select_Device"].position = 2;
    EXPECT_EQ(v, expected);
}

// Chosen to stress saving: markup characters and quotes that need escaping, non-ASCII text,
// positions outside their list (7 and -1), a second-SIM choice and an empty text.
ParGenValues non_default_values() {
    ParGenValues v = new_document_values();
    v["Select_Device"].position = 7;
    v["WiFi_Type"].position = -1;
    v["Eth_Conn_Device_Name"].text = "gw <1> & \"quoted\"";
    v["Eth_Conn_DHCP_Cable"].checked = true;
    v["WiFi_EN_DHCP"].checked = true;
    v["GSM_GPRS_AUTHTYPE_2"].position = 2;
    v["GSM_GPRS_MAIN_SIM"].position = 1;
    v["MQTT_Reprogram_Value"].text = "999";
    v["WiFi_PWD"].text = "pässwörd";
    v["NTP_Poll_Time"].text = "";
    return v;
}

TEST(ParGenSave, WritesEveryElementInOrderThenTheVersionComment) {
    const std::string text = document_text(non_default_values());
    // rfind with position 0 is a prefix test: the text starts right at the root, with no
    // declaration and no blanks before the first element.
    EXPECT_EQ(text.rfind("<Par_Gen><Select_Device>7</Select_Device><Eth_Conn_Device_Name>", 0), 0u) << text;
    EXPECT_NE(text.find("<WiFi_Type>-1</WiFi_Type>"), std::string::npos);
    // An entry-text list stores the text of its entry, not the number, so position 1 is written as
    // "SIM 2"; an index kind writes its number, even -1.
    EXPECT_NE(text.find("<GSM_GPRS_MAIN_SIM>SIM 2</GSM_GPRS_MAIN_SIM>"), std::string::npos);
    EXPECT_NE(text.find("<NTP_Poll_Time></NTP_Poll_Time>"), std::string::npos);
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    const std::string tail = "</Par_Gen><!--SW_VERSION = 1.203-->";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    // Re-reads the saved text and walks the children in step with the table, so each element
    // appears once, in table order, with nothing after the last.
    pugi::xml_document doc;
    ASSERT_TRUE(load_xml_text(doc, text, "ParGen.xml").ok());
    pugi::xml_node child = root_element(doc).first_child();
    for (const ParElement& e : pargen_elements()) {
        ASSERT_TRUE(child) << "missing " << e.element;
        EXPECT_STREQ(child.name(), e.element);
        child = child.next_sibling();
    }
    EXPECT_FALSE(child);
}

TEST(ParGenSave, RoundTripsAndDropsUnknownElements) {
    const ParGenValues v = non_default_values();
    EXPECT_EQ(parse(document_text(v)), v);

    // An entry-text list without a selection writes an empty text, which reads back as the first entry.
    ParGenValues none = v;
    // The one value that does not round trip: no selection writes an empty text, and an empty text
    // reads back as position 0.
    none["GSM_GPRS_AUTHTYPE"].position = -1;
    EXPECT_NE(document_text(none).find("<GSM_GPRS_AUTHTYPE></GSM_GPRS_AUTHTYPE>"), std::string::npos);
    EXPECT_EQ(parse(document_text(none))["GSM_GPRS_AUTHTYPE"].position, 0);

    // An unknown element is not kept on load, so it cannot reach the saved text.
    const ParGenValues with_extra = parse(wrap("<Unknown>x</Unknown><WiFi_SSID>a</WiFi_SSID>"));
    EXPECT_EQ(document_text(with_extra).find("Unknown"), std::string::npos);
}

TEST(ParGenFile, MissingBrokenSavedAndUnwritable) {
    TempDir dir;
    const auto path = dir.path() / "ParGen.xml";

    // A missing file is not an error and gives the new-document values, unlike a missing element,
    // which gives the element default.
    Result<ParGenValues> missing = load_pargen(path);
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(*missing, new_document_values());

    ASSERT_TRUE(write_file_atomic(path, "<Par_Gen><Select_Device>1</Select_Device>").ok());
    Result<ParGenValues> broken = load_pargen(path);
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().message.find("ParGen.xml is not well-formed XML"), std::string::npos)
        << broken.error().message;

    // Saved in an 8-bit code page without saying so: loading it would turn "\xE9" into a
    // replacement character, which the next save would write over the user's text.
    ASSERT_TRUE(write_file_atomic(path, "<Par_Gen><WiFi_SSID>caf\xE9</WiFi_SSID></Par_Gen>").ok());
    Result<ParGenValues> latin1 = load_pargen(path);
    ASSERT_FALSE(latin1.ok());
    EXPECT_NE(latin1.error().message.find("byte 23 of the file is not UTF-8"), std::string::npos)
        << latin1.error().message;

    // Not well-formed in any of the ways a hand edit can leave: refused with the reason.
    for (const MalformedCase& c : malformed_variants(document_text(non_default_values()))) {
        ASSERT_TRUE(write_file_atomic(path, c.text).ok());
        Result<ParGenValues> bad = load_pargen(path);
        ASSERT_FALSE(bad.ok()) << c.name;
        EXPECT_NE(bad.error().message.find("ParGen.xml is not well-formed XML: "), std::string::npos)
            << bad.error().message;
        EXPECT_NE(bad.error().message.find(c.reason), std::string::npos) << bad.error().message;
    }

    // Far larger than any parameter document: refused before it is read.
    ASSERT_TRUE(
        write_file_atomic(path, document_text(non_default_values()) + std::string(ParGen_Max_Bytes, '\n'))
            .ok());
    Result<ParGenValues> huge = load_pargen(path);
    ASSERT_FALSE(huge.ok());
    EXPECT_NE(huge.error().message.find("ParGen.xml\" was not read"), std::string::npos)
        << huge.error().message;

    const ParGenValues v = non_default_values();
    ASSERT_TRUE(save_pargen(v, path).ok());
    Result<ParGenValues> saved = load_pargen(path);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(*saved, v);

    // A folder that does not exist: reported, nothing written.
    const auto nowhere = dir.path() / "gone" / "ParGen.xml";
    // The parent folder is missing, so the save fails and leaves no file at that path.
    EXPECT_FALSE(save_pargen(v, nowhere).ok());
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

} // namespace
} // namespace kt
