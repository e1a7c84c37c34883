#include "watch/watch_command.h"

#include "common/files.h"
#include "test_support/loopback_broker.h"
#include "test_support/loopback_modbus_server.h"
#include "test_support/test_certificates.h"
#include "test_support/tool_run.h"
#include "watch/stand_in_gateway.h"
#include "watch/watch_fixture.h"

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kt::test {
namespace {

using std::chrono::milliseconds;

// These are indexes for broker->port(). Their order matches the order of the listeners passed to
// LoopbackBroker in SetUp: TLS first, plain second.
enum Listener { Tls, Plain };

// The lines of `out` that begin with each of `lines`, in this order.
void expect_lines_in_order(const std::string& out, const std::vector<std::string>& lines,
                           const std::string& what) {
    // The search is for "\n" plus the line, so a line matches only where it begins. A line that
    // opens the text can match only if the caller puts a newline in front, as SendATestValue does.
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const std::size_t at = out.find("\n" + line, from);
        EXPECT_NE(at, std::string::npos) << what << ": no line \"" << line << "\" in order in\n" << out;
        // A match moves the search start just past its newline, so each later line must come after
        // it. A missing line leaves the start where it was, so the remaining lines are still
        // checked.
        from = at == std::string::npos ? from : at + 1;
    }
}

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A broker with a TLS listener, which the projects use (its certificate made now and checked
// against the project's CA; its access rules refuse "plant/secret/#"), and a plain listener for
// the stand-in gateway and the other clients of the tests.
class WatchBroker : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mosquitto_installed())
            GTEST_SKIP() << "the mosquitto broker is not installed (" << Mosquitto_Binary
                         << "); scripts/setup.sh installs it";
        TestKey ca_key = new_test_key();
        TestCert ca = make_test_cert(ca_key.get(), cert_fields("Test CA", true));
        TestKey server_key = new_test_key();
        TestCert server =
            make_test_cert(server_key.get(), cert_fields("broker", false, -3600, 86400, "IP:127.0.0.1"),
                           ca.get(), ca_key.get());
        // The TLS listener gets the access-control lines, plus certfile and keyfile naming the
        // server.pem and server.key files handed to the broker below.
        std::vector<std::string> tls = refusing_subscriptions_lines();
        tls.push_back("certfile DIR/server.pem");
        tls.push_back("keyfile DIR/server.key");
        // The dynsec.json file refuses subscriptions under "plant/secret/#". The second listener
        // takes anonymous clients with no TLS.
        broker = std::make_unique<LoopbackBroker>(
            std::vector<LoopbackBroker::Listener>{{tls}, {{"allow_anonymous true"}}},
            std::vector<std::pair<std::string, std::string>>{
                {"server.pem", cert_pem(server.get())},
                {"server.key", key_pem(server_key.get())},
                {"dynsec.json", refusing_subscriptions_config("plant/secret/#")}},
            "gateway", "x");
        // When the broker fails to start, the test stops and its log is printed.
        ASSERT_TRUE(broker->ready()) << broker->log();
        // The CA certificate is kept so that project() can hand it to every project as ca.pem.
        ca_pem = cert_pem(ca.get());
    }

    /// A project on the TLS listener with these documents.
    std::unique_ptr<ProjectDir> project(int mode, const std::string& topics,
                                        const std::string& access = {}) const {
        // Every project points at the TLS port with server authentication against ca.pem. An empty
        // access string gives the project no access document at all.
        auto p = std::make_unique<ProjectDir>(
            Project{.pargen = watch_pargen(mode, broker->port(Tls),
                                           {{"TLS_Enable", "1"},
                                            {"TLS_En_Server_Auth", "1"},
                                            {"TLS_Server_Auth_Certificate", "ca.pem"}}),
                    .topics = topics,
                    .access = access.empty() ? std::nullopt : std::optional(access),
                    .certificates = {{"ca.pem", ca_pem}}});
        return p;
    }

    std::unique_ptr<LoopbackBroker> broker;
    std::string ca_pem;
};

