#include "project/try_command.h"

#include "image/image_fixture.h"
#include "params/pargen_document.h"
#include "test_support/loopback_broker.h"
#include "test_support/loopback_modbus_server.h"
#include "test_support/tool_run.h"

#include <gtest/gtest.h>
#include <mosquitto.h>

namespace kt::test {
namespace {

ToolRun try_(std::vector<std::string> args) {
    return run_command(cmd_try, std::move(args));
}

Attrs read_rule(int port, const char* type, const char* address, const char* points) {
    return {{"Enable", "Y"},
            {"IP_Address", "127.0.0.1"},
            {"Port", std::to_string(port)},
            {"Slave_ID", "1"},
            {"Type", type},
            {"Address", address},
            {"NPoint", points},
            {"PollTime", "1000"},
            {"MaxError", "0"},
            {"Position", "0"},
            {"Bit", "0"},
            {"Index_Topic", "0"},
            {"Mnemonic", "m"}};
}

std::string pargen_for_broker(int port, const std::string& password) {
    ParGenValues v = new_document_values();
    v["MQTT_Server_URL"].text = "127.0.0.1";
    v["MQTT_Server_Port"].text = std::to_string(port);
    v["MQTT_Client_ID"].text = "gw";
    v["MQTT_Keep_Alive"].text = "30";
    v["MQTT_Username"].text = "gateway";
    v["MQTT_Password"].text = password;
    v["Modbus_TCP_Master_TimeOut"].text = "300";
    return document_text(v);
}

// Reads the enabled rules one by one, tells each result on its own line, and never sends what
// a write rule would write.
TEST(TryCommand, ModbusReadsTheEnabledReadRules) {
    LoopbackModbusServer server;
    const int nobody = free_loopback_port();
    const Attrs holding = read_rule(server.port(), "Holding Register", "0", "2");
    const Attrs write_rule = {{"Enable", "Y"},
                              {"IP_Address", "127.0.0.1"},
                              {"Port", std::to_string(server.port())},
                              {"Slave_ID", "1"},
                              {"Type", "Holding Register"},
                              {"Address", "0"},
                              {"NPoint", "1"},
                              {"PollTime", "0"},
                              {"OnChange", "Y"},
                              {"OnCMD", "N"},
                              {"MaxError", "0"},
                              {"Position", "0"},
                              {"Bit", "0"},
                              {"Mnemonic", "w"}};
    ProjectDir project(
        {.pargen = pargen_for_broker(1883, "x"),
         .topics =
             topics_doc({{{"Topic", "plant/t"}, {"Retained", "N"}, {"QoS", "0"}, {"Mnemonic", "t"}}}, {}),
         .access =
             access_doc({holding, with(read_rule(server.port(), "Coil Status", "0", "3"), {{"Enable", "N"}}),
                         read_rule(nobody, "Input Register", "0", "1"), with(holding, {{"Port", "http"}})},
                        {write_rule})});
    const std::string dir = project.dir().string();
    const std::string at = "127.0.0.1:" + std::to_string(server.port());
    const ToolRun all = try_({"modbus", dir});
    EXPECT_EQ(all.code, Exit_Failed);
    EXPECT_EQ(
        all.out,
        "Modbus read rules, one read each with the time-out of 300 ms; write rules are never tried\n"
        "rule 1 \"m\" (" +
            at +
            ", slave 1, Holding Register 0, 2 points): 258 (0x0102), 772 (0x0304)\n"
            "rule 3 \"m\" (127.0.0.1:" +
            std::to_string(nobody) +
            ", slave 1, Input Register 0, 1 point): failed: connection refused (nothing listens on that "
            "port)\n"
            "rule 4: not tried: !! [Modbus Read] Port must be between 0 and 65535\n");
    // One rule asked by its row is read even when it is not enabled.
    const ToolRun one = try_({"modbus", dir, "--rule", "2"});
    EXPECT_EQ(one.code, Exit_Ok) << one.out;
    EXPECT_NE(one.out.find("rule 2 \"m\" (" + at + ", slave 1, Coil Status 0, 3 points): 1 0 1\n"),
              std::string::npos)
        << one.out;
    EXPECT_EQ(server.other_requests(), 0);
    EXPECT_EQ(try_({"modbus", dir, "--rule", "9"}).code, Exit_Usage);
}

// A rule that the access window's OK and `kt40551 check` refuse is not sent to its device: the
// test read says which check it fails, in the words of that check.
TEST(TryCommand, ModbusTriesNoRuleThatTheCheckRefuses) {
    const int nobody = free_loopback_port(); // a rule that were tried would fail to connect
    const Attrs rule = read_rule(nobody, "Holding Register", "0", "2");
    const std::string topics =
        topics_doc({{{"Topic", "plant/t"}, {"Retained", "N"}, {"QoS", "0"}, {"Mnemonic", "t"}}}, {});
    struct Case {
        const char* name;
        Attrs rule;
        std::string why;
    };
    const std::string slave = "!! [Modbus Read] Slave ID must be between 1 and 247";
    const Case cases[] = {
        {"slave 0", with(rule, {{"Slave_ID", "0"}}), slave},
        {"slave 255", with(rule, {{"Slave_ID", "255"}}), slave},
        {"past the last address", with(rule, {{"Address", "65535"}}),
         "column \"NPoint\": Address + NPoint - 1 is 65536, past 65535, the last Modbus address: lower the "
         "Address or the NPoint"},
        {"type of another case", with(rule, {{"Type", "holding register"}}),
         "column \"Type\": \"holding register\" is not one of the column's items: Coil Status, Input Status, "
         "Holding Register, Input Register or empty"},
        {"no topic in working mode 0", with(rule, {{"Index_Topic", "-1"}}),
         "!! [Modbus Read] Select a Topic"},
        {"port 0", with(rule, {{"Port", "0"}}),
         "port 0 is no port a connection can reach; give the slave's port (usually 502)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectDir project(
            {.pargen = pargen_for_broker(1883, "x"), .topics = topics, .access = access_doc({c.rule}, {})});
        const ToolRun r = try_({"modbus", project.dir().string()});
        EXPECT_EQ(r.code, Exit_Failed);
        EXPECT_EQ(
            r.out,
            "Modbus read rules, one read each with the time-out of 300 ms; write rules are never tried\n"
            "rule 1: not tried: " +
                c.why + "\n");
    }
    // The last address itself is read.
    ProjectDir last({.pargen = pargen_for_broker(1883, "x"),
                     .topics = topics,
                     .access = access_doc({with(rule, {{"Address", "65534"}})}, {})});
    EXPECT_NE(try_({"modbus", last.dir().string()}).out.find("failed: connection refused"),
              std::string::npos);
}

TEST(TryCommand, MqttConnectsAndListens) {
    if (!mosquitto_installed())
        GTEST_SKIP() << "the mosquitto broker is not installed (" << Mosquitto_Binary
                     << "); scripts/setup.sh installs it";
    const std::string password = "Pa55-word";
    LoopbackBroker broker({{{"allow_anonymous false", "password_file DIR/passwords"}}}, {}, "gateway",
                          password);
    ASSERT_TRUE(broker.ready());
    ProjectDir good(
        {.pargen = pargen_for_broker(broker.port(0), password),
         .topics =
             topics_doc({}, {{{"Topic", "plant/cmd"}, {"Retained", "N"}, {"QoS", "0"}, {"Mnemonic", "c"}}})});
    const ToolRun connected = try_({"mqtt", good.dir().string()});
    EXPECT_EQ(connected.code, Exit_Ok) << connected.out << connected.err;
    EXPECT_EQ(connected.out.substr(0, connected.out.find('\n')),
              "MQTT broker 127.0.0.1 port " + std::to_string(broker.port(0)) +
                  ", without TLS, client identifier \"gw-test\", user name \"gateway\"");
    EXPECT_NE(connected.out.find("\nconnected in "), std::string::npos);

    mosquitto* publisher = mosquitto_new("publisher", true, nullptr);
    mosquitto_username_pw_set(publisher, "gateway", password.c_str());
    ASSERT_EQ(mosquitto_connect(publisher, "127.0.0.1", broker.port(0), 30), MOSQ_ERR_SUCCESS);
    mosquitto_publish(publisher, nullptr, "plant/cmd", 2, "on", 1, true);
    for (int i = 0; i < 10; ++i)
        mosquitto_loop(publisher, 50, 1);
    mosquitto_disconnect(publisher);
    mosquitto_destroy(publisher);
    const ToolRun listened = try_({"mqtt", good.dir().string(), "--listen", "1"});
    EXPECT_EQ(listened.code, Exit_Ok);
    EXPECT_NE(listened.out.find("\nplant/cmd: on\n"), std::string::npos) << listened.out;
    EXPECT_NE(listened.out.find("\nlistened 1 s to 1 topic\n"), std::string::npos) << listened.out;

    ProjectDir wrong({.pargen = pargen_for_broker(broker.port(0), "not-" + password)});
    const ToolRun refused = try_({"mqtt", wrong.dir().string()});
    EXPECT_EQ(refused.code, Exit_Failed);
    EXPECT_NE(refused.out.find("\nfailed: the broker refused the connection: "), std::string::npos)
        << refused.out;
    EXPECT_EQ((refused.out + refused.err).find(password), std::string::npos);
}

TEST(TryCommand, Arguments) {
    ProjectDir project;
    const std::string dir = project.dir().string();
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"smtp", dir},
        {"mqtt"},
        {"mqtt", dir, "--rule", "1"},
        {"modbus", dir, "--listen", "1"},
        {"mqtt", dir, "--listen", "0"},
        {"mqtt", dir, "--listen", "3601"},
        {"modbus", dir, "--rule", "x"},
        {"modbus", dir, dir},
    };
    for (const auto& args : wrong) {
        const ToolRun r = try_(args);
        EXPECT_EQ(r.code, Exit_Usage) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find("usage: kt40551 try mqtt PROJECT_DIR"), std::string::npos);
    }
    EXPECT_EQ(try_({"modbus", (project.dir() / "gone").string()}).code, Exit_Failed);
    // A project without rules has nothing to read, and without a broker nothing to connect to.
    const ToolRun empty = try_({"modbus", dir});
    EXPECT_EQ(empty.code, Exit_Failed);
    EXPECT_NE(empty.out.find("no enabled read rule to try"), std::string::npos);
    const ToolRun no_broker = try_({"mqtt", dir});
    EXPECT_EQ(no_broker.code, Exit_Failed);
    EXPECT_NE(no_broker.out.find("failed: no broker address is set"), std::string::npos) << no_broker.out;
}

} // namespace
} // namespace kt::test
