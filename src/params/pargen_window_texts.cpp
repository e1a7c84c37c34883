/*
 * Holds the captions and hints that go on each named control of the communication parameter
 * window, listed panel by panel, and turns each entry into the control names it covers.
 * pargen_control_texts hands out the whole table as one read-only span. A caller walks the entries
 * and, for i from 0 up to the entry's group size, asks pargen_text_target for the name of control
 * i. A group entry covers several numbered controls whose hints run on from its first hint index.
 * For example, E_EthConn_Pri_DNS_IP takes 4259 to 4262, and the next label, L_EthConn_Primary_DNS,
 * starts at 4263.
 */
#include "params/pargen_window_texts.h"

#include <array>

namespace kt {

namespace {

// Fills the caption or hint slot of a table entry when the control takes no text of that kind. It
// matches the -1 that the struct uses for that case. Entries given only three values get a group
// of 1 from the struct's default.
constexpr int None = -1;

// In panel order; an octet group names its prefix and takes four consecutive hints.
constexpr std::array Control_Texts = std::to_array<PargenControlText>({
    // 1. Select Device
    {"L_Select_Device_Device", 4248, None},
    {"CB_Select_Device_Device", None, 4249},
    // 2. Ethernet Connection
    {"L_EthConn_Device_Name", 4251, None},
    {"E_EthConn_Device_Name", None, 4252},
    {"CB_EthConn_En_DHCP_Cable", 4253, 4254},
    {"CB_EthConn_En_DHCP_WiFi", 4255, 4256},
    {"CB_EthConn_Enable_DNS", 4257, 4258},
    {"L_EthConn_Primary_DNS", 4263, None},
    {"E_EthConn_Pri_DNS_IP", None, 4259, 4},
    {"L_EthConn_Secondary_DNS", 4264, None},
    {"E_EthConn_Sec_DNS_IP", None, 4265, 4},
    // 3. Working Mode
    {"L_WorkMode_WorkMode", 620, None},
    {"CB_WorkMode_WorkMode", None, 623},
    // 4. Modbus TCP Master
    {"L_ModbusTCPMaster_IP", 645, None},
    {"E_ModbusTCPMaster_IP", None, 646, 4},
    {"L_ModbusTCPMaster_SM", 650, None},
    {"E_ModbusTCPMaster_SM", None, 651, 4},
    {"CB_ModbusTCPMaster_En_GAT", 655, 656},
    {"E_ModbusTCPMaster_GAT", None, 657, 4},
    {"L_ModbusTCPMaster_TimeOut", 661, None},
    {"E_ModbusTCPMaster_TimeOut", None, 662},
    {"L_ModbusTCPMaster_CyclicDelay", 663, None},
    {"E_ModbusTCPMaster_CyclicDelay", None, 664},
    // 5. MQTT
    {"L_MQTT_Server", 429, None},
    {"E_MQTT_Server", None, 430},
    {"L_MQTT_Server_Port", 431, None},
    {"E_MQTT_Server_Port", None, 432},
    {"L_MQTT_Client_ID", 433, None},
    {"E_MQTT_Client_ID", None, 434},
    {"L_MQTT_Keep_Alive", 435, None},
    {"E_MQTT_Keep_Alive", None, 436},
    {"CB_MQTT_Clean_Session", 437, 438},
    {"CB_MQTT_WillFlag", 439, 440},
    {"L_MQTT_Will_TopicName", 441, None},
    {"E_MQTT_Will_TopicName", None, 442},
    {"L_MQTT_Will_Message", 443, None},
    {"E_MQTT_Will_Message", None, 444},
    {"CB_MQTT_Will_Retained", 445, 446},
    {"L_MQTT_Will_QoS", 447, None},
    {"CB_MQTT_Will_QoS", None, 448},
    {"CB_MQTT_PublishTopicConnection", 4226, 4227},
    {"L_MQTT_Connection_TopicName", 4228, None},
    {"E_MQTT_Connection_TopicName", None, 4229},
    {"L_MQTT_Connection_Message", 4230, None},
    {"E_MQTT_Connection_Message", None, 4231},
    {"CB_MQTT_Connection_Retained", 4232, 4233},
    {"L_MQTT_Username", 449, None},
    {"E_MQTT_Username", None, 450},
    {"L_MQTT_Password", 451, None},
    {"E_MQTT_Password", None, 452},
    {"L_MQTT_ASync_Send_Time", 453, None},
    {"E_MQTT_ASync_Send_Time", None, 454},
    {"L_MQTT_TopicDALIAns", 4234, None},
    {"E_MQTT_TopicDALIAns", None, 4235},
    {"CB_MQTT_Enable_ReProgram", 4236, 4237},
    {"L_MQTT_Reprogram_Topic", 4238, None},
    {"E_MQTT_Reprogram_Topic", None, 4239},
    {"L_MQTT_Reproram_Value", 4240, None},
    {"E_MQTT_Reproram_Value", None, 4241},
    {"CB_MQTT_Single_Subsribe_for_Topics", 4269, 4270},
    // 6. Ethernet
    {"L_Ethernet_IP", 456, None},
    {"E_Ethernet_IP", None, 457, 4},
    {"L_Ethernet_SM", 461, None},
    {"E_Ethernet_SM", None, 462, 4},
    {"CB_Ethernet_En_GAT", 466, 467},
    {"E_Ethernet_GAT", None, 468, 4},
    {"CB_Ethernet_Reset_24h", 4243, 4244},
    // 7. TLS
    {"CB_TLS_Enable", 555, 556},
    {"CB_TLS_En_Server_Auth", 557, 558},
    {"L_TLS_Server_Cert", 559, None},
    {"E_TLS_Server_Cert", None, 560},
    {"CB_TLS_En_Client_Auth", 561, 562},
    {"L_TLS_CA_Cert", 5246, None},
    {"E_TLS_CA_Cert", None, 5247},
    {"L_TLS_Client_Cert", 563, None},
    {"E_TLS_Client_Cert", None, 564},
    {"L_TLS_Client_Cert_Key", 565, None},
    {"E_TLS_Client_Cert_Key", None, 566},
    {"L_TLS_Client_Cert_Key_Pass", 567, None},
    {"E_TLS_Client_Cert_Key_Pass", None, 568},
    // 8. NTP
    {"L_NTP_Server_URL", 570, None},
    {"E_NTP_Server_URL", None, 571},
    {"L_NTP_Poll_Time", 572, None},
    {"E_NTP_Poll_Time", None, 573},
    // 9. Wi-Fi
    {"L_WiFi2_Type", 5101, None},
    {"CB_WiFi2_Type", None, 5102},
    {"L_WiFi2_IP1", 5105, None},
    {"L_WiFi2_IP1_IP", 5106, None},
    {"E_WiFi2_IP1_IP", None, 5107, 4},
    {"L_WiFi2_IP1_SM", 5111, None},
    {"E_WiFi2_IP1_SM", None, 5112, 4},
    {"CB_WiFi2_IP1_En_GAT", 5116, 5117},
    {"E_WiFi2_IP1_GAT", None, 5118, 4},
    {"L_WiFi2_IP2", 5122, None},
    {"L_WiFi2_IP2_IP", 5123, None},
    {"E_WiFi2_IP2_IP", None, 5124, 4},
    {"L_WiFi2_IP2_SM", 5128, None},
    {"E_WiFi2_IP2_SM", None, 5129, 4},
    {"CB_WiFi2_IP2_En_GAT", 5133, 5134},
    {"E_WiFi2_IP2_GAT", None, 5135, 4},
    {"L_WiFi2_SSID", 5139, None},
    {"E_WiFi2_SSID", None, 5140},
    {"L_WiFi2_Password", 5141, None},
    {"E_WiFi2_Password", None, 5142},
    {"L_WiFi2_Secure_Type", 5143, None},
    {"CB_WiFi2_Secure_Type", None, 5144},
    {"CB_WiFi2_En_DHCP", 5149, 5150},
    {"L_WiFi2_DHCP_First_IP", 5151, None},
    {"E_WiFi2_DHCP_First_IP", None, 5152, 4},
    {"L_WiFi2_DHCP_SM", 5156, None},
    {"E_WiFi2_DHCP_SM", None, 5157, 4},
    {"L_WiFi2_Lease_Time", 5161, None},
    {"E_WiFi2_Lease_Time", None, 5162},
    {"L_WiFi2_Max_Client", 5163, None},
    {"CB_WiFi2_Max_Client", None, 5164},
    {"L_WiFi2_Channel", 5165, None},
    {"CB_WiFi2_Channel", None, 5166},
    // 10. GSM / GPRS / LTE
    {"L_GSM_GPRS_PIN", 4151, None},
    {"E_GSM_GPRS_PIN", None, 4152},
    {"L_GSM_GPRS_APN", 4153, None},
    {"E_GSM_GPRS_APN", None, 4154},
    {"L_GSM_GPRS_AuthType", 4220, None},
    {"CB_GSM_GPRS_AuthType", None, 4221},
    {"L_GSM_GPRS_UserName", 4222, None},
    {"E_GSM_GPRS_UserName", None, 4223},
    {"L_GSM_GPRS_Password", 4224, None},
    {"E_GSM_GPRS_Password", None, 4225},
    {"CB_GSM_GPRS_En_Second_SIM", 5232, 5233},
    {"L_GSM_GPRS_PIN2", 5234, None},
    {"E_GSM_GPRS_PIN2", None, 5235},
    {"L_GSM_GPRS_APN2", 5236, None},
    {"E_GSM_GPRS_APN2", None, 5237},
    {"L_GSM_GPRS_AuthType2", 5238, None},
    {"CB_GSM_GPRS_AuthType2", None, 5239},
    {"L_GSM_GPRS_UserName2", 5240, None},
    {"E_GSM_GPRS_UserName2", None, 5241},
    {"L_GSM_GPRS_Password2", 5242, None},
    {"E_GSM_GPRS_Password2", None, 5243},
    {"L_GSM_GPRS_Main_SIM", 5244, None},
    {"CB_GSM_GPRS_Main_SIM", None, 5245},
});

} // namespace

// The array has static storage, so the returned span stays valid for the whole run. The label
// entries L_WiFi2_IP1 and L_WiFi2_IP2 use the same indices as Text_WiFi2_IP1_Heading and
// Text_WiFi2_IP2_Heading in the header, so a change to one of them needs the same change to the
// other.
std::span<const PargenControlText> pargen_control_texts() {
    // The std::array converts implicitly to a span of const entries, so no copy is made.
    return Control_Texts;
}

// For a group, the name is built by appending the 1-based number to the prefix. For example,
// {"E_Ethernet_IP", None, 457, 4} gives "E_Ethernet_IP1" for i = 0 and "E_Ethernet_IP4" for i = 3.
// The index i is not checked against group.
std::string pargen_text_target(const PargenControlText& entry, int i) {
    // A single control keeps its own name whatever i is. Any group value of 0 or below is treated
    // the same way.
    if (entry.group <= 1)
        return entry.name;
    // Adding 1 is needed because i counts from 0 while the numbered controls are named from 1.
    return std::string(entry.name) + std::to_string(i + 1);
}

} // namespace kt
