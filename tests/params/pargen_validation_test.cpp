/*
 * Tests the checks run before saving: check_number, the order and targets of Controllo_Dati and
 * validation_failures, the keep-alive message, and the GSM settings text with its length limit.
 * Each check is given the layout computed from the same values, as in validate, so station or
 * access-point mode decides which address boxes are checked. Controllo_Dati returns only the first
 * failure and validation_failures lists all of them; the ordering test asserts that the first of
 * the list is the one Controllo_Dati reports. A failure names a check number, a text-table index
 * and the control to point the user at.
 */
#include "params/pargen_validation.h"

#include "common/text.h"
#include "shell/text_table.h"

#include <functional>
#include <gtest/gtest.h>

namespace kt {
namespace {

// A new document with the one value it lacks for saving.
ParGenValues valid_values() {
    // A new document has an empty NTP poll time, which fails check 20, so "0" makes it a baseline
    // that passes.
    ParGenValues v = new_document_values();
    v["E_NTP_Poll_Time"].text = "0";
    return v;
}

std::optional<ValidationFailure> validate(const ParGenValues& v) {
    return Controllo_Dati(v, Move_GroupBoxs(v));
}

TEST(ParGenValidation, NumberRule) {
    struct Case {
        const char* text;
        int expected;
    };
    // Strict decimal with an optional sign, giving its value, or -1 for empty, fractional,
    // blank-led, hexadecimal or out-of-int text. Input "-1" also gives -1.
    for (const Case& c :
         {Case{"0", 0}, Case{"255", 255}, Case{"007", 7}, Case{"+5", 5}, Case{"-7", -7}, Case{"", -1},
          Case{"1.5", -1}, Case{" 1", -1}, Case{"0x10", -1}, Case{"99999999999", -1}})
        EXPECT_EQ(check_number(c.text), c.expected) << "'" << c.text << "'";
}

TEST(ParGenValidation, ChecksInOrder) {
    using Edit = std::function<void(ParGenValues&)>;
    struct Case {
        const char* what;
        Edit edit;
        int check; // 0: passes
        int text;
        const char* control;
    };
    // The pairs are copied into a vector because an initializer_list's storage ends with the call,
    // while the returned edit runs later.
    const auto set = [](std::initializer_list<std::pair<const char*, const char*>> texts, Edit more = {}) {
        return [texts = std::vector(texts), more](ParGenValues& v) {
            for (const auto& [name, text] : texts)
                v[name].text = text;
            if (more)
                more(v);
        };
    };
    // Each helper returns an edit to combine in a case: one ticks a named check box, the other
    // switches Wi-Fi to station mode.
    const auto check = [](const char* name) { return [name](ParGenValues& v) { v[name].checked = true; }; };
    const auto station = [](ParGenValues& v) { v["CB_WiFi2_Type"].position = 1; };
    // Texts follow the box: E_Ethernet_IP1 to IP4 give 576 to 579 whether the value is out of
    // range (check 4) or not a number (check 5). Within a row the first failing box wins, and
    // across checks the lower check wins, so IP4 beats the poll time. Keep-alive failures carry
    // text 0 because their message is their own.
    const Case cases[] = {
        {"valid", set({}), 0, 0, ""},
        {"new document: empty poll time", [](ParGenValues& v) { v["E_NTP_Poll_Time"].text = ""; }, 20, 618,
         "E_NTP_Poll_Time"},
        {"poll time upper bound", set({{"E_NTP_Poll_Time", "10000000"}}), 0, 0, ""},
        {"poll time above", set({{"E_NTP_Poll_Time", "10000001"}}), 20, 618, "E_NTP_Poll_Time"},
        {"DNS off ignores its boxes", set({{"E_EthConn_Pri_DNS_IP2", "x"}}), 0, 0, ""},
        {"primary DNS", set({{"E_EthConn_Pri_DNS_IP2", "x"}}, check("CB_EthConn_Enable_DNS")), 1, 5180,
         "E_EthConn_Pri_DNS_IP2"},
        {"secondary DNS", set({{"E_EthConn_Sec_DNS_IP4", "256"}}, check("CB_EthConn_Enable_DNS")), 2, 5186,
         "E_EthConn_Sec_DNS_IP4"},
        {"hidden reprogram value is not checked", set({{"E_MQTT_Reproram_Value", "999"}}), 0, 0, ""},
        {"Ethernet octet 256", set({{"E_Ethernet_IP3", "256"}}), 4, 578, "E_Ethernet_IP3"},
        {"Ethernet octet -1", set({{"E_Ethernet_IP1", "-1"}}), 4, 576, "E_Ethernet_IP1"},
        {"Ethernet octet 1.5", set({{"E_Ethernet_SM2", "1.5"}}), 5, 581, "E_Ethernet_SM2"},
        {"Ethernet octet empty", set({{"E_Ethernet_SM4", ""}}), 5, 583, "E_Ethernet_SM4"},
        {"first failing box of a row", set({{"E_Ethernet_IP4", "x"}, {"E_Ethernet_IP2", "x"}}), 4, 577,
         "E_Ethernet_IP2"},
        {"first failing check", set({{"E_Ethernet_IP4", "x"}, {"E_NTP_Poll_Time", ""}}), 4, 579,
         "E_Ethernet_IP4"},
        {"leading zeros and bounds pass",
         set({{"E_Ethernet_IP1", "007"}, {"E_Ethernet_IP2", "0"}, {"E_Ethernet_IP3", "255"}}), 0, 0, ""},
        {"Ethernet gateway unchecked", set({{"E_Ethernet_GAT1", "x"}}), 0, 0, ""},
        {"Ethernet gateway", set({{"E_Ethernet_GAT1", "x"}}, check("CB_Ethernet_En_GAT")), 6, 584,
         "E_Ethernet_GAT1"},
        {"access point address, even on a disabled panel",
         set({{"E_WiFi2_IP1_IP1", "300"}},
             [](ParGenValues& v) { v["CB_Select_Device_Device"].position = 0; }),
         8, 5187, "E_WiFi2_IP1_IP1"},
        {"access point mask", set({{"E_WiFi2_IP1_SM3", ""}}), 9, 5193, "E_WiFi2_IP1_SM3"},
        {"access point gateway unchecked", set({{"E_WiFi2_IP1_GAT1", ""}}), 0, 0, ""},
        {"access point gateway", set({{"E_WiFi2_IP1_GAT2", ""}}, check("CB_WiFi2_IP1_En_GAT")), 10, 5196,
         "E_WiFi2_IP1_GAT2"},
        {"access point ignores the second set", set({{"E_WiFi2_IP2_IP1", "x"}}), 0, 0, ""},
        {"DHCP range off", set({{"E_WiFi2_DHCP_First_IP1", "x"}, {"E_WiFi2_Lease_Time", "0"}}), 0, 0, ""},
        {"DHCP first address", set({{"E_WiFi2_DHCP_First_IP4", "x"}}, check("CB_WiFi2_En_DHCP")), 11, 5202,
         "E_WiFi2_DHCP_First_IP4"},
        {"DHCP mask", set({{"E_WiFi2_DHCP_SM1", "x"}}, check("CB_WiFi2_En_DHCP")), 12, 5203,
         "E_WiFi2_DHCP_SM1"},
        {"lease time 0", set({{"E_WiFi2_Lease_Time", "0"}}, check("CB_WiFi2_En_DHCP")), 13, 5207,
         "E_WiFi2_Lease_Time"},
        {"lease time upper bound", set({{"E_WiFi2_Lease_Time", "99999999"}}, check("CB_WiFi2_En_DHCP")), 0, 0,
         ""},
        {"station ignores the access point's DHCP range",
         set({{"E_WiFi2_Lease_Time", "0"}},
             [&](ParGenValues& v) {
                 check("CB_WiFi2_En_DHCP")(v);
                 station(v);
             }),
         0, 0, ""},
        {"station first set", set({{"E_WiFi2_IP1_IP2", "x"}}, station), 14, 5209, "E_WiFi2_IP1_IP2"},
        {"station first mask", set({{"E_WiFi2_IP1_SM4", "x"}}, station), 15, 5215, "E_WiFi2_IP1_SM4"},
        {"station first gateway unchecked", set({{"E_WiFi2_IP1_GAT4", "x"}}, station), 0, 0, ""},
        {"station first gateway",
         set({{"E_WiFi2_IP1_GAT4", "x"}},
             [&](ParGenValues& v) {
                 station(v);
                 check("CB_WiFi2_IP1_En_GAT")(v);
             }),
         16, 5219, "E_WiFi2_IP1_GAT4"},
        {"station second set", set({{"E_WiFi2_IP2_IP1", "x"}}, station), 17, 5220, "E_WiFi2_IP2_IP1"},
        {"station second mask", set({{"E_WiFi2_IP2_SM2", "x"}}, station), 18, 5225, "E_WiFi2_IP2_SM2"},
        {"station second gateway",
         set({{"E_WiFi2_IP2_GAT3", "x"}},
             [&](ParGenValues& v) {
                 station(v);
                 check("CB_WiFi2_IP2_En_GAT")(v);
             }),
         19, 5230, "E_WiFi2_IP2_GAT3"},
        {"station with DHCP for Wi-Fi skips both sets",
         set({{"E_WiFi2_IP1_IP1", "x"}, {"E_WiFi2_IP2_SM1", "x"}},
             [&](ParGenValues& v) {
                 station(v);
                 check("CB_EthConn_En_DHCP_WiFi")(v);
             }),
         0, 0, ""},
        {"Modbus address even with DHCP for cable",
         set({{"E_ModbusTCPMaster_IP1", "x"}}, check("CB_EthConn_En_DHCP_Cable")), 21, 665,
         "E_ModbusTCPMaster_IP1"},
        {"Modbus mask", set({{"E_ModbusTCPMaster_SM4", "x"}}), 22, 672, "E_ModbusTCPMaster_SM4"},
        {"Modbus gateway unchecked", set({{"E_ModbusTCPMaster_GAT1", "x"}}), 0, 0, ""},
        {"Modbus gateway", set({{"E_ModbusTCPMaster_GAT1", "x"}}, check("CB_ModbusTCPMaster_En_GAT")), 23,
         673, "E_ModbusTCPMaster_GAT1"},
        {"time-out", set({{"E_ModbusTCPMaster_TimeOut", "100001"}}), 24, 677, "E_ModbusTCPMaster_TimeOut"},
        {"time-out bound", set({{"E_ModbusTCPMaster_TimeOut", "100000"}}), 0, 0, ""},
        {"cyclic delay", set({{"E_ModbusTCPMaster_CyclicDelay", "-5"}}), 25, 678,
         "E_ModbusTCPMaster_CyclicDelay"},
        {"GSM too long", [](ParGenValues& v) { v["E_GSM_GPRS_APN"].text = std::string(467, 'a'); }, 26, 4155,
         "E_GSM_GPRS_APN"},
        // MQTT carries the keep-alive in 16 bits; the compile would keep the low bits of a larger one.
        {"keep-alive above 16 bits", set({{"E_MQTT_Keep_Alive", "70000"}}), 27, 0, "E_MQTT_Keep_Alive"},
        {"keep-alive just above", set({{"E_MQTT_Keep_Alive", "65536"}}), 27, 0, "E_MQTT_Keep_Alive"},
        {"keep-alive beyond any integer", set({{"E_MQTT_Keep_Alive", "99999999999"}}), 27, 0,
         "E_MQTT_Keep_Alive"},
        {"negative keep-alive", set({{"E_MQTT_Keep_Alive", "-1"}}), 27, 0, "E_MQTT_Keep_Alive"},
        {"keep-alive bound", set({{"E_MQTT_Keep_Alive", "65535"}}), 0, 0, ""},
        {"no keep-alive", set({{"E_MQTT_Keep_Alive", "0"}}), 0, 0, ""},
        {"empty keep-alive (none, as before)", set({{"E_MQTT_Keep_Alive", ""}}), 0, 0, ""},
        {"GSM comes first",
         set({{"E_MQTT_Keep_Alive", "70000"}},
             [](ParGenValues& v) { v["E_GSM_GPRS_APN"].text = std::string(467, 'a'); }),
         26, 4155, "E_GSM_GPRS_APN"},
    };
    for (const Case& c : cases) {
        ParGenValues v = valid_values();
        c.edit(v);
        const std::optional<ValidationFailure> f = validate(v);
        // The window's first failure is the first of the full list.
        const std::vector<ValidationFailure> all = validation_failures(v, Move_GroupBoxs(v));
        EXPECT_EQ(all.empty(), !f.has_value()) << c.what;
        if (f && !all.empty()) {
            EXPECT_EQ(all.front().control, f->control) << c.what;
            EXPECT_EQ(all.front().text_index, f->text_index) << c.what;
        }
        if (c.check == 0) {
            // The message uses f, but gtest builds it only when the expectation fails, that is
            // when f holds a failure.
            EXPECT_FALSE(f.has_value()) << c.what << ": check " << f->check << " " << f->control;
            continue;
        }
        ASSERT_TRUE(f.has_value()) << c.what;
        EXPECT_EQ(f->check, c.check) << c.what;
        EXPECT_EQ(f->text_index, c.text) << c.what;
        EXPECT_EQ(f->control, c.control) << c.what;
    }
}

// The keep-alive check has no text of the text table; its message is its own.
TEST(ParGenValidation, KeepAliveMessage) {
    ParGenValues v = valid_values();
    v["E_MQTT_Keep_Alive"].text = "70000";
    const std::optional<ValidationFailure> f = validate(v);
    ASSERT_TRUE(f.has_value());
    // A default TextTable is enough: the keep-alive text is fixed, while the poll-time failure
    // gives the table's own text 618.
    EXPECT_EQ(validation_message(TextTable{}, *f),
              "Error MQTT!! Keep Alive must be between 0 and 65535 seconds");
    v["E_NTP_Poll_Time"].text = "";
    EXPECT_EQ(validation_message(TextTable{}, *validate(v)), TextTable{}.text(618));
}

// Every failing check, each failing box on its own, in the order of the checks.
TEST(ParGenValidation, EveryFailure) {
    ParGenValues v = valid_values();
    v["E_Ethernet_IP2"].text = "256";
    v["E_Ethernet_IP4"].text = "x";
    v["E_NTP_Poll_Time"].text = "-1";
    v["CB_ModbusTCPMaster_En_GAT"].checked = true;
    v["E_ModbusTCPMaster_GAT1"].text = "";
    v["E_GSM_GPRS_APN"].text = std::string(467, 'a');
    // The list keeps each failing box separately (IP2 out of range, IP4 not a number) in check
    // order, and it includes the Modbus gateway only because its check box is ticked.
    std::vector<std::pair<int, std::string>> found;
    for (const ValidationFailure& f : validation_failures(v, Move_GroupBoxs(v)))
        found.emplace_back(f.text_index, f.control);
    const std::vector<std::pair<int, std::string>> want = {{577, "E_Ethernet_IP2"},
                                                           {579, "E_Ethernet_IP4"},
                                                           {618, "E_NTP_Poll_Time"},
                                                           {673, "E_ModbusTCPMaster_GAT1"},
                                                           {4155, "E_GSM_GPRS_APN"}};
    EXPECT_EQ(found, want);
}

TEST(ParGenValidation, GsmSettingsText) {
    ParGenValues v = valid_values();
    v["E_GSM_GPRS_PIN"].text = "1234";
    v["E_GSM_GPRS_APN"].text = "web";
    v["CB_GSM_GPRS_AuthType"].position = 3;
    v["E_GSM_GPRS_PIN2"].text = "ignored while the second SIM is off";
    // One "KEY=value" line per field, each ended by CRLF; the second SIM's five lines follow only
    // while its box is ticked.
    EXPECT_EQ(gsm_settings_text(v), "PIN=1234\r\nAPN=web\r\nAUTHTYPE=3\r\nUSERNAME=\r\nPASSWORD=\r\n");
    v["CB_GSM_GPRS_En_Second_SIM"].checked = true;
    v["E_GSM_GPRS_PIN2"].text = "9";
    v["CB_GSM_GPRS_AuthType2"].position = 1;
    v["E_GSM_GPRS_UserName2"].text = "u";
    EXPECT_EQ(gsm_settings_text(v), "PIN=1234\r\nAPN=web\r\nAUTHTYPE=3\r\nUSERNAME=\r\nPASSWORD=\r\n"
                                    "PIN2=9\r\nAPN2=\r\nAUTHTYPE2=1\r\nUSERNAME2=u\r\nPASSWORD2=\r\n");
}

TEST(ParGenValidation, GsmLengthLimitCountsCharacters) {
    // The five empty first-SIM lines take 46 characters, so the APN may hold 466.
    const std::size_t base = gsm_settings_text(valid_values()).size();
    ASSERT_EQ(base, 46u);
    struct Case {
        std::size_t apn_chars;
        bool second_sim;
        bool passes;
    };
    for (const Case& c : {Case{466, false, true}, Case{467, false, false}, Case{466, true, false}}) {
        ParGenValues v = valid_values();
        // Two-byte characters: the limit counts characters, not bytes.
        std::string apn;
        // Each "é" is two bytes, so 466 characters are 932 bytes, and the case passes only if
        // characters are counted.
        for (std::size_t i = 0; i < c.apn_chars; ++i)
            apn += "\xC3\xA9";
        v["E_GSM_GPRS_APN"].text = apn;
        v["CB_GSM_GPRS_En_Second_SIM"].checked = c.second_sim;
        EXPECT_EQ(!validate(v).has_value(), c.passes) << c.apn_chars << " " << c.second_sim;
    }
    // Second SIM off: whatever its fields hold does not count.
    ParGenValues v = valid_values();
    // With the second SIM off, even a 600-character APN2 is left out of the count and passes.
    v["E_GSM_GPRS_APN2"].text = std::string(600, 'a');
    EXPECT_FALSE(validate(v).has_value());
}

} // namespace
} // namespace kt
