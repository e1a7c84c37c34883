/*
 * Describes the 128 elements of the ParGen.xml document and converts between their stored texts
 * and typed ParValue values. Each element ties an XML element name to a window control, a section,
 * a value kind, defaults and list entries. Reading starts from the element defaults and overwrites
 * every element the document holds; writing emits every element, in table order, under a Par_Gen
 * root. A missing file loads as the new-document values. Lookups accept either the element name or
 * the control name, and indexing ParGenValues by an unknown name ends the process.
 */
#include "params/pargen_document.h"

#include "common/files.h"
#include "common/text.h"
#include "common/xml.h"
#include "shell/product.h"
#include "shell/project_layout.h"
#include "shell/text_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unordered_map>

namespace kt {

namespace {

using K = ParKind;
using S = ParSection;

// Lists for combo boxes, in the order of the positions stored in ParValue.position. An entry with
// only a fixed text shows that text, while an entry given an empty text and a text-table index
// shows the table's text, as list_entry_texts chooses.
constexpr ListEntry Select_Device_Entries[] = {
    {"Only Ethernet Cable "}, {"Ethernet Cable + Wi-Fi"}, {"Ethernet Cable + Mobile Connection"}};
constexpr ListEntry Working_Mode_Entries[] = {{"", 637}, {"", 638}};
constexpr ListEntry Will_QoS_Entries[] = {{"0"}, {"1"}, {"2"}};
constexpr ListEntry WiFi_Type_Entries[] = {{"", 5103}, {"", 5104}};
constexpr ListEntry WiFi_Secure_Type_Entries[] = {{"", 5145}, {"", 5146}, {"", 5147}, {"", 5148}};
constexpr ListEntry WiFi_Max_Client_Entries[] = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"},
                                                 {"6"}, {"7"}, {"8"}, {"9"}, {"10"}};
constexpr ListEntry WiFi_Channel_Entries[] = {{"", 5167}, {"", 5168}, {"", 5169}, {"", 5170},
                                              {"", 5171}, {"", 5172}, {"", 5173}, {"", 5174},
                                              {"", 5175}, {"", 5176}, {"", 5177}, {"", 5178}};
// These two lists belong to EntryText elements, which are stored by the entry's fixed text rather
// than by position. Changing a fixed text therefore changes what is written and which stored texts
// are recognised on reading.
constexpr ListEntry AuthType_Entries[] = {{"None"}, {"PAP"}, {"CHAP"}, {"PAP or CHAP"}};
constexpr ListEntry Main_SIM_Entries[] = {{"SIM 1"}, {"SIM 2"}};

// The entry list of every element that is not a combo box.
constexpr std::span<const ListEntry> None{};

// clang-format off
const ParElement Elements[] = {
    // Select Device
    {"Select_Device", "CB_Select_Device_Device", S::SelectDevice, K::Index, "0", nullptr, Select_Device_Entries, 0},
    // Ethernet Connection
    {"Eth_Conn_Device_Name", "E_EthConn_Device_Name", S::EthernetConnection, K::Text, "", nullptr, None, 31},
    {"Eth_Conn_DHCP_Cable", "CB_EthConn_En_DHCP_Cable", S::EthernetConnection, K::FlagA, "0", nullptr, None, 0},
    {"Eth_Conn_DHCP_WiFi", "CB_EthConn_En_DHCP_WiFi", S::EthernetConnection, K::FlagA, "0", nullptr, None, 0},
    {"Eth_Conn_Enable_DNS", "CB_EthConn_Enable_DNS", S::EthernetConnection, K::FlagA, "0", nullptr, None, 0},
    {"Eth_Conn_Primary_DNS1", "E_EthConn_Pri_DNS_IP1", S::EthernetConnection, K::Octet, "8", nullptr, None, 0},
    {"Eth_Conn_Primary_DNS2", "E_EthConn_Pri_DNS_IP2", S::EthernetConnection, K::Octet, "8", nullptr, None, 0},
    {"Eth_Conn_Primary_DNS3", "E_EthConn_Pri_DNS_IP3", S::EthernetConnection, K::Octet, "8", nullptr, None, 0},
    {"Eth_Conn_Primary_DNS4", "E_EthConn_Pri_DNS_IP4", S::EthernetConnection, K::Octet, "8", nullptr, None, 0},
    {"Eth_Conn_Secondary_DNS1", "E_EthConn_Sec_DNS_IP1", S::EthernetConnection, K::Octet, "8", nullptr, None, 0},
    {"Eth_Conn_Secondary_DNS2", "E_EthConn_Sec_DNS_IP2", S::EthernetConnection, K::Octet, "8", nullptr, None, 0},
    {"Eth_Conn_Secondary_DNS3", "E_EthConn_Sec_DNS_IP3", S::EthernetConnection, K::Octet, "8", nullptr, None, 0},
    {"Eth_Conn_Secondary_DNS4", "E_EthConn_Sec_DNS_IP4", S::EthernetConnection, K::Octet, "8", nullptr, None, 0},
    // Working Mode
    {"Working_Mode", "CB_WorkMode_WorkMode", S::WorkingMode, K::Index, "0", nullptr, Working_Mode_Entries, 0},
    // MQTT
    {"MQTT_Server_URL", "E_MQTT_Server", S::MQTT, K::Text, "", nullptr, None, 0},
    {"MQTT_Server_Port", "E_MQTT_Server_Port", S::MQTT, K::Text, "1883", nullptr, None, 0},
    {"MQTT_Client_ID", "E_MQTT_Client_ID", S::MQTT, K::Text, "", nullptr, None, 0},
    {"MQTT_Keep_Alive", "E_MQTT_Keep_Alive", S::MQTT, K::Text, "", nullptr, None, 0},
    {"MQTT_Clean_Session", "CB_MQTT_Clean_Session", S::MQTT, K::FlagA, "0", nullptr, None, 0},
    {"MQTT_WillFlag", "CB_MQTT_WillFlag", S::MQTT, K::FlagA, "0", nullptr, None, 0},
    {"MQTT_Will_Topic_Name", "E_MQTT_Will_TopicName", S::MQTT, K::Text, "", nullptr, None, 0},
    {"MQTT_Will_Message", "E_MQTT_Will_Message", S::MQTT, K::Text, "", nullptr, None, 0},
    {"MQTT_Will_Retained", "CB_MQTT_Will_Retained", S::MQTT, K::FlagA, "0", nullptr, None, 0},
    {"MQTT_Will_QoS", "CB_MQTT_Will_QoS", S::MQTT, K::Index, "0", nullptr, Will_QoS_Entries, 0},
    {"MQTT_PublishTopicConnection", "CB_MQTT_PublishTopicConnection", S::MQTT, K::FlagA, "0", nullptr, None, 0},
    {"MQTT_Connection_Topic_Name", "E_MQTT_Connection_TopicName", S::MQTT, K::Text, "", nullptr, None, 0},
    {"MQTT_Connection_Message", "E_MQTT_Connection_Message", S::MQTT, K::Text, "", nullptr, None, 0},
    {"MQTT_Connection_Retained", "CB_MQTT_Connection_Retained", S::MQTT, K::FlagA, "0", nullptr, None, 0},
    {"MQTT_Username", "E_MQTT_Username", S::MQTT, K::Text, "", nullptr, None, 0},
    {"MQTT_Password", "E_MQTT_Password", S::MQTT, K::Text, "", nullptr, None, 0},
    {"MQTT_Enable_Single_Subscribe", "CB_MQTT_Single_Subsribe_for_Topics", S::MQTT, K::FlagA, "0", nullptr, None, 0},
    {"MQTT_ASync_Send_Time", "E_MQTT_ASync_Send_Time", S::MQTT, K::Text, "", "10", None, 0},
    {"MQTT_Topic_DALI_Answer", "E_MQTT_TopicDALIAns", S::MQTT, K::Text, "", nullptr, None, 0},
    {"MQTT_Enable_Reprogram", "CB_MQTT_Enable_ReProgram", S::MQTT, K::FlagA, "0", nullptr, None, 0},
    {"MQTT_Reprogram_Topic", "E_MQTT_Reprogram_Topic", S::MQTT, K::Text, "", nullptr, None, 0},
    {"MQTT_Reprogram_Value", "E_MQTT_Reproram_Value", S::MQTT, K::Text, "", nullptr, None, 0},
    // Ethernet
    {"Ethernet_IP1", "E_Ethernet_IP1", S::Ethernet, K::Octet, "192", nullptr, None, 0},
    {"Ethernet_IP2", "E_Ethernet_IP2", S::Ethernet, K::Octet, "168", nullptr, None, 0},
    {"Ethernet_IP3", "E_Ethernet_IP3", S::Ethernet, K::Octet, "0", nullptr, None, 0},
    {"Ethernet_IP4", "E_Ethernet_IP4", S::Ethernet, K::Octet, "10", nullptr, None, 0},
    {"Ethernet_SM1", "E_Ethernet_SM1", S::Ethernet, K::Octet, "255", nullptr, None, 0},
    {"Ethernet_SM2", "E_Ethernet_SM2", S::Ethernet, K::Octet, "255", nullptr, None, 0},
    {"Ethernet_SM3", "E_Ethernet_SM3", S::Ethernet, K::Octet, "255", nullptr, None, 0},
    {"Ethernet_SM4", "E_Ethernet_SM4", S::Ethernet, K::Octet, "0", nullptr, None, 0},
    {"Ethernet_GAT1", "E_Ethernet_GAT1", S::Ethernet, K::Octet, "192", nullptr, None, 0},
    {"Ethernet_GAT2", "E_Ethernet_GAT2", S::Ethernet, K::Octet, "168", nullptr, None, 0},
    {"Ethernet_GAT3", "E_Ethernet_GAT3", S::Ethernet, K::Octet, "0", nullptr, None, 0},
    {"Ethernet_GAT4", "E_Ethernet_GAT4", S::Ethernet, K::Octet, "1", nullptr, None, 0},
    {"Ethernet_EN_GAT", "CB_Ethernet_En_GAT", S::Ethernet, K::FlagA, "0", nullptr, None, 0},
    // Wi-Fi
    {"WiFi_Type", "CB_WiFi2_Type", S::WiFi, K::Index, "0", nullptr, WiFi_Type_Entries, 0},
    {"WiFi_IP1", "E_WiFi2_IP1_IP1", S::WiFi, K::Octet, "192", nullptr, None, 0},
    {"WiFi_IP2", "E_WiFi2_IP1_IP2", S::WiFi, K::Octet, "168", nullptr, None, 0},
    {"WiFi_IP3", "E_WiFi2_IP1_IP3", S::WiFi, K::Octet, "0", nullptr, None, 0},
    {"WiFi_IP4", "E_WiFi2_IP1_IP4", S::WiFi, K::Octet, "100", nullptr, None, 0},
    {"WiFi_SM1", "E_WiFi2_IP1_SM1", S::WiFi, K::Octet, "255", nullptr, None, 0},
    {"WiFi_SM2", "E_WiFi2_IP1_SM2", S::WiFi, K::Octet, "255", nullptr, None, 0},
    {"WiFi_SM3", "E_WiFi2_IP1_SM3", S::WiFi, K::Octet, "255", nullptr, None, 0},
    {"WiFi_SM4", "E_WiFi2_IP1_SM4", S::WiFi, K::Octet, "0", nullptr, None, 0},
    {"WiFi_EN_Gateway", "CB_WiFi2_IP1_En_GAT", S::WiFi, K::FlagB, "0", nullptr, None, 0},
    {"WiFi_GAT1", "E_WiFi2_IP1_GAT1", S::WiFi, K::Octet, "192", nullptr, None, 0},
    {"WiFi_GAT2", "E_WiFi2_IP1_GAT2", S::WiFi, K::Octet, "168", nullptr, None, 0},
    {"WiFi_GAT3", "E_WiFi2_IP1_GAT3", S::WiFi, K::Octet, "0", nullptr, None, 0},
    {"WiFi_GAT4", "E_WiFi2_IP1_GAT4", S::WiFi, K::Octet, "1", nullptr, None, 0},
    {"WiFi_IP2_IP1", "E_WiFi2_IP2_IP1", S::WiFi, K::Octet, "192", nullptr, None, 0},
    {"WiFi_IP2_IP2", "E_WiFi2_IP2_IP2", S::WiFi, K::Octet, "168", nullptr, None, 0},
    {"WiFi_IP2_IP3", "E_WiFi2_IP2_IP3", S::WiFi, K::Octet, "0", nullptr, None, 0},
    {"WiFi_IP2_IP4", "E_WiFi2_IP2_IP4", S::WiFi, K::Octet, "110", nullptr, None, 0},
    {"WiFi_IP2_SM1", "E_WiFi2_IP2_SM1", S::WiFi, K::Octet, "255", nullptr, None, 0},
    {"WiFi_IP2_SM2", "E_WiFi2_IP2_SM2", S::WiFi, K::Octet, "255", nullptr, None, 0},
    {"WiFi_IP2_SM3", "E_WiFi2_IP2_SM3", S::WiFi, K::Octet, "255", nullptr, None, 0},
    {"WiFi_IP2_SM4", "E_WiFi2_IP2_SM4", S::WiFi, K::Octet, "0", nullptr, None, 0},
    {"WiFi_IP2_EN_Gateway", "CB_WiFi2_IP2_En_GAT", S::WiFi, K::FlagB, "0", nullptr, None, 0},
    {"WiFi_IP2_GAT1", "E_WiFi2_IP2_GAT1", S::WiFi, K::Octet, "192", nullptr, None, 0},
    {"WiFi_IP2_GAT2", "E_WiFi2_IP2_GAT2", S::WiFi, K::Octet, "168", nullptr, None, 0},
    {"WiFi_IP2_GAT3", "E_WiFi2_IP2_GAT3", S::WiFi, K::Octet, "0", nullptr, None, 0},
    {"WiFi_IP2_GAT4", "E_WiFi2_IP2_GAT4", S::WiFi, K::Octet, "1", nullptr, None, 0},
    {"WiFi_SSID", "E_WiFi2_SSID", S::WiFi, K::Text, "", nullptr, None, 0},
    {"WiFi_PWD", "E_WiFi2_Password", S::WiFi, K::Text, "", nullptr, None, 0},
    {"WiFi_Secure_Type", "CB_WiFi2_Secure_Type", S::WiFi, K::Index, "0", nullptr, WiFi_Secure_Type_Entries, 0},
    {"WiFi_EN_DHCP", "CB_WiFi2_En_DHCP", S::WiFi, K::FlagB, "0", nullptr, None, 0},
    {"WiFi_DHCP_First_IP1", "E_WiFi2_DHCP_First_IP1", S::WiFi, K::Octet, "192", nullptr, None, 0},
    {"WiFi_DHCP_First_IP2", "E_WiFi2_DHCP_First_IP2", S::WiFi, K::Octet, "168", nullptr, None, 0},
    {"WiFi_DHCP_First_IP3", "E_WiFi2_DHCP_First_IP3", S::WiFi, K::Octet, "0", nullptr, None, 0},
    {"WiFi_DHCP_First_IP4", "E_WiFi2_DHCP_First_IP4", S::WiFi, K::Octet, "200", nullptr, None, 0},
    {"WiFi_DHCP_SM1", "E_WiFi2_DHCP_SM1", S::WiFi, K::Octet, "255", nullptr, None, 0},
    {"WiFi_DHCP_SM2", "E_WiFi2_DHCP_SM2", S::WiFi, K::Octet, "255", nullptr, None, 0},
    {"WiFi_DHCP_SM3", "E_WiFi2_DHCP_SM3", S::WiFi, K::Octet, "255", nullptr, None, 0},
    {"WiFi_DHCP_SM4", "E_WiFi2_DHCP_SM4", S::WiFi, K::Octet, "0", nullptr, None, 0},
    {"WiFi_Lease_Time", "E_WiFi2_Lease_Time", S::WiFi, K::Text, "86400", nullptr, None, 0},
    {"WiFi_Max_Client", "CB_WiFi2_Max_Client", S::WiFi, K::Index, "0", nullptr, WiFi_Max_Client_Entries, 0},
    {"WiFi_Channel", "CB_WiFi2_Channel", S::WiFi, K::Index, "1", nullptr, WiFi_Channel_Entries, 0},
    // TLS
    {"TLS_Enable", "CB_TLS_Enable", S::TLS, K::FlagB, "0", nullptr, None, 0},
    {"TLS_En_Server_Auth", "CB_TLS_En_Server_Auth", S::TLS, K::FlagB, "0", nullptr, None, 0},
    {"TLS_Server_Auth_Certificate", "E_TLS_Server_Cert", S::TLS, K::Text, "", nullptr, None, 0},
    {"TLS_En_Client_Auth", "CB_TLS_En_Client_Auth", S::TLS, K::FlagB, "0", nullptr, None, 0},
    {"TLS_Client_CA_Certificate", "E_TLS_CA_Cert", S::TLS, K::Text, "", nullptr, None, 0},
    {"TLS_Client_Auth_Certificate", "E_TLS_Client_Cert", S::TLS, K::Text, "", nullptr, None, 0},
    {"TLS_Client_Auth_Key", "E_TLS_Client_Cert_Key", S::TLS, K::Text, "", nullptr, None, 0},
    {"TLS_Client_Auth_Key_Password", "E_TLS_Client_Cert_Key_Pass", S::TLS, K::Text, "", nullptr, None, 0},
    // NTP
    {"NTP_Server_URL", "E_NTP_Server_URL", S::NTP, K::Text, "", nullptr, None, 0},
    {"NTP_Poll_Time", "E_NTP_Poll_Time", S::NTP, K::Text, "", nullptr, None, 0},
    // Modbus TCP Master
    {"Modbus_TCP_Master_IP1", "E_ModbusTCPMaster_IP1", S::ModbusTCPMaster, K::Octet, "192", nullptr, None, 0},
    {"Modbus_TCP_Master_IP2", "E_ModbusTCPMaster_IP2", S::ModbusTCPMaster, K::Octet, "168", nullptr, None, 0},
    {"Modbus_TCP_Master_IP3", "E_ModbusTCPMaster_IP3", S::ModbusTCPMaster, K::Octet, "0", nullptr, None, 0},
    {"Modbus_TCP_Master_IP4", "E_ModbusTCPMaster_IP4", S::ModbusTCPMaster, K::Octet, "5", nullptr, None, 0},
    {"Modbus_TCP_Master_SM1", "E_ModbusTCPMaster_SM1", S::ModbusTCPMaster, K::Octet, "255", nullptr, None, 0},
    {"Modbus_TCP_Master_SM2", "E_ModbusTCPMaster_SM2", S::ModbusTCPMaster, K::Octet, "255", nullptr, None, 0},
    {"Modbus_TCP_Master_SM3", "E_ModbusTCPMaster_SM3", S::ModbusTCPMaster, K::Octet, "255", nullptr, None, 0},
    {"Modbus_TCP_Master_SM4", "E_ModbusTCPMaster_SM4", S::ModbusTCPMaster, K::Octet, "0", nullptr, None, 0},
    {"Modbus_TCP_Master_GAT1", "E_ModbusTCPMaster_GAT1", S::ModbusTCPMaster, K::Octet, "192", nullptr, None, 0},
    {"Modbus_TCP_Master_GAT2", "E_ModbusTCPMaster_GAT2", S::ModbusTCPMaster, K::Octet, "168", nullptr, None, 0},
    {"Modbus_TCP_Master_GAT3", "E_ModbusTCPMaster_GAT3", S::ModbusTCPMaster, K::Octet, "0", nullptr, None, 0},
    {"Modbus_TCP_Master_GAT4", "E_ModbusTCPMaster_GAT4", S::ModbusTCPMaster, K::Octet, "1", nullptr, None, 0},
    {"Modbus_TCP_Master_EN_GAT", "CB_ModbusTCPMaster_En_GAT", S::ModbusTCPMaster, K::FlagA, "0", nullptr, None, 0},
    {"Modbus_TCP_Master_TimeOut", "E_ModbusTCPMaster_TimeOut", S::ModbusTCPMaster, K::Text, "1000", nullptr, None, 0},
    {"Modbus_TCP_Master_Cyclic", "E_ModbusTCPMaster_CyclicDelay", S::ModbusTCPMaster, K::Text, "100", nullptr, None, 0},
    // GSM / GPRS / LTE
    {"GSM_GPRS_PIN", "E_GSM_GPRS_PIN", S::GSM, K::Text, "", nullptr, None, 8},
    {"GSM_GPRS_APN", "E_GSM_GPRS_APN", S::GSM, K::Text, "", nullptr, None, 0},
    {"GSM_GPRS_AUTHTYPE", "CB_GSM_GPRS_AuthType", S::GSM, K::EntryText, "None", nullptr, AuthType_Entries, 0},
    {"GSM_GPRS_USERNAME", "E_GSM_GPRS_UserName", S::GSM, K::Text, "", nullptr, None, 32},
    {"GSM_GPRS_PASSWORD", "E_GSM_GPRS_Password", S::GSM, K::Text, "", nullptr, None, 32},
    {"GSM_GPRS_ENABLE_SECOND_SIM", "CB_GSM_GPRS_En_Second_SIM", S::GSM, K::FlagA, "0", nullptr, None, 0},
    {"GSM_GPRS_PIN_2", "E_GSM_GPRS_PIN2", S::GSM, K::Text, "", nullptr, None, 8},
    {"GSM_GPRS_APN_2", "E_GSM_GPRS_APN2", S::GSM, K::Text, "", nullptr, None, 0},
    {"GSM_GPRS_AUTHTYPE_2", "CB_GSM_GPRS_AuthType2", S::GSM, K::EntryText, "None", nullptr, AuthType_Entries, 0},
    {"GSM_GPRS_USERNAME_2", "E_GSM_GPRS_UserName2", S::GSM, K::Text, "", nullptr, None, 32},
    {"GSM_GPRS_PASSWORD_2", "E_GSM_GPRS_Password2", S::GSM, K::Text, "", nullptr, None, 32},
    {"GSM_GPRS_MAIN_SIM", "CB_GSM_GPRS_Main_SIM", S::GSM, K::EntryText, "SIM 1", nullptr, Main_SIM_Entries, 0},
};
// clang-format on

static_assert(std::size(Elements) == 128, "ParGen.xml holds exactly 128 elements");

// Maps both the XML element name and the control name of each element to its position, so
// "Ethernet_IP1" and "E_Ethernet_IP1" give the same index. The keys are views into the table's
// string literals, which have static storage. If a name repeated, emplace would keep the first
// position.
const std::unordered_map<std::string_view, int>& name_index() {
    static const std::unordered_map<std::string_view, int> index = [] {
        std::unordered_map<std::string_view, int> m;
        for (int i = 0; i < static_cast<int>(std::size(Elements)); ++i) {
            m.emplace(Elements[i].element, i);
            m.emplace(Elements[i].control, i);
        }
        return m;
    }();
    return index;
}

// Reached only from the ParGenValues index operators, which have no value to return for an unknown
// name. It prints the name to stderr and aborts.
[[noreturn]] void unknown_name(std::string_view name) {
    std::fprintf(stderr, "ParGenValues: unknown element or control '%.*s'\n", static_cast<int>(name.size()),
                 name.data());
    std::abort();
}

// Position of an entry whose text equals `text` without regard to letter case, or -1.
int entry_position(const ParElement& e, std::string_view text) {
    // Compares with iequals_ascii, so "chap" finds CHAP at position 2 of the AuthType list.
    for (std::size_t i = 0; i < e.entries.size(); ++i)
        if (iequals_ascii(e.entries[i].fixed, text))
            return static_cast<int>(i);
    return -1;
}

// Turns a stored text into a typed value, filling only the field the kind uses and leaving the
// others at ParValue's defaults.
ParValue value_from_text(const ParElement& e, std::string_view text) {
    ParValue v;
    switch (e.kind) {
    case ParKind::Text:
    case ParKind::Octet:
        v.text = std::string(text);
        break;
    case ParKind::FlagA:
        // FlagA needs exactly "1"; any other text, including " 1" or "01", is unchecked.
        v.checked = text == "1";
        break;
    case ParKind::FlagB:
        // FlagB goes through parse_int32, so a text it reads as the number 1 is checked even if it
        // is spelled differently from "1".
        v.checked = parse_int32(text) == 1;
        break;
    case ParKind::Index:
        // A text that int_or cannot use falls back to the element's own default, which is itself
        // read with 0 as its fallback. The result is not range-checked here; shown_position does
        // that.
        v.position = int_or(text, int_or(e.default_value, 0));
        break;
    case ParKind::EntryText: {
        // An unknown text selects the first entry, so a GSM_GPRS_AUTHTYPE of "MSCHAP" reads as
        // None.
        const int p = entry_position(e, text);
        v.position = p >= 0 ? p : 0;
        break;
    }
    }
    return v;
}

// Reverses value_from_text: flags write "1" or "0", Index writes the number, and EntryText writes
// the entry's fixed text. A written value reads back unchanged, except an out-of-range EntryText
// position, which writes empty text and reads back as position 0.
std::string text_from_value(const ParElement& e, const ParValue& v) {
    switch (e.kind) {
    case ParKind::Text:
    case ParKind::Octet:
        return v.text;
    case ParKind::FlagA:
    case ParKind::FlagB:
        return v.checked ? "1" : "0";
    case ParKind::Index:
        return std::to_string(v.position);
    case ParKind::EntryText:
        // A position outside the list writes an empty element.
        if (v.position >= 0 && v.position < static_cast<int>(e.entries.size()))
            return e.entries[v.position].fixed;
        return "";
    }
    // Reached only if kind holds a value outside the enumeration.
    return "";
}

// Builds all 128 values from their default texts, using an element's new-document default instead
// when asked and when the element has one. In this table only MQTT_ASync_Send_Time has one, so the
// two sets differ there alone ("10" against empty).
ParGenValues values_with(bool new_document) {
    ParGenValues out;
    for (std::size_t i = 0; i < std::size(Elements); ++i) {
        const ParElement& e = Elements[i];
        // A null new-document default means the element default applies in both sets.
        const char* d = new_document && e.new_document_default ? e.new_document_default : e.default_value;
        out.values[i] = value_from_text(e, d);
    }
    return out;
}

} // namespace

