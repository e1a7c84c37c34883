#include "common/files.h"
#include "test_support/loopback_modbus_server.h"
#include "test_support/loopback_rabbitmq.h"
#include "test_support/tool_run.h"
#include "watch/stand_in_gateway.h"
#include "watch/watch_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// The MQTT commands against a second broker implementation, RabbitMQ's MQTT plugin: it speaks
// MQTT 3.1.1 only (an MQTT 5 CONNECT is closed without an answer) and grants QoS 1 where QoS 2 is
// asked for. One node serves every step, since it takes seconds to start.
namespace kt::test {
namespace {

struct Step {
    const char* name;
    std::vector<std::string> args; ///< after the command word and the project folder
    int code;
    std::vector<std::string> holds; ///< texts the output holds
};

std::string output(const ToolRun& r) {
    return r.out + r.err;
}

TEST(SecondBroker, EveryMqttCommandAgainstRabbitMq) {
    if (!rabbitmq_installed())
        GTEST_SKIP() << "RabbitMQ is not installed (" << RabbitMq_Server << "); scripts/setup.sh installs it";
    LoopbackRabbitMq broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    LoopbackModbusServer device;
    ProjectDir project({.pargen = watch_pargen(1, broker.port()),
                        .topics = topics_doc({publish_row("plant/live", "Y", "100"),
                                              publish_row("plant/change", "N", "", "Y")},
                                             {subscribe_row("plant/cmd", "0", "2", "$VALUE$", "1"),
                                              subscribe_row("plant/cmd2", "2", "2", "$VALUE$", "2")})});
    const std::string folder = project.dir().string();
    // The gateway: its timer topic every 100 ms, and what is sent to it on its command topics.
    StandInGateway gateway(broker.port(), {{"plant/live", "21", 100, -1}},
                           {{"plant/cmd", device.port(), 3}, {"plant/cmd2", device.port(), 4}});
    ASSERT_TRUE(gateway.connected());
    const std::string v311 = "(MQTT 3.1.1: the broker closed the connection when asked for MQTT 5)";

    const std::vector<Step> steps = {
        {"the connection test speaks 3.1.1 at once", {"try", "mqtt", folder}, Exit_Ok, {"connected in "}},
        {"the watch falls back to 3.1.1 and says so once; QoS 1 for 2 is said, not failed",
         {"watch", folder, "--seconds", "2"},
         Exit_Ok,
         {v311, "note: the broker granted QoS 1 where the watch asked for QoS 2",
          "1 of 2 topics live (1 no change seen)"}},
        {"a test value",
         {"send", folder, "--row", "1", "42", "--yes"},
         Exit_Ok,
         {v311, "published with QoS 1"}},
        {"a test value with QoS 2",
         {"send", folder, "--row", "2", "43", "--yes"},
         Exit_Ok,
         {v311, "published"}},
    };
    for (const Step& s : steps) {
        const ToolRun r = run_kt40551(s.args);
        EXPECT_EQ(r.code, s.code) << s.name << ":\n" << output(r);
        for (const std::string& text : s.holds)
            EXPECT_NE(output(r).find(text), std::string::npos) << s.name << ": no \"" << text << "\" in\n"
                                                               << output(r);
        EXPECT_EQ(output(r).find("does it expect TLS"), std::string::npos) << s.name << ":\n" << output(r);
    }
    for (int i = 0; i < 50 && gateway.commands().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
    EXPECT_EQ(gateway.commands(), (std::vector<std::string>{"42", "43"}));

    // --listen hears what is sent on the subscribe topics.
    {
        StandInGateway sender(broker.port(), {{"plant/cmd", "7", 200, -1}});
        const ToolRun r = run_kt40551({"try", "mqtt", folder, "--listen", "2"});
        EXPECT_EQ(r.code, Exit_Ok) << output(r);
        EXPECT_NE(r.out.find("plant/cmd: 7"), std::string::npos) << output(r);
    }

    // The acceptance report's watch passes.
    const std::filesystem::path report = project.dir() / "report.json";
    const ToolRun r = run_kt40551({"report", folder, "--out", report.string(), "--watch", "2"});
    const Result<std::string> text = read_file(report, Test_Read_Limit);
    ASSERT_TRUE(text) << output(r);
    const nlohmann::json doc = nlohmann::json::parse(*text);
    bool watch_passed = false;
    for (const nlohmann::json& v : doc["verdicts"])
        watch_passed = watch_passed || (v["item"] == "Watch of the publish topics" && v["passed"] == true);
    EXPECT_TRUE(watch_passed) << *text;
    EXPECT_EQ(doc["watch"]["protocol"], 4) << *text;
    EXPECT_EQ(doc["watch"]["failing"], 0) << *text;
    EXPECT_EQ(doc["watch"]["live"], 1) << *text;
}

} // namespace
} // namespace kt::test
