// Second-reader checks of the image compiler: whole byte layouts worked out by hand from the
// gateway's image format, and the rules whose edge cases are easy to get wrong (exact flags
// versus integers, low bits of narrow fields, the working mode's low byte, Wi-Fi types,
// certificate line ends and encodings, template markers).
#include "common/text.h"
#include "image/readers.h"
#include "image_fixture.h"
#include "literal_template_scan.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kt::test {
namespace {

std::vector<std::uint8_t> le32(std::uint32_t v) {
    return bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

std::vector<std::uint8_t> text_bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::vector<std::uint8_t> zeros(std::size_t n) {
    return std::vector<std::uint8_t>(n, 0);
}

// Concatenates byte groups, so an expected field run reads like the format's table.
std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Result<Image> compile_ok(const Project& p) {
    Result<Image> image = compile(p);
    if (!image)
        ADD_FAILURE() << image.error().message;
    return image;
}

// ---------------------------------------------------------------------------------------------
// Bank 1 of a parameter document without elements: every reader default, and the checksum
// summed by hand (defaults 3602 less the replaced master address bytes, plus the reader's
// values; the GSM text's five empty lines sum to 2785).

TEST(CrossCheckBank1, ReaderDefaultsAndTheirChecksum) {
    Result<Image> image = compile_ok({.pargen = "<Par_Gen/>"});
    ASSERT_TRUE(image.ok());
    std::vector<std::uint8_t> expected(2048, 0);
    auto put = [&expected](std::size_t at, const std::vector<std::uint8_t>& v) {
        std::copy(v.begin(), v.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(0x000, join({le32(250000), le32(250000), zeros(4), le32(9600)}));
    put(0x020, join({le32(1000), le32(100)}));
    put(0x028,
        bytes({192, 168, 0, 5, 255, 255, 255, 0, 255, 255, 255, 255, 0x10, 0x27, 0x11, 0x27, 0x11, 0x27}));
    put(0x0C4, le32(0x80000));
    put(0x184, bytes({192, 168, 0, 10, 255, 255, 255, 0, 255, 255, 255, 255}));
    put(0x1B4, bytes({8, 8, 8, 8, 8, 8, 8, 8}));
    put(0x214, text_bytes("PIN=\r\nAPN=\r\nAUTHTYPE=0\r\nUSERNAME=\r\nPASSWORD=\r\n"));
    put(0x4EC, bytes({192, 168, 0, 200, 255, 255, 255, 0}));
    put(0x4F4, le32(86400));
    put(0x4F8, bytes({10, 0, 1, 0, 192, 168, 0, 100, 255, 255, 255, 0}));
    put(0x590, le32(0x88000));
    put(0x7FC, le32(11446));
    EXPECT_EQ(image->bank1, expected);
}

// ---------------------------------------------------------------------------------------------
// One asynchronous subscription and one publication, the MQTT block worked out by hand:
//   221 filter descriptor, 233 "s", 235 QoS, 239 subscribe entry, 266 "@B8.8@",
//   273 publish entry, 322 "m", 324 "p", 326 "$VALUE$", block length 334.

TEST(CrossCheckBlock, AsynchronousSubscribeAndPublishLaidOutByHand) {
    const Rows publish = {{{"Topic", "p"},
                           {"Retained", "y"},
                           {"QoS", "2"},
                           {"DataType", "INT"},
                           {"Dimension", "2"},
                           {"Position", "10"},
                           {"OnChange", "Y"},
                           {"OnTimer", "Y"},
                           {"Time", "1000"},
                           {"Mnemonic", "m"}}};
    const Rows subscribe = {{{"Topic", "s"}, {"QoS", "1"}, {"DataType", "Float"}, {"Template", "@B8.8@"}}};
    Result<Image> image =
        compile_ok({.pargen = pargen_doc({{"Working_Mode", "1"}}), .topics = topics_doc(publish, subscribe)});
    ASSERT_TRUE(image.ok());
    const std::vector<std::uint8_t>& b = image->bank2;
    ASSERT_EQ(b.size(), Block + 334);
    auto at = [](std::uint32_t offset) { return le32(MQTT_Base + offset); };

    EXPECT_EQ(slice(b, Block + 0, 4), le32(2));
    EXPECT_EQ(slice(b, Block + 97, 24), join({le32(1), at(221), at(235), at(239), le32(1), at(273)}));
    EXPECT_EQ(slice(b, Block + 221, 12), join({at(233), le32(1), at(233)}));
    EXPECT_EQ(slice(b, Block + 233, 2), bytes({'s', 0}));
    EXPECT_EQ(slice(b, Block + 235, 4), le32(1));
    // Subscribe entry: the marker at bit 8, 8 bits long, is byte 1 with a span of 2 bytes.
    EXPECT_EQ(slice(b, Block + 239, 27),
              join({le32(1), le32(2), le32(2), at(266), at(220), le32(0), bytes({0, 0, 0})}));
    EXPECT_EQ(slice(b, Block + 266, 7), text_bytes(std::string("@B8.8@") + '\0'));
    EXPECT_EQ(slice(b, Block + 273, 49),
              join({at(322), at(324), le32(1), at(324), bytes({1}), le32(2), at(220), at(326), le32(0),
                    le32(10), bytes({2, 0, 1, 0}), le32(1000), le32(1 | 4)}));
    EXPECT_EQ(slice(b, Block + 322, 12), text_bytes(std::string("m\0p\0$VALUE$\0", 12)));
}

// The header texts that have an offset field only or an offset and a length, in block order:
// the server certificate (a name without a file stands for itself), the key pass phrase, the
// NTP server and the CA certificate; the empty ones point at the zero byte at 220.
TEST(CrossCheckBlock, CertificateAndServerTextsInBlockOrder) {
    Result<Image> image = compile_ok({.pargen = pargen_doc({{"TLS_Server_Auth_Certificate", "srv"},
                                                            {"TLS_Client_Auth_Key_Password", "pw"},
                                                            {"NTP_Server_URL", "n"},
                                                            {"TLS_Client_CA_Certificate", "ca"}})});
    ASSERT_TRUE(image.ok());
    const std::vector<std::uint8_t>& b = image->bank2;
    auto at = [](std::uint32_t offset) { return le32(MQTT_Base + offset); };
    ASSERT_EQ(b.size(), Block + 233);
    EXPECT_EQ(slice(b, Block + 129, 8), join({at(221), le32(3)}));
    EXPECT_EQ(slice(b, Block + 141, 8), join({at(220), le32(0)}));
    EXPECT_EQ(slice(b, Block + 149, 8), join({at(220), le32(0)}));
    EXPECT_EQ(slice(b, Block + 161, 8), join({at(225), at(228)}));
    EXPECT_EQ(slice(b, Block + 212, 9), join({at(230), le32(2), bytes({0})}));
    EXPECT_EQ(slice(b, Block + 221, 12), text_bytes(std::string("srv\0pw\0n\0ca\0", 12)));
}

// ---------------------------------------------------------------------------------------------
// Parameter rules with easily missed edges, as (elements, bank 1 offset, expected bytes).

struct ParamCase {
    const char* name;
    Attrs elements;
    std::size_t offset; ///< in bank 1, or in the MQTT block when `in_block`
    std::vector<std::uint8_t> expected;
    bool in_block = false;
};

void PrintTo(const ParamCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string gsm_five_lines = "PIN=\r\nAPN=\r\nAUTHTYPE=0\r\nUSERNAME=\r\nPASSWORD=\r\n";

const std::vector<ParamCase> param_cases = {
    // Flags count only as exactly "1"; "01" and " 1" are off.
    {"DnsOnlyWhenEnabledByExactlyOne",
     {{"Eth_Conn_Enable_DNS", "01"}, {"Eth_Conn_Primary_DNS1", "1"}, {"Eth_Conn_Secondary_DNS1", "2"}},
     0x53C,
     zeros(4)},
    {"DnsEnabledSecondaryDefaultsAndLowBits",
     {{"Eth_Conn_Enable_DNS", "1"}, {"Eth_Conn_Primary_DNS1", "264"}, {"Eth_Conn_Secondary_DNS4", "x"}},
     0x53C,
     join({bytes({8, 8, 4, 4}), zeros(76), bytes({8, 8, 8, 8})})},
    {"SingleSubscribeOnlyByExactlyOne",
     {{"Working_Mode", "1"}, {"MQTT_Enable_Single_Subscribe", " 1"}},
     0,
     le32(2),
     true},
    {"SingleSubscribeInSynchronousMode",
     {{"Working_Mode", "0"}, {"MQTT_Enable_Single_Subscribe", "1"}},
     0,
     le32(256),
     true},
    {"WorkingModeOnlyExactlyOneBecomesTwo", {{"Working_Mode", "257"}}, 0, le32(257), true},
    {"DhcpFlagsExactlyOne",
     {{"Eth_Conn_DHCP_Cable", "01"}, {"Eth_Conn_DHCP_WiFi", "1"}},
     0x4E8,
     bytes({2, 0})},
    {"ConnectionMessageRetainedLowBitsAndQosZero",
     {{"MQTT_Connection_Retained", "257"}, {"MQTT_Keep_Alive", "65537"}, {"MQTT_WillFlag", "-1"}},
     198,
     bytes({1, 0}),
     true},
    {"KeepAliveLowSixteenBitsWillFlagLowByte",
     {{"MQTT_Keep_Alive", "65537"}, {"MQTT_WillFlag", "-1"}},
     35,
     bytes({1, 0, 0, 0xFF}),
     true},
    // Wi-Fi type 2 is neither a station nor an access point: no second address set, no gateway,
    // and no access point values.
    {"WiFiTypeTwoIsNeitherStationNorAccessPoint",
     {{"WiFi_Type", "2"},
      {"WiFi_EN_Gateway", "1"},
      {"WiFi_IP2_IP1", "10"},
      {"WiFi_IP2_EN_Gateway", "1"},
      {"WiFi_Secure_Type", "1"},
      {"WiFi_EN_DHCP", "1"},
      {"WiFi_Lease_Time", "5"},
      {"WiFi_Max_Client", "3"},
      {"WiFi_Channel", "0"}},
     0x4E8,
     join({zeros(17), bytes({2, 0, 0}), bytes({192, 168, 0, 100, 255, 255, 255, 0}), zeros(16)})},
    // The type's low byte decides: 257 is a station.
    {"WiFiType257IsStation",
     {{"WiFi_Type", "257"}, {"WiFi_IP2_SM4", "300"}},
     0x4F9,
     join({bytes({1, 0, 0}), bytes({192, 168, 0, 100, 255, 255, 255, 0, 255, 255, 255, 255}),
           bytes({192, 168, 0, 110, 255, 255, 255, 44, 255, 255, 255, 255})})},
    // The access point's DHCP values are 32-bit sums: parts above 255 or below 0 carry.
    {"DhcpAddressPartsCarry",
     {{"WiFi_DHCP_First_IP1", "256"},
      {"WiFi_DHCP_First_IP2", "255"},
      {"WiFi_DHCP_First_IP3", "0"},
      {"WiFi_DHCP_First_IP4", "0"},
      {"WiFi_DHCP_SM1", "-1"},
      {"WiFi_DHCP_SM2", "0"},
      {"WiFi_DHCP_SM3", "0"},
      {"WiFi_DHCP_SM4", "0"}},
     0x4EC,
     bytes({0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
    // 255 + 1 clients wraps to 0; channel 256 is channel byte 0 and therefore automatic.
    {"MaxClientAndChannelWrapInTheirBytes",
     {{"WiFi_Max_Client", "255"}, {"WiFi_Channel", "256"}, {"WiFi_Lease_Time", "-1"}},
     0x4F4,
     bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1})},
    {"GsmSecondSimOffKeepsFiveLines",
     {{"GSM_GPRS_PIN", "0000"},
      {"GSM_GPRS_AUTHTYPE", "chap"},
      {"GSM_GPRS_ENABLE_SECOND_SIM", "01"},
      {"GSM_GPRS_PIN_2", "9"}},
     0x214,
     join({text_bytes("PIN=0000\r\nAPN=\r\nAUTHTYPE=2\r\nUSERNAME=\r\nPASSWORD=\r\n"), zeros(4)})},
    {"GsmSecondSimWithoutMainSimIsSim1",
     {{"GSM_GPRS_ENABLE_SECOND_SIM", "1"}, {"GSM_GPRS_AUTHTYPE_2", "None"}, {"GSM_GPRS_APN_2", "x"}},
     0x214,
     join({text_bytes(gsm_five_lines +
                      "PIN2=\r\nAPN2=x\r\nAUTHTYPE2=0\r\nUSERNAME2=\r\nPASSWORD2=\r\nSIM=1\r\n"),
           zeros(2)})},
};

class CrossCheckParams : public testing::TestWithParam<ParamCase> {};

TEST_P(CrossCheckParams, StoresTheRulesResult) {
    const ParamCase& c = GetParam();
    Result<Image> image = compile_ok({.pargen = pargen_doc(c.elements)});
    ASSERT_TRUE(image.ok());
    const std::vector<std::uint8_t>& bank = c.in_block ? image->bank2 : image->bank1;
    const std::size_t at = c.in_block ? Block + c.offset : c.offset;
    EXPECT_EQ(slice(bank, at, c.expected.size()), c.expected) << "at offset 0x" << std::hex << c.offset;
}

INSTANTIATE_TEST_SUITE_P(Table, CrossCheckParams, testing::ValuesIn(param_cases),
                         [](const testing::TestParamInfo<ParamCase>& i) { return i.param.name; });

// ---------------------------------------------------------------------------------------------
// The topic and access readers test the working mode's low byte.

const Attrs sub_row = {
    {"Topic", "s"}, {"QoS", "0"}, {"Dimension", "9"}, {"Position", "7"}, {"Template", "@X16.16@"}};
const Attrs pub_row = {{"Topic", "p"},     {"Retained", "N"}, {"QoS", "0"},     {"DataType", "Float"},
                       {"Dimension", "2"}, {"Position", "5"}, {"Mnemonic", "m"}};
const Attrs read_row = {{"IP_Address", "1.2.3.4"}, {"Slave_ID", "1"}, {"Type", "Coil Status"},
                        {"Address", "0"},          {"NPoint", "1"},   {"PollTime", "0"},
                        {"MaxError", "0"}};
const Attrs write_row = {
    {"IP_Address", "1.2.3.4"}, {"Slave_ID", "1"}, {"Type", "Coil Status"}, {"Address", "0"}, {"NPoint", "1"},
    {"Position", "0"},         {"Bit", "0"}};

TEST(CrossCheckMode, ReadersUseTheLowByteOfTheMode) {
    struct Case {
        const char* name;
        Attrs pargen;
        std::uint32_t subscriptions;
        std::vector<std::uint8_t> subscribe_entry_start; ///< position, length, type
        std::vector<std::uint8_t> publish_data;          ///< position, length, type
        std::uint32_t access_entries;
    };
    const Case cases[] = {
        // Mode 0 with the single-subscription bit: still synchronous.
        {"256", {{"Working_Mode", "0"}, {"MQTT_Enable_Single_Subscribe", "1"}}, 1, zeros(12), zeros(8), 1},
        // Mode 257 keeps its value (only 1 becomes 2) and its low byte 1 is not synchronous.
        {"257",
         {{"Working_Mode", "257"}},
         2,
         join({le32(2), le32(3), le32(0)}),
         join({le32(5), bytes({2, 0, 2, 0})}),
         2},
        // Mode 3 has no publish data fields but subscriptions read like the asynchronous mode.
        {"3", {{"Working_Mode", "3"}}, 2, join({le32(2), le32(3), le32(0)}), zeros(8), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<Image> image = compile_ok({.pargen = pargen_doc(c.pargen),
                                          .topics = topics_doc({pub_row}, {sub_row, sub_row}),
                                          .access = access_doc({read_row}, {write_row})});
        ASSERT_TRUE(image.ok());
        const BlockView b{image->bank2};
        EXPECT_EQ(b.u32_at(97), c.subscriptions);
        EXPECT_EQ(slice(image->bank2, Block + b.subscribe(0), 12), c.subscribe_entry_start);
        EXPECT_EQ(slice(image->bank2, Block + b.publish(0) + 33, 8), c.publish_data);
        EXPECT_EQ(u32(image->bank1, 0x048), c.access_entries);
    }
}

// An empty template attribute is a template of its own; only a missing one means "$VALUE$".
TEST(CrossCheckTopics, EmptyTemplateIsNotTheDefaultTemplate) {
    Result<Image> image = compile_ok(
        {.pargen = pargen_doc({{"Working_Mode", "1"}}),
         .topics = topics_doc(
             {{{"Topic", "p"}, {"Retained", "N"}, {"QoS", "0"}, {"Template", ""}, {"Mnemonic", ""}}},
             {{{"Topic", "s"}, {"QoS", "0"}, {"Template", ""}, {"Position", " 5"}}})});
    ASSERT_TRUE(image.ok());
    const BlockView b{image->bank2};
    // Subscribe: no marker, so "Position" (not an integer untrimmed: 0) and "Dimension" (4) stay.
    EXPECT_EQ(slice(image->bank2, Block + b.subscribe(0), 20),
              join({le32(0), le32(4), le32(0), le32(MQTT_Base + 220), le32(MQTT_Base + 220)}));
    // Publish: description, input and output template all point at the shared zero byte.
    EXPECT_EQ(b.u32_at(b.publish(0)), MQTT_Base + 220);
    EXPECT_EQ(b.u32_at(b.publish(0) + 21), MQTT_Base + 220);
    EXPECT_EQ(b.u32_at(b.publish(0) + 25), MQTT_Base + 220);
    EXPECT_EQ(b.size(), b.publish(0) + 49 + 2); // only the topic "p" follows the entry
}

// ---------------------------------------------------------------------------------------------
// Access entries whose values exceed their fields keep the low bits; the data byte count of
// registers is twice the low byte of the points, kept to a byte.

TEST(CrossCheckAccess, EntriesLaidOutByHand) {
    struct Case {
        const char* name;
        Rows read, write;
        std::size_t index;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"write holding registers with wrapped values",
         {},
         {{{"IP_Address", " 10 . 1.2.259"},
           {"Port", "-1"},
           {"Slave_ID", "257"},
           {"Type", "HOLDING register"},
           {"Address", "70000"},
           {"NPoint", "200"},
           {"PollTime", "250"},
           {"OnChange", "y"},
           {"OnCMD", "Y"},
           {"MaxError", "5"},
           {"Position", "65548"},
           {"Bit", "3"},
           {"Swap", "y"},
           {"SwapWord", "N"}}},
         0,
         join({bytes({12, 0, 3, 0}), le32(250), bytes({1, 16, 0x70, 0x11, 200, 0, 0xFF, 0xFF}),
               bytes({3, 2, 1, 10}), bytes({0, 0, 0, 0}), le32(5), bytes({0, 0, 144, 0x15})})},
        {"write coils with no points",
         {},
         {with(write_row, {{"NPoint", "0"}, {"Port", "x"}})},
         0,
         join({zeros(8), bytes({1, 15, 0, 0, 0, 0, 0xF6, 0x01}), bytes({4, 3, 2, 1}), zeros(10),
               bytes({0, 0})})},
        {"read input registers of 128 points",
         {with(read_row, {{"Type", "Input Register"}, {"NPoint", "128"}, {"Index_Topic", "70000"}})},
         {},
         0,
         join({zeros(8), bytes({1, 4, 0, 0, 128, 0, 0xF6, 0x01}), bytes({4, 3, 2, 1}),
               bytes({0x70, 0x11, 0, 0}), zeros(8)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<Image> image = compile_ok(
            {.pargen = pargen_doc({{"Working_Mode", "1"}}), .access = access_doc(c.read, c.write)});
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(slice(image->bank2, 32 * c.index, 32), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Certificates: any line end, CR LF after every line, byte-order marks dropped.

TEST(CrossCheckCertificate, LinesEncodingsAndLength) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"\n", "\r\n"},
        {"a\r\rb", "a\r\n\r\nb\r\n"},
        {"a\n\r", "a\r\n\r\n"},
        {"a\r\r\nb\n", "a\r\n\r\nb\r\n"},
        {"\xEF\xBB\xBF"
         "A\nB",
         "A\r\nB\r\n"},
        {std::string("\xFF\xFE"
                     "A\0\r\0\xE9\0",
                     8),
         "A\r\n\xC3\xA9\r\n"},
        {std::string("\xFE\xFF\0A\0\n\0B", 8), "A\r\nB\r\n"},
    };
    for (const auto& [file, expected] : cases) {
        ProjectDir project({.certificates = {{"c.pem", file}}});
        Result<std::string> text = Read_Certificate(project.dir(), "c.pem");
        ASSERT_TRUE(text.ok()) << text.error().message;
        EXPECT_EQ(*text, expected) << testing::PrintToString(file);
    }
    // The header holds the UTF-8 byte count of the client certificate: "A", CR LF, "é", CR LF.
    Result<Image> image = compile_ok({.pargen = pargen_doc({{"TLS_Client_Auth_Certificate", "c.pem"}}),
                                      .certificates = {{"c.pem", std::string("\xFF\xFE"
                                                                             "A\0\r\0\xE9\0",
                                                                             8)}}});
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(slice(image->bank2, Block + 141, 8), join({le32(MQTT_Base + 221), le32(7)}));
}

// ---------------------------------------------------------------------------------------------
// Template markers: the stepping from one marker to the next and the 101 slots.

TEST(CrossCheckTemplate, MarkerSteppingAndSlots) {
    std::string hundred_small;
    for (int i = 0; i < 100; ++i)
        hundred_small += "@A0.8@";
    const std::pair<std::string, std::optional<TemplateSpan>> cases[] = {
        {"@A8.8@@B16.8@", TemplateSpan{1, 3}},              // the next marker opens right after a close
        {"x@@A8.8@", std::nullopt},                         // "@@" is an empty marker; "A8.8" is then text
        {"@A8.8@ @B", TemplateSpan{1, 2}},                  // an unclosed last marker adds nothing
        {"@A8.8@ tail @B40.0@", TemplateSpan{1, 2}},        // length 0 counts for nothing
        {"@A16.-8@@A0.8@", TemplateSpan{0, 2}},             // nor does a negative length
        {hundred_small + "@A800.8@", TemplateSpan{0, 102}}, // the 101st marker still counts
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Scan_Template_Span(text), expected) << text.substr(0, 40);
    // A 102nd marker exceeds the slots: ignoring it or failing are both acceptable.
    const std::optional<TemplateSpan> over = Scan_Template_Span(hundred_small + "@A0.8@@A800.8@");
    EXPECT_TRUE(!over || *over == (TemplateSpan{0, 2}));
}

} // namespace
} // namespace kt::test

namespace kt::test {
namespace {

// ---------------------------------------------------------------------------------------------
// A document read as UTF-8 that holds bytes which are not UTF-8 (a file saved in an 8-bit code
// page without declaring it) is not well-formed: the compile refuses it instead of putting
// replacement bytes into the image. A declared 8-bit encoding is read as declared.

TEST(CrossCheckDocuments, BytesThatAreNotUtf8AreRefused) {
    struct Case {
        const char* name;
        Project project;
        const char* document;
    };
    const Case cases[] = {
        {"parameters", {.pargen = "<Par_Gen><WiFi_SSID>caf\xE9</WiFi_SSID></Par_Gen>"}, "ParGen.xml"},
        {"topics",
         {.topics = "<MQTT_Set_Topic><MQTT_Publish><row Topic=\"t\xFC\" Retained=\"N\" QoS=\"0\" "
                    "Mnemonic=\"m\"/></MQTT_Publish><MQTT_Subscribe/></MQTT_Set_Topic>"},
         "MQTT_Set_Topic.xml"},
        {"access",
         {.access = "<A><Modbus_Read/><Modbus_Write/><!-- \xC3 --></A>"},
         "ModbusTCPM_SetAccess.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<Image> image = compile(c.project);
        ASSERT_FALSE(image.ok());
        EXPECT_NE(image.error().message.find(c.document), std::string::npos) << image.error().message;
        EXPECT_NE(image.error().message.find("UTF-8"), std::string::npos) << image.error().message;
    }
    Result<Image> latin1 =
        compile_ok({.pargen = "<?xml version=\"1.0\" "
                              "encoding=\"ISO-8859-1\"?><Par_Gen><WiFi_SSID>caf\xE9</WiFi_SSID></Par_Gen>"});
    ASSERT_TRUE(latin1.ok());
    EXPECT_EQ(slice(latin1->bank1, 0x47C, 5), bytes({'c', 'a', 'f', 0xE9, 0}));
}

} // namespace
} // namespace kt::test

namespace kt::test {
namespace {

// ---------------------------------------------------------------------------------------------
// The template scan against a literal second reading of its steps (literal_template_scan.h) on
// many generated templates.

TEST(CrossCheckTemplate, AgreesWithALiteralReadingOnGeneratedTemplates) {
    const std::string pieces[] = {"@", "@", "@", ".", "1", "8",        "16",
                                  "0", "-", " ", "x", "I", "\xC3\xA9", "$"};
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        const std::uint32_t length = next() % 24;
        for (std::uint32_t k = 0; k < length; ++k)
            text += pieces[next() % std::size(pieces)];
        ASSERT_EQ(Scan_Template_Span(text), literal_scan(text)) << text;
    }
}

} // namespace
} // namespace kt::test
