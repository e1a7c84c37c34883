/*
 * Compiles parameter documents built from element/value pairs and checks the bytes the image holds
 * at fixed offsets, either in bank1 or relative to Block in bank2. Each table case lists its
 * elements and the byte runs it expects, and bytes outside those runs are not asserted. A separate
 * test drives the GSM text past its 512-byte field and checks where it is cut.
 */
#include "image/readers.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

enum Where { Bank1, MQTTBlock };

// One expected byte run: a Bank1 offset is absolute in bank1, while an MQTTBlock offset counts
// from Block in bank2.
struct Expect {
    Where where;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

// name also becomes the instantiated test's name, and elements become the pargen document given to
// compile.
struct ParGenCase {
    const char* name;
    Attrs elements;
    std::vector<Expect> expects;
};

// Little-endian order: 258 gives 02 01 00 00.
std::vector<std::uint8_t> le32(std::uint32_t v) {
    return bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

std::vector<std::uint8_t> text_bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// Appends n zero bytes; the GSM expectations use n = 2, so the text is followed by two zeros.
std::vector<std::uint8_t> with_zero(std::string s, std::size_t n = 1) {
    s.append(n, '\0');
    return text_bytes(s);
}

// These five empty lines take 6 + 6 + 12 + 11 + 11 = 46 characters.
const std::string gsm_defaults = "PIN=\r\nAPN=\r\nAUTHTYPE=0\r\nUSERNAME=\r\nPASSWORD=\r\n";

// Worked expectations: 300 in an octet keeps 300 - 256 = 44, " 5" and "9x" leave the defaults 168
// and 10, and "+7" is taken. Port 70000 keeps 70000 - 65536 = 0x1170, stored as 70 11.
// Working_Mode 1 with single subscribe stores 258 = 0x102. The last case's 51 is the length of the
// five empty second-SIM lines, which come before its SIM= line.
const std::vector<ParGenCase> pargen_cases = {
    {"EmptyDocumentGivesReaderDefaults",
     {},
     {{Bank1, 0x020, le32(1000)},
      {Bank1, 0x024, le32(100)},
      {Bank1, 0x028, bytes({192, 168, 0, 5, 255, 255, 255, 0, 255, 255, 255, 255})},
      {Bank1, 0x184, bytes({192, 168, 0, 10, 255, 255, 255, 0, 255, 255, 255, 255})},
      {Bank1, 0x4E8, bytes({0, 0, 0, 0, 192, 168, 0, 200, 255, 255, 255, 0})},
      {Bank1, 0x4F4, le32(86400)},
      {Bank1, 0x4F8, bytes({10, 0, 1, 0, 192, 168, 0, 100, 255, 255, 255, 0, 0, 0, 0, 0})},
      {Bank1, 0x508, std::vector<std::uint8_t>(12, 0)},
      {Bank1, 0x53C, bytes({0, 0, 0, 0})},
      {Bank1, 0x58C, bytes({0, 0, 0, 0})},
      {Bank1, 0x214, with_zero(gsm_defaults, 2)},
      {MQTTBlock, 0, le32(0)},
      {MQTTBlock, 4, le32(10)},
      {MQTTBlock, 12, bytes({0x5B, 0x07})},
      {MQTTBlock, 169, le32(1000)}}},
    {"ModbusMasterGatewayOnlyWhenEnabledExactlyByOne",
     {{"Modbus_TCP_Master_GAT1", "10"},
      {"Modbus_TCP_Master_GAT2", "0"},
      {"Modbus_TCP_Master_GAT3", "0"},
      {"Modbus_TCP_Master_GAT4", "254"},
      {"Modbus_TCP_Master_EN_GAT", "1"},
      {"Ethernet_GAT1", "10"},
      {"Ethernet_EN_GAT", "01"},
      {"Modbus_TCP_Master_TimeOut", "-1"},
      {"Modbus_TCP_Master_Cyclic", "2500"}},
     {{Bank1, 0x030, bytes({10, 0, 0, 254})},
      {Bank1, 0x18C, bytes({255, 255, 255, 255})},
      {Bank1, 0x020, le32(0xFFFFFFFF)},
      {Bank1, 0x024, le32(2500)}}},
    {"NumbersAreStrictAndBytesKeepTheLowBits",
     {{"Ethernet_IP1", "300"}, {"Ethernet_IP2", " 5"}, {"Ethernet_IP3", "+7"}, {"Ethernet_IP4", "9x"}},
     {{Bank1, 0x184, bytes({44, 168, 7, 10})}}},
    {"DnsStaysZeroWhenDisabled",
     {{"Eth_Conn_Primary_DNS1", "1"}, {"Eth_Conn_Secondary_DNS1", "2"}, {"Eth_Conn_Enable_DNS", "0"}},
     {{Bank1, 0x53C, bytes({0, 0, 0, 0})}, {Bank1, 0x58C, bytes({0, 0, 0, 0})}}},
    {"DnsDefaultsWhenEnabled",
     {{"Eth_Conn_Enable_DNS", "1"}, {"Eth_Conn_Primary_DNS4", "9"}},
     {{Bank1, 0x53C, bytes({8, 8, 4, 4})}, {Bank1, 0x58C, bytes({8, 8, 8, 9})}}},
    {"DhcpFlags",
     {{"Eth_Conn_DHCP_Cable", "1"}, {"Eth_Conn_DHCP_WiFi", "1"}},
     {{Bank1, 0x4E8, bytes({3, 0})}}},
    {"ByteTextsAreCutToTheirFields",
     {{"Eth_Conn_Device_Name", repeat('d', 40)},
      {"WiFi_SSID", repeat('s', 40)},
      {"WiFi_PWD", repeat('p', 70)}},
     {{Bank1, 0x514, with_zero(repeat('d', 31))},
      {Bank1, 0x47C, with_zero(repeat('s', 31))},
      {Bank1, 0x49C, with_zero(repeat('p', 63))}}},
    {"ByteTextsStoreTheLowBitsOfEachUtf16Unit",
     // U+0141, U+20AC and U+1F600 (two UTF-16 units) become 41, AC, 3D 00.
     {{"Eth_Conn_Device_Name", "A\xC5\x81\xE2\x82\xAC\xF0\x9F\x98\x80"
                               "B"}},
     {{Bank1, 0x514, bytes({'A', 0x41, 0xAC, 0x3D, 0x00, 'B', 0})}}},
    {"WorkingModeOneIsStoredAsTwoWithSingleSubscribeBit",
     {{"Working_Mode", "1"}, {"MQTT_Enable_Single_Subscribe", "1"}},
     {{MQTTBlock, 0, le32(258)}}},
    {"OtherWorkingModesPassUnchanged", {{"Working_Mode", "5"}}, {{MQTTBlock, 0, le32(5)}}},
    {"MqttNumbersKeepTheirWidths",
     {{"MQTT_Server_Port", "70000"},
      {"MQTT_Keep_Alive", "60"},
      {"MQTT_Clean_Session", "1"},
      {"MQTT_WillFlag", "1"},
      {"MQTT_Will_Retained", "1"},
      {"MQTT_Will_QoS", "2"},
      {"MQTT_PublishTopicConnection", "1"},
      {"MQTT_Connection_Retained", "1"},
      {"MQTT_ASync_Send_Time", "25"},
      {"TLS_Enable", "1"},
      {"TLS_En_Server_Auth", "1"},
      {"TLS_En_Client_Auth", "1"},
      {"NTP_Poll_Time", "3600"}},
     {{MQTTBlock, 4, le32(25)},
      {MQTTBlock, 12, bytes({0x70, 0x11})},
      {MQTTBlock, 35, bytes({60, 0, 1, 1})},
      {MQTTBlock, 71, bytes({1, 2})},
      {MQTTBlock, 121, le32(1)},
      {MQTTBlock, 125, le32(1)},
      {MQTTBlock, 137, le32(1)},
      {MQTTBlock, 157, le32(0)},
      {MQTTBlock, 169, le32(3600)},
      {MQTTBlock, 173, bytes({1})},
      {MQTTBlock, 198, bytes({1, 0})}}},
    {"AccessPointHasNoGatewayAndItsDhcpValues",
     {{"WiFi_Type", "0"},
      {"WiFi_EN_Gateway", "1"},
      {"WiFi_IP2_IP1", "10"},
      {"WiFi_Secure_Type", "2"},
      {"WiFi_EN_DHCP", "1"},
      {"WiFi_DHCP_First_IP1", "300"},
      {"WiFi_DHCP_First_IP2", "0"},
      {"WiFi_DHCP_First_IP3", "0"},
      {"WiFi_DHCP_First_IP4", "0"},
      {"WiFi_Lease_Time", "60"},
      {"WiFi_Max_Client", "3"},
      {"WiFi_Channel", "0"}},
     {{Bank1, 0x4EA, bytes({1, 2, 0x2C, 0x01, 0, 0})},
      {Bank1, 0x4F4, le32(60)},
      {Bank1, 0x4F8, bytes({4, 0, 0, 1})},
      {Bank1, 0x504, bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}}},
    {"ChannelSixIsNotAutomatic", {{"WiFi_Channel", "6"}}, {{Bank1, 0x4FA, bytes({6, 0})}}},
    {"StationHasTwoAddressSetsAndNoDhcpServer",
     {{"WiFi_Type", "1"},
      {"WiFi_EN_Gateway", "1"},
      {"WiFi_IP2_GAT1", "10"},
      {"WiFi_Channel", "6"},
      {"WiFi_Max_Client", "3"},
      {"WiFi_EN_DHCP", "1"}},
     {{Bank1, 0x4E8, std::vector<std::uint8_t>(17, 0)},
      {Bank1, 0x4F9, bytes({1, 0, 0})},
      {Bank1, 0x4FC, bytes({192, 168, 0, 100, 255, 255, 255, 0, 192, 168, 0,   1,
                            192, 168, 0, 110, 255, 255, 255, 0, 255, 255, 255, 255})}}},
    {"StationSecondGatewayWhenEnabled",
     {{"WiFi_Type", "1"}, {"WiFi_IP2_EN_Gateway", "1"}},
     {{Bank1, 0x504, bytes({255, 255, 255, 255})}, {Bank1, 0x510, bytes({192, 168, 0, 1})}}},
    {"GsmTextWithSecondSim",
     {{"GSM_GPRS_PIN", "1234"},
      {"GSM_GPRS_APN", "web"},
      {"GSM_GPRS_AUTHTYPE", "pap or chap"},
      {"GSM_GPRS_USERNAME", "u"},
      {"GSM_GPRS_PASSWORD", "p"},
      {"GSM_GPRS_ENABLE_SECOND_SIM", "1"},
      {"GSM_GPRS_AUTHTYPE_2", " PAP"},
      {"GSM_GPRS_MAIN_SIM", "SIM 2"}},
     {{Bank1, 0x214,
       with_zero("PIN=1234\r\nAPN=web\r\nAUTHTYPE=3\r\nUSERNAME=u\r\nPASSWORD=p\r\nPIN2=\r\nAPN2="
                 "\r\nAUTHTYPE2=0\r\n"
                 "USERNAME2=\r\nPASSWORD2=\r\nSIM=2\r\n",
                 2)}}},
    {"GsmMainSimOtherThanExactlySim2IsSim1",
     {{"GSM_GPRS_ENABLE_SECOND_SIM", "1"}, {"GSM_GPRS_MAIN_SIM", "sim 2"}},
     {{Bank1, 0x214 + gsm_defaults.size() + 51, text_bytes("SIM=1\r\n")}}},
};

// Test output names a case instead of dumping its bytes.
void PrintTo(const ParGenCase& c, std::ostream* os) {
    *os << c.name;
}

class ParGenImage : public testing::TestWithParam<ParGenCase> {};

TEST_P(ParGenImage, StoresEachValueAtItsOffset) {
    const ParGenCase& c = GetParam();
    // Only the pargen document is set, so the other project members keep their value-initialized
    // defaults.
    Result<Image> image = compile({.pargen = pargen_doc(c.elements)});
    ASSERT_TRUE(image.ok()) << image.error().message;
    for (const Expect& e : c.expects) {
        // Bank1 entries are read from bank1, and MQTTBlock entries from bank2 at Block plus the
        // offset.
        const std::vector<std::uint8_t>& bank = e.where == Bank1 ? image->bank1 : image->bank2;
        const std::size_t at = e.where == Bank1 ? e.offset : Block + e.offset;
        // The failure message prints the table offset, so an MQTTBlock failure shows the offset
        // relative to Block.
        EXPECT_EQ(slice(bank, at, e.bytes.size()), e.bytes) << "at offset 0x" << std::hex << e.offset;
    }
}

// The name generator uses each case's name, so names must be unique and made only of letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Table, ParGenImage, testing::ValuesIn(pargen_cases),
                         [](const testing::TestParamInfo<ParGenCase>& i) { return i.param.name; });

// The GSM field holds 512 bytes: a longer text is cut there without a terminating zero, and
// the bytes after the field are never touched.
TEST(ParGenImageGsm, TextIsCutAtTheFieldsEnd) {
    // apn_length is the APN text's length; last_byte is what must sit at the field's final byte,
    // 0x214 + 511.
    struct Case {
        std::size_t apn_length;
        std::uint8_t last_byte;
    };
    // With an empty APN the five lines and the final zero take this many bytes.
    const std::size_t frame = gsm_defaults.size() + 1;
    // frame is 47. An APN of 465 fills 511 text bytes, so the zero lands on byte 511. At 466 the
    // text is exactly 512 bytes, so the last byte is the '\n' after the APN and no zero follows.
    // At 2000 the text is cut inside the APN.
    for (const Case c : {Case{512 - frame, 0}, Case{512 - frame + 1, '\n'}, Case{2000, 'a'}}) {
        Result<Image> image =
            compile({.pargen = pargen_doc({{"GSM_GPRS_APN", std::string(c.apn_length, 'a')}})});
        ASSERT_TRUE(image.ok()) << image.error().message;
        // Whatever the length, the field still starts with the PIN line and the start of the APN
        // value.
        EXPECT_EQ(slice(image->bank1, 0x214, 11), text_bytes("PIN=\r\nAPN=a"));
        EXPECT_EQ(image->bank1[0x214 + 511], c.last_byte) << c.apn_length;
        // 0x414 is 0x214 + 512, the first byte after the field, which must stay zero.
        EXPECT_EQ(slice(image->bank1, 0x414, 4), bytes({0, 0, 0, 0}));
    }
}

} // namespace
} // namespace kt::test
