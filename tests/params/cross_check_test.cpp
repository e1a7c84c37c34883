// Second look at the parameter document against the product's description of "ParGen.xml":
// names, flag rules, list entries and input limits, written down independently of the table in
// pargen_document.cpp, because files written by earlier versions must keep loading.
#include "params/pargen_document.h"

#include "shell/text_table.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kt {
namespace {

// Every element of the document in the order it is written; several names keep their historic
// spellings, which the device's tools expect.
// clang-format off
constexpr const char* Element_Names[] = {
    "Select_Device", "Eth_Conn_Device_Name", "Eth_Conn_DHCP_Cable", "Eth_Conn_DHCP_WiFi",
    "Eth_Conn_Enable_DNS", "Eth_Conn_Primary_DNS1", "Eth_Conn_Primary_DNS2", "Eth_Conn_Primary_DNS3",
    "Eth_Conn_Primary_DNS4", "Eth_Conn_Secondary_DNS1", "Eth_Conn_Secondary_DNS2", "Eth_Conn_Secondary_DNS3",
    "Eth_Conn_Secondary_DNS4", "Working_Mode", "MQTT_Server_URL", "MQTT_Server_Port", "MQTT_Client_ID",
    "MQTT_Keep_Alive", "MQTT_Clean_Session", "MQTT_WillFlag", "MQTT_Will_Topic_Name", "MQTT_Will_Message",
    "MQTT_Will_Retained", "MQTT_Will_QoS", "MQTT_PublishTopicConnection", "MQTT_Connection_Topic_Name",
    "MQTT_Connection_Message", "MQTT_Connection_Retained", "MQTT_Username", "MQTT_Password",
    "MQTT_Enable_Single_Subscribe", "MQTT_ASync_Send_Time", "MQTT_Topic_DALI_Answer",
    "MQTT_Enable_Reprogram", "MQTT_Reprogram_Topic", "MQTT_Reprogram_Value", "Ethernet_IP1", "Ethernet_IP2",
    "Ethernet_IP3", "Ethernet_IP4", "Ethernet_SM1", "Ethernet_SM2", "Ethernet_SM3", "Ethernet_SM4",
    "Ethernet_GAT1", "Ethernet_GAT2", "Ethernet_GAT3", "Ethernet_GAT4", "Ethernet_EN_GAT", "WiFi_Type",
    "WiFi_IP1", "WiFi_IP2", "WiFi_IP3", "WiFi_IP4", "WiFi_SM1", "WiFi_SM2", "WiFi_SM3", "WiFi_SM4",
    "WiFi_EN_Gateway", "WiFi_GAT1", "WiFi_GAT2", "WiFi_GAT3", "WiFi_GAT4", "WiFi_IP2_IP1", "WiFi_IP2_IP2",
    "WiFi_IP2_IP3", "WiFi_IP2_IP4", "WiFi_IP2_SM1", "WiFi_IP2_SM2", "WiFi_IP2_SM3", "WiFi_IP2_SM4",
    "WiFi_IP2_EN_Gateway", "WiFi_IP2_GAT1", "WiFi_IP2_GAT2", "WiFi_IP2_GAT3", "WiFi_IP2_GAT4", "WiFi_SSID",
    "WiFi_PWD", "WiFi_Secure_Type", "WiFi_EN_DHCP", "WiFi_DHCP_First_IP1", "WiFi_DHCP_First_IP2",
    "WiFi_DHCP_First_IP3", "WiFi_DHCP_First_IP4", "WiFi_DHCP_SM1", "WiFi_DHCP_SM2", "WiFi_DHCP_SM3",
    "WiFi_DHCP_SM4", "WiFi_Lease_Time", "WiFi_Max_Client", "WiFi_Channel", "TLS_Enable",
    "TLS_En_Server_Auth", "TLS_Server_Auth_Certificate", "TLS_En_Client_Auth", "TLS_Client_CA_Certificate",
    "TLS_Client_Auth_Certificate", "TLS_Client_Auth_Key", "TLS_Client_Auth_Key_Password", "NTP_Server_URL",
    "NTP_Poll_Time", "Modbus_TCP_Master_IP1", "Modbus_TCP_Master_IP2", "Modbus_TCP_Master_IP3",
    "Modbus_TCP_Master_IP4", "Modbus_TCP_Master_SM1", "Modbus_TCP_Master_SM2", "Modbus_TCP_Master_SM3",
    "Modbus_TCP_Master_SM4", "Modbus_TCP_Master_GAT1", "Modbus_TCP_Master_GAT2", "Modbus_TCP_Master_GAT3",
    "Modbus_TCP_Master_GAT4", "Modbus_TCP_Master_EN_GAT", "Modbus_TCP_Master_TimeOut",
    "Modbus_TCP_Master_Cyclic", "GSM_GPRS_PIN", "GSM_GPRS_APN", "GSM_GPRS_AUTHTYPE", "GSM_GPRS_USERNAME",
    "GSM_GPRS_PASSWORD", "GSM_GPRS_ENABLE_SECOND_SIM", "GSM_GPRS_PIN_2", "GSM_GPRS_APN_2",
    "GSM_GPRS_AUTHTYPE_2", "GSM_GPRS_USERNAME_2", "GSM_GPRS_PASSWORD_2", "GSM_GPRS_MAIN_SIM",
};
// clang-format on

TEST(ParGenCrossCheck, ElementNamesAndOrder) {
    // The element table must match Element_Names one position at a time. The size is asserted
    // first so the loop can never index past the end of either array.
    const auto elements = pargen_elements();
    ASSERT_EQ(elements.size(), std::size(Element_Names));
    for (std::size_t i = 0; i < elements.size(); ++i)
        EXPECT_STREQ(elements[i].element, Element_Names[i]) << "position " << i;
}

TEST(ParGenCrossCheck, ControlsWithHistoricSpellings) {
    // Each pair maps an element name to the exact control name expected for it. The misspellings
    // in the control names are the expected values, so they must not be corrected here.
    const std::pair<const char*, const char*> pairs[] = {
        {"MQTT_Enable_Single_Subscribe", "CB_MQTT_Single_Subsribe_for_Topics"},
        {"MQTT_Reprogram_Value", "E_MQTT_Reproram_Value"},
        {"MQTT_Enable_Reprogram", "CB_MQTT_Enable_ReProgram"},
        {"MQTT_Topic_DALI_Answer", "E_MQTT_TopicDALIAns"},
        {"Modbus_TCP_Master_Cyclic", "E_ModbusTCPMaster_CyclicDelay"},
        {"TLS_Client_Auth_Key_Password", "E_TLS_Client_Cert_Key_Pass"},
        {"WiFi_EN_Gateway", "CB_WiFi2_IP1_En_GAT"},
        {"WiFi_PWD", "E_WiFi2_Password"},
        {"Eth_Conn_Secondary_DNS4", "E_EthConn_Sec_DNS_IP4"},
    };
    // ASSERT_NE ends the test at the first element that is not found, before the null result is
    // dereferenced.
    for (const auto& [element, control] : pairs) {
        const ParElement* e = find_pargen_element(element);
        ASSERT_NE(e, nullptr) << element;
        EXPECT_STREQ(e->control, control) << element;
    }
}

// Rule B ("01" checks) holds for exactly these flags; every other flag follows rule A.
TEST(ParGenCrossCheck, FlagRules) {
    // These are the only six flags expected to be FlagB.
    const std::set<std::string> rule_b = {"WiFi_EN_Gateway", "WiFi_IP2_EN_Gateway", "WiFi_EN_DHCP",
                                          "TLS_Enable",      "TLS_En_Server_Auth",  "TLS_En_Client_Auth"};
    // Counts the flags of both kinds. A new flag, or a flag whose kind changed to a non-flag, then
    // shows up as a wrong total.
    int flags = 0;
    for (const ParElement& e : pargen_elements()) {
        if (e.kind != ParKind::FlagA && e.kind != ParKind::FlagB)
            continue;
        ++flags;
        // Fails in both directions: a FlagB element missing from rule_b fails, and so does a name
        // in rule_b whose element is FlagA.
        EXPECT_EQ(e.kind == ParKind::FlagB, rule_b.contains(e.element)) << e.element;
    }
    // 19 flags in all: the 6 in rule_b plus 13 that follow rule A.
    EXPECT_EQ(flags, 19);
}

TEST(ParGenCrossCheck, ListEntriesInEnglish) {
    // Both SIM authentication lists share this one vector, so the two elements must offer
    // identical entries.
    const std::vector<std::string> auth = {"None", "PAP", "CHAP", "PAP or CHAP"};
    // The entry texts are compared exactly, including the trailing space in "Only Ethernet Cable
    // ".
    const std::map<std::string, std::vector<std::string>> lists = {
        {"Select_Device",
         {"Only Ethernet Cable ", "Ethernet Cable + Wi-Fi", "Ethernet Cable + Mobile Connection"}},
        {"Working_Mode", {"Synchronous", "Asynchronous"}},
        {"MQTT_Will_QoS", {"0", "1", "2"}},
        {"WiFi_Type", {"Access Point", "Station"}},
        {"WiFi_Secure_Type", {"Unsecured", "WPA", "WPA2", "WEP"}},
        {"WiFi_Max_Client", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"WiFi_Channel", {"Auto Search", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
        {"GSM_GPRS_AUTHTYPE", auth},
        {"GSM_GPRS_AUTHTYPE_2", auth},
        {"GSM_GPRS_MAIN_SIM", {"SIM 1", "SIM 2"}},
    };
    // list_entry_texts resolves each entry through this table, and the expected strings in the map
    // are English.
    const TextTable english;
    std::size_t seen = 0;
    for (const ParElement& e : pargen_elements()) {
        // Elements with no entries are not lists and are skipped, so only list elements count
        // toward seen.
        if (e.entries.empty())
            continue;
        ++seen;
        const auto it = lists.find(e.element);
        // An element that has entries but is not in the map fails here instead of being silently
        // accepted.
        ASSERT_NE(it, lists.end()) << e.element << " should not be a list";
        EXPECT_EQ(list_entry_texts(e, english), it->second) << e.element;
    }
    // The find check proves that every list element is expected. This count catches the reverse
    // case, a map entry that no element carries, provided element names do not repeat.
    EXPECT_EQ(seen, lists.size());
}

// Input limits of the edit boxes, in characters; nothing else is limited.
TEST(ParGenCrossCheck, InputLimits) {
    // Only these seven edit boxes have a limit, and both SIMs share the same PIN, user name and
    // password limits.
    const std::map<std::string, int> limits = {
        {"Eth_Conn_Device_Name", 31}, {"GSM_GPRS_PIN", 8},       {"GSM_GPRS_PIN_2", 8},
        {"GSM_GPRS_USERNAME", 32},    {"GSM_GPRS_PASSWORD", 32}, {"GSM_GPRS_USERNAME_2", 32},
        {"GSM_GPRS_PASSWORD_2", 32},
    };
    for (const ParElement& e : pargen_elements()) {
        const auto it = limits.find(e.element);
        // Elements not in the map must report max_length 0, meaning no limit. For example,
        // GSM_GPRS_PIN must be 8 and NTP_Poll_Time must be 0, so adding a limit to any element
        // also needs an entry in this map.
        EXPECT_EQ(e.max_length, it == limits.end() ? 0 : it->second) << e.element;
    }
}

} // namespace
} // namespace kt
