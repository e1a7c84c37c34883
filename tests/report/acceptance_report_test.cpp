#include "report/acceptance_report.h"

#include "image/image_fixture.h"
#include "params/pargen_document.h"
#include "shell/text_table.h"
#include "test_support/loopback_modbus_server.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kt::test {
namespace {

const ReportParameter* find(const std::vector<ReportCategory>& categories, const std::string& category,
                            const std::string& caption) {
    for (const ReportCategory& c : categories)
        if (c.caption == category)
            for (const ReportParameter& p : c.parameters)
                if (p.caption == caption)
                    return &p;
    return nullptr;
}

// The parameters stand as the window shows them: list choices by their text, an address whole,
// a secret only as set or empty, and only what the window's layout shows.
TEST(AcceptanceReport, ParametersAsTheWindowShowsThem) {
    const TextTable texts;
    ParGenValues v = new_document_values();
    v["Working_Mode"].position = 1;
    v["Modbus_TCP_Master_IP1"].text = "10";
    v["Modbus_TCP_Master_IP2"].text = "1";
    v["Modbus_TCP_Master_IP3"].text = "2";
    v["Modbus_TCP_Master_IP4"].text = "3";
    v["MQTT_Password"].text = "Zq7-secret";
    v["TLS_Enable"].checked = false;
    const std::vector<ReportCategory> categories = report_categories(v, texts);
    ASSERT_GE(categories.size(), 8u);
    EXPECT_EQ(categories[0].caption.substr(0, 3), "1. ");
    struct Case {
        const char* category;
        const char* caption;
        const char* value;
    };
    for (const Case& c : {Case{"3. Working Mode", "Working Mode", "Asynchronous"},
                          Case{"4. Modbus TCP Master", "IP Address", "10.1.2.3"},
                          Case{"5. MQTT", "Password", "set"}, Case{"10. GSM / GPRS / LTE", "PIN", "empty"}}) {
        const ReportParameter* p = find(categories, c.category, c.caption);
        ASSERT_NE(p, nullptr) << c.category << " / " << c.caption;
        EXPECT_EQ(p->value, c.value) << c.category << " / " << c.caption;
    }
    EXPECT_EQ(find(categories, "4. Modbus TCP Master", "IP Address")->element, "Modbus_TCP_Master_IP1-4");
    // TLS off: the window hides the TLS files, and so does the report.
    const auto tls = std::find_if(categories.begin(), categories.end(),
                                  [](const ReportCategory& c) { return c.caption.starts_with("7. "); });
    ASSERT_NE(tls, categories.end());
    EXPECT_EQ(tls->parameters.size(), 1u);
}

// With --modbus every enabled read rule is read once from its device on loopback, and the
// closing table says how many were read; without it no device is contacted.
TEST(AcceptanceReport, ModbusReadsOnlyOnRequest) {
    LoopbackModbusServer server;
    const Attrs rule = {{"Enable", "Y"},
                        {"IP_Address", "127.0.0.1"},
                        {"Port", std::to_string(server.port())},
                        {"Slave_ID", "1"},
                        {"Type", "Holding Register"},
                        {"Address", "0"},
                        {"NPoint", "2"},
                        {"PollTime", "1000"},
                        {"MaxError", "0"},
                        {"Position", "0"},
                        {"Bit", "0"},
                        {"Index_Topic", "-1"},
                        {"Mnemonic", "r"}};
    ParGenValues v = new_document_values();
    v["Working_Mode"].position = 1;
    v["Modbus_TCP_Master_TimeOut"].text = "300";
    ProjectDir project(
        {.pargen = document_text(v), .topics = topics_doc({}, {}), .access = access_doc({rule}, {})});
    const Result<AcceptanceReport> without = gather_report(project.dir(), TextTable());
    ASSERT_TRUE(without.ok());
    EXPECT_TRUE(without->reads.empty());
    EXPECT_EQ(server.reads(), 0);

    const Result<AcceptanceReport> with = gather_report(project.dir(), TextTable(), {.modbus = true});
    ASSERT_TRUE(with.ok());
    ASSERT_EQ(with->reads.size(), 1u);
    EXPECT_TRUE(with->reads[0].ok) << with->reads[0].text;
    EXPECT_EQ(server.reads(), 1);
    EXPECT_NE(with->reads[0].text.find("258 (0x0102), 772 (0x0304)"), std::string::npos)
        << with->reads[0].text;
    const auto verdict = std::find_if(with->verdicts.begin(), with->verdicts.end(),
                                      [](const ReportVerdict& x) { return x.item == "Modbus test reads"; });
    ASSERT_NE(verdict, with->verdicts.end());
    EXPECT_TRUE(verdict->passed);
    EXPECT_EQ(verdict->detail, "1 of 1 rules read");
    // The bank files were never compiled into bin/: the report says so and does not pass.
    EXPECT_FALSE(with->banks_match_compile);
    EXPECT_FALSE(with->passed());
    EXPECT_NE(report_html(*with).find("258 (0x0102)"), std::string::npos);
}

} // namespace
} // namespace kt::test
