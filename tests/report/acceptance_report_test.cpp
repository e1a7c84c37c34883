#include "report/acceptance_report.h"

#include "image/image_fixture.h"
#include "params/pargen_document.h"
#include "shell/text_table.h"
#include "test_support/loopback_broker.h"
#include "test_support/loopback_modbus_server.h"
#include "watch/stand_in_gateway.h"
#include "watch/watch_fixture.h"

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
    v["Modbus_TCP_Master_EN_GAT"].checked = false;
    v["Modbus_TCP_Master_GAT1"].text = "10";
    v["Modbus_TCP_Master_GAT2"].text = "1";
    v["Modbus_TCP_Master_GAT3"].text = "2";
    v["Modbus_TCP_Master_GAT4"].text = "254";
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
                          Case{"4. Modbus TCP Master", "Gateway", "off (10.1.2.254 not used)"},
                          Case{"5. MQTT", "Password", "set"}, Case{"10. GSM / GPRS / LTE", "PIN", "empty"}}) {
        const ReportParameter* p = find(categories, c.category, c.caption);
        ASSERT_NE(p, nullptr) << c.category << " / " << c.caption;
        EXPECT_EQ(p->value, c.value) << c.category << " / " << c.caption;
    }
    EXPECT_EQ(find(categories, "4. Modbus TCP Master", "IP Address")->element, "Modbus_TCP_Master_IP1-4");
    // The check box before a gateway's address says whether it is used: one parameter, never
    // "Gateway off" above "Gateway 10.1.2.254" as if there were two gateways.
    for (const ReportCategory& c : categories) {
        if (c.caption != "4. Modbus TCP Master")
            continue;
        EXPECT_EQ(std::count_if(c.parameters.begin(), c.parameters.end(),
                                [](const ReportParameter& p) { return p.caption == "Gateway"; }),
                  1);
    }
    EXPECT_EQ(find(categories, "4. Modbus TCP Master", "Gateway")->element, "Modbus_TCP_Master_GAT1-4");
    v["Modbus_TCP_Master_EN_GAT"].checked = true;
    EXPECT_EQ(find(report_categories(v, texts), "4. Modbus TCP Master", "Gateway")->value, "10.1.2.254");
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

const ReportVerdict* verdict_of(const AcceptanceReport& r, const std::string& item) {
    const auto v = std::find_if(r.verdicts.begin(), r.verdicts.end(),
                                [&](const ReportVerdict& x) { return x.item == item; });
    return v == r.verdicts.end() ? nullptr : &*v;
}

// The broker is contacted only when a watch is asked for; the watch's line in the closing table
// passes by the watch's own rule (no topic the gateway sends late, silent or not subscribed), and
// the page and the JSON show each row's summary.
TEST(AcceptanceReport, WatchOnlyOnRequestAndPassedByTheWatchsRule) {
    if (!mosquitto_installed())
        GTEST_SKIP() << "the mosquitto broker is not installed; scripts/setup.sh installs it";
    LoopbackBroker broker({{{"allow_anonymous true"}}}, {}, "gateway", "x");
    ASSERT_TRUE(broker.ready()) << broker.log();
    StandInGateway gateway(broker.port(0), {{"plant/live", "21.5", 100, -1}});
    ASSERT_TRUE(gateway.connected());
    struct Case {
        const char* name;
        std::vector<Attrs> rows;
        bool passed;
        std::string detail_start;
    };
    const std::vector<Case> cases = {
        {"every topic live", {publish_row("plant/live", "Y", "100")}, true, "watched 1."},
        // A topic sent only on a change has no interval: none came, which is no fault.
        {"a topic sent on a change, no change seen",
         {publish_row("plant/live", "Y", "100"), publish_row("plant/change", "N", "", "Y")},
         true,
         "watched 1."},
        {"one topic silent",
         {publish_row("plant/live", "Y", "100"), publish_row("plant/silent", "Y", "100")},
         false,
         "watched 1."},
    };
    for (const Case& c : cases) {
        ProjectDir project({.pargen = watch_pargen(1, broker.port(0)), .topics = topics_doc(c.rows, {})});
        const std::size_t mark = broker.log_mark();
        const Result<AcceptanceReport> without = gather_report(project.dir(), TextTable());
        ASSERT_TRUE(without.ok());
        EXPECT_FALSE(without->watch);
        EXPECT_EQ(verdict_of(*without, "Watch of the publish topics"), nullptr);
        EXPECT_EQ(broker.log_since(mark).find("gw-watch"), std::string::npos) << c.name;
        EXPECT_TRUE(report_json(*without)["watch"].is_null());

        const Result<AcceptanceReport> with = gather_report(project.dir(), TextTable(), {.watch_seconds = 1});
        ASSERT_TRUE(with.ok());
        ASSERT_TRUE(with->watch) << c.name;
        const ReportVerdict* v = verdict_of(*with, "Watch of the publish topics");
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->passed, c.passed) << c.name << ": " << v->detail;
        EXPECT_EQ(with->watch->rows.size(), c.rows.size());
        EXPECT_EQ(with->watch->rows[0].state, WatchState::Live) << c.name;
        const std::string html = report_html(*with);
        EXPECT_NE(html.find("<h2>Watch of the publish topics</h2>"), std::string::npos);
        EXPECT_NE(html.find("<td>plant/live</td><td class=\"passed\">live</td>"), std::string::npos) << html;
        const Json json = report_json(*with);
        EXPECT_EQ(json["watch"]["seconds"], 1);
        EXPECT_EQ(json["watch"]["rows"].size(), c.rows.size());
        EXPECT_EQ(json["watch"]["rows"][0]["last_payload"], "21.5");
        EXPECT_TRUE(v->detail.starts_with(c.detail_start)) << v->detail;
        if (c.passed) {
            EXPECT_TRUE(v->detail.ends_with("; none late or silent")) << v->detail;
            EXPECT_TRUE(json["watch"]["findings"].empty());
            if (c.rows.size() == 2) {
                EXPECT_NE(v->detail.find("1 of 2 topics live (1 no change seen)"), std::string::npos)
                    << v->detail;
                EXPECT_NE(html.find("<td>plant/change</td><td>no change seen</td>"), std::string::npos)
                    << html;
            }
        } else {
            EXPECT_NE(v->detail.find("1 of 2 topics live (1 silent)"), std::string::npos) << v->detail;
            EXPECT_TRUE(v->detail.starts_with(c.detail_start)) << v->detail;
            EXPECT_EQ(with->watch->rows[1].state, WatchState::Silent);
            ASSERT_EQ(json["watch"]["findings"].size(), 1u);
            EXPECT_EQ(json["watch"]["findings"][0]["row"], 2);
            EXPECT_NE(html.find("<td>plant/silent</td><td class=\"failed\">silent</td>"), std::string::npos);
        }
    }
}