// The watch names each topic's state as it changes and sums up at the end: a topic that comes as
// often as expected is live, one that stopped is late, one that never came is silent, one sent
// on a change waits; a refused filter is named and never counts as watched; what arrives that no
// topic expects is listed. The watch publishes nothing and leaves no session.
TEST_F(WatchBroker, StatesSummaryAndLog) {
    // This is a mode-1 table of five publish rows. "plant/change" is sent only on a change, and
    // "plant/secret/a" falls under the filter the broker refuses.
    const std::string async_topics =
        topics_doc({publish_row("plant/live", "Y", "100", "N", "N", R"({"v":$VALUE$})"),
                    publish_row("plant/late", "Y", "100"), publish_row("plant/silent", "Y", "100"),
                    publish_row("plant/change", "N", "", "Y"), publish_row("plant/secret/a", "Y", "100")},
                   {});
    // The topic holds the $SOURCE$ and $FC$ keywords and the template is "$SOURCE$:$VALUE$", so
    // "7:42" arriving on plant/dev7/fc3 is read as SOURCE=7 and VALUE=42.
    const Attrs sync_row = {{"Topic", "plant/dev$SOURCE$/fc$FC$"},
                            {"Retained", "N"},
                            {"QoS", "0"},
                            {"Mnemonic", "devices"},
                            {"Template", "$SOURCE$:$VALUE$"}};
    struct Case {
        const char* name;
        int mode;
        std::string topics, access;
        std::vector<StandInGateway::Publication> publications;
        int code;
        std::vector<std::string> lines; ///< lines the output holds, in this order
        std::string holds;              ///< and text it holds
    };
    // In the first case, plant/live goes out every 100 ms from 300 ms until the end. plant/late
    // goes out 3 times, at 300, 400 and 500 ms, and then stops, so it is late by the end of the 1
    // s watch. plant/extra matches no row. The exit is Exit_Failed because not every topic is
    // live.
    const std::vector<Case> cases = {
        {"live, late, silent, no change seen, refused and unexpected",
         1,
         async_topics,
         {},
         // The watch is subscribed before the first message: its connection takes well under 300 ms.
         {{"plant/live", R"({"v":21})", 100, -1, 300},
          {"plant/late", "1", 100, 3, 300},
          {"plant/extra", "x", 300, -1, 300}},
         Exit_Failed,
         {"connected in ", "not subscribed to \"plant/secret/a\": the broker refused it: not authorised",
          "watching 4 topics of the project for 1 s...", "[", "Row  State", "1    live", "2    late",
          "3    silent", "4    no change seen", "5    not subscribed", "watched 1.",
          "  late: row 2 \"m-plant/late\" plant/late: last message ",
          "  silent: row 3 \"m-plant/silent\" plant/silent: no message (expected every 100 ms: its timer "
          "(OnTimer, Time 100 ms))",
          "  no change seen: row 4 \"m-plant/change\" plant/change: no message (sent only on a change), "
          "which is "
          "no fault",
          "  not subscribed: row 5 \"m-plant/secret/a\" plant/secret/a: its filter \"plant/secret/a\" was "
          "not subscribed: the broker refused it: not authorised",
          "not in the project: ", "  plant/extra: ", "the log of "},
         " s: 1 of 5 topics live (1 late, 1 silent, 1 not subscribed, 1 no change seen); "},
        {"working mode 0, a topic with keywords",
         0,
         topics_doc({sync_row}, {}),
         access_doc({modbus_rule(502, "Holding Register", "0", "1", "100")}, {}),
         {{"plant/dev7/fc3", "7:42", 100, -1}},
         Exit_Ok,
         {"connected in ", "watching 1 topic of the project for 1 s...", "[", "1    live", "watched 1."},
         " s: 1 of 1 topic live; "},
    };
    for (const Case& c : cases) {
        const auto dir = project(c.mode, c.topics, c.access);
        StandInGateway gateway(broker->port(Plain), c.publications);
        ASSERT_TRUE(gateway.connected());
        const std::string log = (dir->dir() / "watch.csv").string();
        const std::size_t mark = broker->log_mark();
        const ToolRun r = run_command(cmd_watch, {dir->dir().string(), "--seconds", "1", "--log", log});
        EXPECT_EQ(r.code, c.code) << c.name << ":\n" << r.out << r.err;
        EXPECT_TRUE(r.out.starts_with("MQTT broker 127.0.0.1 port " + std::to_string(broker->port(Tls)) +
                                      ", with TLS, server authentication, client identifier \"gw-watch\"\n"))
            << r.out;
        expect_lines_in_order(r.out, c.lines, c.name);
        EXPECT_NE(r.out.find(c.holds), std::string::npos) << c.name << ":\n" << r.out;
        const std::string said = broker->log_since(mark, "Client gw-watch disconnected");
        // In mosquitto's connect line, p5, c1 and k30 mean MQTT 5, a clean start and a 30 s
        // keepalive. The clean start is why the watch leaves no session behind.
        EXPECT_NE(said.find(" as gw-watch (p5, c1, k30)"), std::string::npos) << c.name << ":\n" << said;
        // The watch must only subscribe, so the broker logs no PUBLISH from its client.
        EXPECT_EQ(said.find("Received PUBLISH from gw-watch"), std::string::npos) << c.name;

        // The log holds every message the watch counted, each on its row (or none), as text.
        const Result<std::string> csv = read_file(log, Test_Read_Limit);
        ASSERT_TRUE(csv) << c.name;
        // The CSV log opens with a UTF-8 byte order mark and a header, and every line ends in
        // CRLF.
        EXPECT_TRUE(csv->starts_with("\xEF\xBB\xBFTime,Topic,Row,Retained,Payload as,Payload\r\n")) << *csv;
        if (c.mode == 1) {
            // The JSON payload holds quotes, so the field is quoted and each inner quote is
            // doubled. A topic outside the project gets "not in the project" in place of a row.
            EXPECT_NE(csv->find(",plant/live,1,N,text,\"{\"\"v\"\":21}\"\r\n"), std::string::npos) << *csv;
            EXPECT_NE(csv->find(",plant/extra,not in the project,N,text,x\r\n"), std::string::npos) << *csv;
            EXPECT_EQ(occurrences(*csv, ",plant/late,2,N,text,1\r\n"), 3u) << *csv;
        } else {
            EXPECT_NE(r.out.find("7:42  SOURCE=7 VALUE=42"), std::string::npos) << r.out;
            EXPECT_NE(csv->find(",plant/dev7/fc3,1,N,text,7:42\r\n"), std::string::npos) << *csv;
        }
    }
}

