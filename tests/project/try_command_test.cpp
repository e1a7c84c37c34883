#include "project/try_command.h"

#include "image/image_fixture.h"
#include "params/pargen_document.h"
#include "test_support/loopback_broker.h"
#include "test_support/loopback_modbus_server.h"
#include "test_support/tool_run.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <thread>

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

ParGenValues values_for_broker(int port, const std::string& password) {
    ParGenValues v = new_document_values();
    v["MQTT_Server_URL"].text = "127.0.0.1";
    v["MQTT_Server_Port"].text = std::to_string(port);
    v["MQTT_Client_ID"].text = "gw";
    v["MQTT_Keep_Alive"].text = "30";
    v["MQTT_Clean_Session"].checked = true;
    v["MQTT_Username"].text = password.empty() ? "" : "gateway";
    v["MQTT_Password"].text = password;
    v["Modbus_TCP_Master_TimeOut"].text = "300";
    return v;
}

std::string pargen_for_broker(int port, const std::string& password) {
    return document_text(values_for_broker(port, password));
}

Attrs subscribe_row(const char* topic) {
    return {{"Topic", topic}, {"Retained", "N"}, {"QoS", "0"}, {"Mnemonic", "c"}};
}

void publish_retained(int port, const char* topic, const char* payload, const std::string& password = {}) {
    mosquitto* publisher = mosquitto_new("publisher", true, nullptr);
    if (!password.empty())
        mosquitto_username_pw_set(publisher, "gateway", password.c_str());
    ASSERT_EQ(mosquitto_connect(publisher, "127.0.0.1", port, 30), MOSQ_ERR_SUCCESS);
    mosquitto_publish(publisher, nullptr, topic, static_cast<int>(std::strlen(payload)), payload, 1, true);
    for (int i = 0; i < 10; ++i)
        mosquitto_loop(publisher, 50, 1);
    mosquitto_disconnect(publisher);
    mosquitto_destroy(publisher);
}