// A watch that already ran (the watch window's) is shown as it is, and a project whose topics
// cannot be watched fails the line with the reason.
TEST(AcceptanceReport, WatchGivenOrImpossible) {
    ProjectDir project(
        {.pargen = watch_pargen(1, 1), .topics = topics_doc({publish_row("plant/a", "Y", "100")}, {})});
    WatchSummary given;
    given.watched = std::chrono::milliseconds{12400};
    given.protocol = 5;
    given.counted = given.live = 1;
    WatchRowStatus row;
    row.row = 1;
    row.topic = "plant/a";
    row.state = WatchState::Live;
    row.messages = 3;
    given.rows.push_back(row);
    const Result<AcceptanceReport> r = gather_report(project.dir(), TextTable(), {.watch_summary = given});
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r->watch);
    EXPECT_EQ(r->watch_seconds, 12);
    const ReportVerdict* v = verdict_of(*r, "Watch of the publish topics");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->passed);
    EXPECT_EQ(v->detail, "watched 12.4 s: 1 of 1 topic live; none late or silent");

    ProjectDir no_topics({.pargen = watch_pargen(1, 1), .topics = topics_doc({}, {})});
    const Result<AcceptanceReport> none = gather_report(no_topics.dir(), TextTable(), {.watch_seconds = 1});
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->watch);
    v = verdict_of(*none, "Watch of the publish topics");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->passed);
    EXPECT_EQ(v->detail, "the project has no publish topic to watch");
    EXPECT_EQ(report_json(*none)["watch"]["error"], "the project has no publish topic to watch");
}

// The last hand-off shows every file it was to pass: "-" for a file that was not part of it, and
// "missing" where the record says the file could not be read (a hand-off made by an earlier
// version, which started the updater without its firmware).
TEST(AcceptanceReport, TheUpdateRecordNamesAMissingFirmware) {
    ProjectDir project({.pargen = watch_pargen(1, 1), .topics = topics_doc({}, {})});
    UpdateRecord without_firmware{"2024-05-03T14:22:05+02:00",
                                  "10.0.0.7",
                                  "Firmware + Configuration",
                                  true,
                                  {Missing_File_Hash, sha256_hex("one"), sha256_hex("two")},
                                  true};
    UpdateRecord configuration = without_firmware;
    configuration.option = "Configuration";
    configuration.sha256[0].clear();
    const struct {
        const char* name;
        UpdateRecord record;
        ReportOptions options;
        std::string firmware_row;
    } cases[] = {
        {"the last hand-off",
         without_firmware,
         {},
         "<tr><td>firmware</td><td class=\"failed\">missing</td></tr>"},
        {"the device's last hand-off",
         without_firmware,
         {.device = "10.0.0.7"},
         "<tr><td>firmware</td><td class=\"failed\">missing</td></tr>"},
        {"the configuration alone", configuration, {}, "<tr><td>firmware</td><td>-</td></tr>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(project.dir() / Update_Log_File);
        ASSERT_TRUE(append_update_record(project.dir(), c.record).ok());
        const Result<AcceptanceReport> r = gather_report(project.dir(), TextTable(), c.options);
        ASSERT_TRUE(r.ok());
        const std::string html = report_html(*r);
        EXPECT_NE(html.find(c.firmware_row), std::string::npos) << html;
        EXPECT_NE(html.find("<tr><td>bank1.bin</td><td>" + sha256_hex("one") + "</td></tr>"),
                  std::string::npos);
        EXPECT_EQ(report_json(*r)["last_record"]["sha256"]["firmware"],
                  c.record.sha256[0].empty() ? Json(nullptr) : Json(c.record.sha256[0]));
    }
}

} // namespace
} // namespace kt::test