// Table order is the order of ParGenValues.values and of the elements in a written document.
std::span<const ParElement> pargen_elements() {
    return Elements;
}

// Accepts an element name or a control name; gives -1 when neither matches, which includes
// captions and buttons.
int pargen_element_position(std::string_view name) {
    const auto& index = name_index();
    const auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

// Points into the static table, so the pointer stays valid for the whole run.
const ParElement* find_pargen_element(std::string_view name) {
    const int p = pargen_element_position(name);
    return p < 0 ? nullptr : &Elements[p];
}

// Matches on the XML element name; the list covers the MQTT and Wi-Fi passwords, both GSM
// passwords, both PINs, the client key and its password.
bool is_secret_element(const ParElement& element) {
    static constexpr std::string_view secrets[] = {
        "MQTT_Password", "WiFi_PWD",       "TLS_Client_Auth_Key", "TLS_Client_Auth_Key_Password",
        "GSM_GPRS_PIN",  "GSM_GPRS_PIN_2", "GSM_GPRS_PASSWORD",   "GSM_GPRS_PASSWORD_2",
    };
    return std::find(std::begin(secrets), std::end(secrets), element.element) != std::end(secrets);
}

// Gives one text per entry in position order, so the index of a chosen text is the value to store
// in position.
std::vector<std::string> list_entry_texts(const ParElement& element, const TextTable& texts) {
    std::vector<std::string> out;
    out.reserve(element.entries.size());
    for (const ListEntry& entry : element.entries)
        out.push_back(entry.text_index >= 0 ? texts.text(entry.text_index) : std::string(entry.fixed));
    return out;
}

// Both overloads take an element or a control name, so values["WiFi_PWD"] and
// values["E_WiFi2_Password"] reach the same value; an unknown name aborts.
ParValue& ParGenValues::operator[](std::string_view name) {
    const int p = pargen_element_position(name);
    if (p < 0)
        unknown_name(name);
    return values[p];
}

const ParValue& ParGenValues::operator[](std::string_view name) const {
    const int p = pargen_element_position(name);
    if (p < 0)
        unknown_name(name);
    return values[p];
}

// Index values are read without a range check, so this maps a stored position outside the list to
// -1, meaning no selection. For example, Working_Mode stored as 5, with two entries, shows as -1.
int shown_position(const ParElement& element, const ParValue& value) {
    return value.position >= 0 && value.position < static_cast<int>(element.entries.size()) ? value.position
                                                                                            : -1;
}

// values_from_document starts from these element defaults, so an element missing from an existing
// document takes this value.
ParGenValues element_default_values() {
    return values_with(false);
}

// Used by load_pargen for a file that does not exist yet.
ParGenValues new_document_values() {
    return values_with(true);
}

// Elements absent from the document keep their element default, not the new-document default. An
// existing file without MQTT_ASync_Send_Time reads that element as empty, while a missing file
// gives "10".
ParGenValues values_from_document(const pugi::xml_document& doc) {
    ParGenValues out = element_default_values();
    const pugi::xml_node root = root_element(doc);
    // A document without a root element reads as all element defaults instead of failing.
    if (!root)
        return out;
    for (std::size_t i = 0; i < std::size(Elements); ++i) {
        const ParElement& e = Elements[i];
        // Only the table's element names are asked for, so other elements in the file are not
        // read.
        const std::optional<std::string> text = child_text(root, e.element);
        if (!text)
            continue;
        out.values[i] = value_from_text(e, *text);
    }
    return out;
}

// Writes every element, in table order and defaults included, as a child of the Par_Gen root.
std::string document_text(const ParGenValues& values) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Par_Gen");
    // The version comment is appended to the document rather than to the root, so it follows the
    // closing Par_Gen tag.
    doc.append_child(pugi::node_comment).set_value(Document_Version_Comment);
    for (std::size_t i = 0; i < std::size(Elements); ++i) {
        const std::string text = text_from_value(Elements[i], values.values.at(i));
        root.append_child(Elements[i].element).text().set(text.c_str());
    }
    return xml_to_string(doc);
}

// An error while testing for existence is reported rather than treated as a missing file, so an
// unreadable location does not quietly give new-document values.
Result<ParGenValues> load_pargen(const std::filesystem::path& path) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (ec)
        return Error{"ParGen.xml: cannot tell whether " + path_text(path) + " exists: " + ec.message()};
    // A missing file is not an error: it loads as the values a new document would start with.
    if (!exists)
        return new_document_values();
    pugi::xml_document doc;
    // The file is read with a size limit of ParGen_Max_Bytes, and a read or parse failure returns
    // the loader's error as it stands.
    if (Status s = load_xml_file(doc, path, ParGen_Max_Bytes); !s)
        return s.error();
    return values_from_document(doc);
}

// Writes the full document text built from every value; the values are not validated here.
Status save_pargen(const ParGenValues& values, const std::filesystem::path& path) {
    return write_file_atomic(path, document_text(values));
}

} // namespace kt