std::size_t line_of(const std::string& out, const std::string& start) {
    const std::size_t at = out.find("\n" + start);
    return at == std::string::npos ? at
                                   : std::count(out.begin(), out.begin() + static_cast<long>(at) + 1, '\n');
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

// Repeated reads show each rule's response times, errors so far and its values as a poll tool
// does: unsigned, signed, hex, and each register pair as a 32-bit integer and a float after the
// rule's swaps; a rule that is never answered counts its errors and fails the run.
TEST(TryCommand, ModbusEveryRepeatsTheReads) {
    LoopbackModbusServer server;
    const int nobody = free_loopback_port();
    ProjectDir project(
        {.pargen = pargen_for_broker(1883, ""),
         .topics =
             topics_doc({{{"Topic", "plant/t"}, {"Retained", "N"}, {"QoS", "0"}, {"Mnemonic", "t"}}}, {}),
         .access =
             access_doc({read_rule(server.port(), "Holding Register", "0", "2"),
                         with(read_rule(server.port(), "Holding Register", "0", "2"), {{"SwapWord", "Y"}}),
                         read_rule(server.port(), "Coil Status", "0", "3"),
                         read_rule(nobody, "Input Register", "0", "1")},
                        {})});
    const std::string dir = project.dir().string();
    const std::string at = "127.0.0.1:" + std::to_string(server.port());
    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> lines; ///< in this order
    };
    const std::vector<Case> cases = {
        {{"--rule", "1", "--every", "0.1", "--count", "3"},
         Exit_Ok,
         {"Modbus read rules, read every 0.1 s, one request at a time with the time-out of 300 ms; write "
          "rules are "
          "never tried",
          "round 1 at ", "rule 1 \"m\" (" + at + ", slave 1, Holding Register 0, 2 points): ",
          "  register  unsigned  signed  hex     32-bit pair  float pair",
          "  0         258       258     0x0102  16909060     2.387939e-38",
          "  1         772       772     0x0304", "round 3 at ", "rule 1 \"m\"", "read 3 rounds in 0.",
          "  rule 1: 0 errors in 3 reads; response mean "}},
        {{"--every", "0.1", "--count", "2", "--rule", "2"},
         Exit_Ok,
         {"  0         772       772     0x0304  50594050     3.879247e-37",
          "  1         258       258     0x0102"}},
        {{"--count", "2", "--every", "0.1", "--rule", "3"}, Exit_Ok, {"  coils 0-2: 1 0 1"}},
        {{"--every", "0.1", "--count", "2", "--rule", "4"},
         Exit_Failed,
         {"round 2 at ",
          "rule 4 \"m\" (127.0.0.1:" + std::to_string(nobody) +
              ", slave 1, Input Register 0, 1 point): failed: connection refused (nothing listens on "
              "that port); 2 errors in 2 reads",
          "  rule 4: 2 errors in 2 reads"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"modbus", dir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun r = try_(args);
        EXPECT_EQ(r.code, c.code) << ::testing::PrintToString(c.args) << ":\n" << r.out << r.err;
        std::size_t from = 0;
        for (const std::string& line : c.lines) {
            const std::size_t found = ("\n" + r.out).find("\n" + line, from);
            EXPECT_NE(found, std::string::npos) << "no line \"" << line << "\" in order in\n" << r.out;
            from = found == std::string::npos ? from : found + 1;
        }
        if (c.code == Exit_Ok) {
            EXPECT_NE(r.out.find("), 0 errors in 2 reads\n"), std::string::npos) << r.out;
        }
    }
    EXPECT_EQ(server.other_requests(), 0);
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

    publish_retained(broker.port(0), "plant/cmd", "on", password);
    const ToolRun listened = try_({"mqtt", good.dir().string(), "--listen", "1"});
    EXPECT_EQ(listened.code, Exit_Ok);
    EXPECT_NE(listened.out.find("\nplant/cmd: on\n"), std::string::npos) << listened.out;
    EXPECT_NE(listened.out.find("\nlistened 1 s to 1 topic\n"), std::string::npos) << listened.out;
    // The connection is reported when it is made, before what arrives.
    EXPECT_LT(line_of(listened.out, "connected in "), line_of(listened.out, "plant/cmd: on")) << listened.out;

    ProjectDir wrong({.pargen = pargen_for_broker(broker.port(0), "not-" + password)});
    const ToolRun refused = try_({"mqtt", wrong.dir().string()});
    EXPECT_EQ(refused.code, Exit_Failed);
    EXPECT_NE(refused.out.find("\nfailed: the broker refused the connection: "), std::string::npos)
        << refused.out;
    EXPECT_EQ((refused.out + refused.err).find(password), std::string::npos);
}

// Listening says what became of each topic and of the connection, and succeeds only when every
// topic was subscribed and the connection held for the whole time.
TEST(TryCommand, MqttListenNamesWhatFailed) {
    if (!mosquitto_installed())
        GTEST_SKIP() << "the mosquitto broker is not installed (" << Mosquitto_Binary
                     << "); scripts/setup.sh installs it";
    LoopbackBroker broker({{refusing_subscriptions_lines()}},
                          {{"dynsec.json", refusing_subscriptions_config("plant/secret/#")}}, "gateway", "x");
    ASSERT_TRUE(broker.ready()) << broker.log();
    const std::string pargen = pargen_for_broker(broker.port(0), "");
    auto take_identifier = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds{500});
        mosquitto* other = mosquitto_new("gw-test", true, nullptr);
        mosquitto_connect(other, "127.0.0.1", broker.port(0), 30);
        for (int i = 0; i < 5; ++i)
            mosquitto_loop(other, 50, 1);
        mosquitto_disconnect(other);
        mosquitto_destroy(other);
    };
    struct Case {
        const char* name;
        std::optional<std::string> topics; ///< the topic document, if any
        std::function<void()> meanwhile;
        const char* listen; ///< seconds
        int code;
        std::vector<std::string> lines; ///< lines the output holds, in this order
        std::string err;
    };
    const std::vector<Case> cases = {
        {"a topic refused and one that is no filter",
         topics_doc(
             {}, {subscribe_row("plant/cmd"), subscribe_row("plant/secret/#"), subscribe_row("plant/#/x")}),
         {},
         "1",
         Exit_Failed,
         {"connected in ",
          "not subscribed to \"plant/secret/#\": the broker refused it (its access rules may not allow this "
          "client "
          "to read it)",
          "not subscribed to \"plant/#/x\": not a valid MQTT topic filter (\"#\" stands only as the last "
          "level, "
          "\"+\" only as a whole level)",
          "listening 1 s to 1 topic...", "listened 1 s to 1 of 3 topics; 2 not subscribed (above)"},
         ""},
        {"every topic refused",
         topics_doc({}, {subscribe_row("plant/secret/a")}),
         {},
         "1",
         Exit_Failed,
         {"connected in ", "not subscribed to \"plant/secret/a\": ",
          "failed: none of the subscribe table's topics was subscribed"},
         ""},
        {"another client takes the identifier",
         topics_doc({}, {subscribe_row("plant/cmd")}),
         take_identifier,
         "3",
         Exit_Failed,
         {"connected in ", "listening 3 s to 1 topic...", "failed: connection lost after "},
         ""},
        {"no topic document", std::nullopt, {}, "1", Exit_Failed, {}, "MQTT_Set_Topic.xml"},
        {"no subscribe topic",
         topics_doc({}, {}),
         {},
         "1",
         Exit_Failed,
         {"connected in ", "failed: the subscribe table has no topic to listen to"},
         ""},
    };
    for (const Case& c : cases) {
        ProjectDir project({.pargen = pargen, .topics = c.topics});
        std::thread meanwhile(c.meanwhile ? c.meanwhile : [] {});
        const auto started = std::chrono::steady_clock::now();
        const ToolRun r = try_({"mqtt", project.dir().string(), "--listen", c.listen});
        meanwhile.join();
        EXPECT_EQ(r.code, c.code) << c.name << ":\n" << r.out << r.err;
        std::size_t from = 0;
        for (const std::string& line : c.lines) {
            const std::size_t at = r.out.find("\n" + line, from);
            EXPECT_NE(at, std::string::npos) << c.name << ": no line \"" << line << "\" in order in\n"
                                             << r.out;
            from = at == std::string::npos ? from : at + 1;
        }
        if (c.lines.empty()) {
            EXPECT_TRUE(r.out.empty()) << c.name << ": " << r.out;
        }
        if (!c.err.empty()) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{5}) << c.name;
    }
}