// A lost connection ends the watch as a failure with its cause; Ctrl+C or SIGTERM ends it with
// the summary, which succeeds when every topic was live.
TEST_F(WatchBroker, EndsOnALossOrASignal) {
    const auto dir = project(1, topics_doc({publish_row("plant/live", "Y", "100")}, {}));
    StandInGateway gateway(broker->port(Plain), {{"plant/live", "1", 50, -1}});
    const int plain = broker->port(Plain);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void()> meanwhile;
        int code;
        std::vector<std::string> lines;
        std::string holds; ///< text the output holds
    };
    // In the first case, after 400 ms a second client connects with the watch's identifier, and
    // the broker drops the watch's connection. The loop calls give that client time to send its
    // CONNECT before it leaves.
    const std::vector<Case> cases = {
        {"another client takes the identifier",
         {"--seconds", "5"},
         [plain] {
             std::this_thread::sleep_for(milliseconds{400});
             mosquitto* other = mosquitto_new("gw-watch", true, nullptr);
             mosquitto_connect(other, "127.0.0.1", plain, 30);
             for (int i = 0; i < 5; ++i)
                 mosquitto_loop(other, 50, 1);
             mosquitto_disconnect(other);
             mosquitto_destroy(other);
         },
         Exit_Failed,
         {"watched ", "failed: connection lost after 0."},
         ": the broker closed it without a reason, and it still takes connections: most likely another "
         "client "
         "connected with the identifier \"gw-watch\" and took it over\n"},
        {"SIGTERM",
         {},
         [] {
             // SIGTERM goes to this process because run_command runs the watch in it. The watch
             // must catch the signal and end with its summary; the signal's default action would
             // end the whole test run.
             std::this_thread::sleep_for(milliseconds{400});
             kill(getpid(), SIGTERM);
         },
         Exit_Ok,
         {"Ctrl+C ends the watch with its summary", "watching 1 topic of the project...", "Row  State",
          "1    live", "watched 0."},
         " s: 1 of 1 topic live; "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {dir->dir().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The helper runs alongside the watch, and it is joined only after the watch has returned.
        std::thread meanwhile(c.meanwhile);
        const auto started = std::chrono::steady_clock::now();
        const ToolRun r = run_command(cmd_watch, args);
        meanwhile.join();
        EXPECT_EQ(r.code, c.code) << c.name << ":\n" << r.out << r.err;
        expect_lines_in_order(r.out, c.lines, c.name);
        EXPECT_NE(r.out.find(c.holds), std::string::npos) << c.name << ":\n" << r.out;
        // Both cases must end within 3 s: the take-over case despite --seconds 5, and the SIGTERM
        // case, which gives no --seconds at all.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{3}) << c.name;
    }
}

// A test value is sent only with --yes, exactly once, never retained unless asked; where the data
// map ties the topic to a write rule, the rule's target is read before and after and the change
// is named. Nothing but the stand-in gateway writes to the device.
TEST_F(WatchBroker, SendATestValue) {
    LoopbackModbusServer server;
    const auto dir =
        project(1,
                topics_doc({}, {subscribe_row("plant/cmd", "0", "2", R"({"set":$VALUE$})"),
                                with(subscribe_row("plant/other", "10", "2"), {{"DataType", "SInt"}})}),
                access_doc({}, {modbus_rule(server.port(), "Holding Register", "3", "1", "100", "0")}));
    StandInGateway gateway(broker->port(Plain), {}, {{"plant/cmd", server.port(), 3}});
    const std::string at = "127.0.0.1:" + std::to_string(server.port());
    const std::string target = "write rule 1 \"r-3\" (" + at + ", slave 1, Holding Register 3, 1 point)";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::vector<std::string> lines;
        const char* published; ///< what the broker logged of the one PUBLISH, or nothing when none
        bool retained;         ///< a fresh subscriber finds the value retained
    };
    // "{\"set\":1234}" is 12 bytes, the size the broker logs. 1234 is 0x04D2. The fourth case
    // sends "-5", 2 bytes, retained, on a row that no write rule reaches.
    const std::vector<Case> cases = {
        {"without --yes",
         {"--row", "1", "1234"},
         Exit_Failed,
         {"  topic     plant/cmd", "  payload   {\"set\":1234}", "  QoS 1, not retained",
          "  reaches   " + target, "not sent: a test value can move a machine; give --yes to send it"},
         nullptr,
         false},
        {"with --yes",
         {"--row", "1", "1234", "--yes"},
         Exit_Ok,
         {"  reaches   " + target, "MQTT broker 127.0.0.1", "before: " + target + ": 1800 (0x0708)",
          "published with QoS 1; the broker acknowledged it", "reading back in 1 s",
          "after: " + target + ": changed from 1800 (0x0708) to 1234 (0x04D2)"},
         "(d0, q1, r0, m1, 'plant/cmd', ... (12 bytes))",
         false},
        {"the same value again",
         {"--yes", "--row", "1", "1234"},
         Exit_Ok,
         {"after: " + target + ": unchanged: 1234 (0x04D2)"},
         "(d0, q1, r0, m1, 'plant/cmd', ... (12 bytes))",
         false},
        {"retained when asked, a negative value",
         {"--row", "2", "--retain", "--yes", "-5"},
         Exit_Ok,
         {"  payload   -5", "  QoS 1, retained: the broker keeps it for every later subscriber",
          "  reaches   no write rule known: the data map ties no enabled write rule to it",
          "published with QoS 1; the broker acknowledged it and said that no client subscribes to it now"},
         "(d0, q1, r1, m1, 'plant/other', ... (2 bytes))",
         true},
    };
    for (const Case& c : cases) {
        const int writes = gateway.writes();
        const std::size_t mark = broker->log_mark();
        std::vector<std::string> args = {dir->dir().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun r = run_command(cmd_send, args);
        EXPECT_EQ(r.code, c.code) << c.name << ":\n" << r.out << r.err;
        // A newline is put in front so that the first line of output can also match.
        expect_lines_in_order("\n" + r.out, c.lines, c.name);
        // With no publish there is no gw-send disconnect line to wait for, so an empty end text is
        // passed.
        const std::string said = broker->log_since(mark, c.published ? "Client gw-send disconnected" : "");
        EXPECT_EQ(occurrences(said, "Received PUBLISH from gw-send"), c.published ? 1u : 0u)
            << c.name << ":\n"
            << said;
        if (c.published) {
            EXPECT_NE(said.find(std::string("Received PUBLISH from gw-send ") + c.published),
                      std::string::npos)
                << c.name << ":\n"
                << said;
        }
        EXPECT_EQ(gateway.writes(),
                  writes + (c.published && std::string(c.published).find("plant/cmd") != std::string::npos))
            << c.name;
        // What a subscriber that comes later finds on the topic.
        const std::string topic =
            std::string(c.published ? c.published : "'plant/cmd'").find("plant/other") != std::string::npos
                ? "plant/other"
                : "plant/cmd";
        std::string kept;
        // A new subscriber receives only retained messages. The retained case comes last, so its
        // value on plant/other cannot show up in an earlier case's check.
        mosquitto* later = mosquitto_new("later", true, &kept);
        mosquitto_message_callback_set(later, [](mosquitto*, void* out, const mosquitto_message* m) {
            *static_cast<std::string*>(out) =
                std::string(static_cast<const char*>(m->payload), m->payloadlen);
        });
        mosquitto_connect(later, "127.0.0.1", broker->port(Plain), 30);
        mosquitto_subscribe(later, nullptr, topic.c_str(), 0);
        for (int i = 0; i < 6; ++i)
            mosquitto_loop(later, 50, 1);
        // The later subscriber finds a value only when the case expects one to be retained.
        EXPECT_EQ(!kept.empty(), c.retained) << c.name << ": " << kept;
        mosquitto_disconnect(later);
        mosquitto_destroy(later);
    }
    // Only the stand-in gateway wrote to the device; the test value only read.
    EXPECT_EQ(server.other_requests(), gateway.writes());
}

TEST(SendCommand, RefusesWhatCannotBeSent) {
    // Row 1's template "ON" has no $VALUE$, row 2 is a filter, and row 3 has no DataType and takes
    // an Int of 2 bytes. The port 1883 is never reached, because every case is refused first.
    ProjectDir project({.pargen = watch_pargen(1, 1883),
                        .topics = topics_doc({}, {subscribe_row("plant/cmd", "0", "2", "ON"),
                                                  subscribe_row("plant/+/cmd", "2", "2"),
                                                  subscribe_row("plant/set", "4", "2")})});
    // In working mode 0 the gateway subscribes only the first row, so row 2 of this project is
    // refused.
    ProjectDir sync(
        {.pargen = watch_pargen(0, 1883),
         .topics = topics_doc({}, {subscribe_row("plant/a", "0", "2"), subscribe_row("plant/b", "0", "2")})});
    const std::string dir = project.dir().string();
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;
    } cases[] = {
        {{dir, "--row", "4", "1", "--yes"}, Exit_Failed, "the subscribe table has no row 4 (it has 3)"},
        {{dir, "--row", "1", "1", "--yes"},
         Exit_Failed,
         "has no $VALUE$ and no @ marker: nothing in it takes a value"},
        {{dir, "--row", "2", "1", "--yes"},
         Exit_Failed,
         "is a filter (it holds \"+\" or \"#\"): a message needs one topic"},
        {{sync.dir().string(), "--row", "2", "1", "--yes"},
         Exit_Failed,
         "the gateway does not subscribe row 2: in working mode 0 it subscribes only the first row"},
        // A value the row's data type cannot carry: row 3 takes an Int of 2 bytes.
        {{dir, "--row", "3", "abc", "--yes"},
         Exit_Failed,
         "\"abc\" is not a whole number: row 3 takes an Int of 2 bytes, a whole number from 0 to 65535"},
        {{dir, "--row", "3", "", "--yes"}, Exit_Failed, "the value is empty: row 3 takes an Int of 2 bytes"},
        {{dir, "--row", "3", "65536", "--yes"}, Exit_Failed, "\"65536\" is out of range: row 3 takes an Int"},
        {{sync.dir().string(), "--row", "1", "", "--yes"}, Exit_Failed, "the value is empty"},
        {{dir, "--row", "1"}, Exit_Usage, "usage: kt40551 send"},
        {{dir, "1", "--row", "0"}, Exit_Usage, "--row takes a row"},
        {{dir, "--row", "1", "1", "2"}, Exit_Usage, "usage: kt40551 send"},
        {{dir, "--row", "1", "1", "--force"}, Exit_Usage, "unknown option --force"},
        {{(project.dir() / "gone").string(), "--row", "1", "1"}, Exit_Failed, "does not exist"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run_command(cmd_send, c.args);
        EXPECT_EQ(r.code, c.code) << ::testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << ::testing::PrintToString(c.args) << ": " << r.err;
    }
}

// The project has no publish topic. Valid arguments therefore reach the "nothing to watch"
// failure, while bad ones give Exit_Usage before that.
TEST(WatchCommand, Arguments) {
    ProjectDir project({.pargen = watch_pargen(1, 1883), .topics = topics_doc({}, {})});
    const std::string dir = project.dir().string();
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;
    } cases[] = {
        {{}, Exit_Usage, "usage: kt40551 watch PROJECT_DIR"},
        {{dir, "--seconds", "0"}, Exit_Usage, "--seconds takes seconds from 1 to 604800"},
        {{dir, "--seconds", "x"}, Exit_Usage, "--seconds takes seconds"},
        {{dir, "--log"}, Exit_Usage, "usage: kt40551 watch"},
        {{dir, dir}, Exit_Usage, "usage: kt40551 watch"},
        {{dir, "--seconds", "1"}, Exit_Failed, "the project has no publish topic to watch"},
        {{(project.dir() / "gone").string()}, Exit_Failed, "does not exist"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run_command(cmd_watch, c.args);
        EXPECT_EQ(r.code, c.code) << ::testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << ::testing::PrintToString(c.args) << ": " << r.err;
    }
}

} // namespace
} // namespace kt::test