// A value the test cannot use as the project holds it is changed for the test, and the output
// says so once, with the value used; the gateway's own session is never kept by the test.
TEST(TryCommand, ValuesChangedForTheTestAreSaidOnce) {
    if (!mosquitto_installed())
        GTEST_SKIP() << "the mosquitto broker is not installed (" << Mosquitto_Binary
                     << "); scripts/setup.sh installs it";
    LoopbackBroker broker({{{"allow_anonymous true"}}}, {}, "gateway", "x");
    ASSERT_TRUE(broker.ready()) << broker.log();
    LoopbackModbusServer server;
    struct Case {
        const char* element;
        const char* value;
        const char* peer;
        std::string note;       ///< empty: no note
        const char* keep_alive; ///< what the broker gets
    };
    const std::vector<Case> cases = {
        {"MQTT_Keep_Alive", "3", "mqtt",
         "the keep-alive of 3 s is below the 5 s the test client can send; the test uses 5 s", "5"},
        {"MQTT_Keep_Alive", "70000", "mqtt",
         "the keep-alive of 70000 s is more than MQTT can carry (65535 s); the test uses 65535 s", "65535"},
        {"MQTT_Keep_Alive", "0", "mqtt", "", "0"},
        {"MQTT_Keep_Alive", "", "mqtt", "", "0"},
        {"MQTT_Clean_Session", "0", "mqtt",
         "the gateway keeps its session (Clean Session is off); the test starts a clean session and leaves "
         "none "
         "behind",
         "30"},
        {"Modbus_TCP_Master_TimeOut", "0", "modbus",
         "the Modbus time-out of 0 ms cannot be waited for; the test uses 1 ms", ""},
        {"Modbus_TCP_Master_TimeOut", "100000", "modbus",
         "the Modbus time-out of 100000 ms is longer than a test waits for one answer; the test uses 60000 "
         "ms",
         ""},
        {"Modbus_TCP_Master_TimeOut", "300", "modbus", "", ""},
    };
    for (const Case& c : cases) {
        ParGenValues v = values_for_broker(broker.port(0), "");
        if (std::string(c.element) == "MQTT_Clean_Session")
            v[c.element].checked = false;
        else
            v[c.element].text = c.value;
        // The read rule links to the one publish topic, as the check wants it to.
        ProjectDir project(
            {.pargen = document_text(v),
             .topics =
                 topics_doc({{{"Topic", "plant/t"}, {"Retained", "N"}, {"QoS", "0"}, {"Mnemonic", "t"}}}, {}),
             .access = access_doc({read_rule(server.port(), "Holding Register", "0", "1")}, {})});
        const std::size_t mark = broker.log_mark();
        const ToolRun r = try_({c.peer, project.dir().string()});
        const std::string what = std::string(c.element) + "=" + c.value;
        EXPECT_EQ(r.code, Exit_Ok) << what << ":\n" << r.out << r.err;
        std::size_t notes = 0;
        for (std::size_t at = r.out.find("note: "); at != std::string::npos;
             at = r.out.find("note: ", at + 1))
            ++notes;
        EXPECT_EQ(notes, c.note.empty() ? 0u : 1u) << what << ":\n" << r.out;
        if (!c.note.empty()) {
            EXPECT_NE(r.out.find("\nnote: " + c.note + "\n"), std::string::npos) << what << ":\n" << r.out;
        }
        if (std::string(c.peer) == "mqtt") {
            // The broker got the keep-alive the note names, and always a clean session.
            const std::string log = broker.log_since(mark, " disconnected");
            EXPECT_NE(log.find(" as gw-test (p2, c1, k" + std::string(c.keep_alive) + ")"), std::string::npos)
                << what << ":\n"
                << log;
        }
    }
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
        {"modbus", dir, "--count", "2"},
        {"modbus", dir, "--every", "0.05"},
        {"modbus", dir, "--every", "1e3"},
        {"modbus", dir, "--every", "3601"},
        {"modbus", dir, "--every", "1.", "--count", "2"},
        {"modbus", dir, "--every", "1", "--count", "0"},
        {"mqtt", dir, "--every", "1"},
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
