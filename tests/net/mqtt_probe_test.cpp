/*
 * Tests the MQTT probe and client against a mosquitto broker on loopback and against two hand-made
 * peers. BrokerFixture starts one broker with a listener for each Listener value, and writes the
 * project's Certificates folder; its helpers build MqttSettings for each listener. The tests cover
 * the outcome and text of probe_mqtt, how a success names its security, how every address of a
 * name is tried, subscriptions and refusals, and a lost connection. They also cover one TCP
 * connection and a clean session per test, keep-alive limits, cancelling, MQTT 5 details and the
 * fall-back to MQTT 3.1.1. Results are also checked for the password and the key pass phrase,
 * which must not appear.
 */
#include "net/mqtt_client.h"
#include "net/mqtt_probe.h"

#include "common/files.h"
#include "test_support/loopback_broker.h"
#include "test_support/test_certificates.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <mutex>
#include <poll.h>

namespace kt::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string User = "gateway";
const std::string Password = "broker-Pa55";
const std::string Key_Pass = "key-Pa55";

// The order must match the listener list that SetUp passes to LoopbackBroker, because
// broker->port() is asked by this value.
enum Listener { Plain, WithPassword, Tls, TlsClientCert, TlsExpired, WithAcl };

// Turns on TLS with server authentication against a certificate from the Certificates folder; it
// changes s in place and returns it, so the calls can be chained.
MqttSettings& server_auth(MqttSettings& s, const char* trusted = "ca.pem") {
    s.tls.enabled = true;
    s.tls.server_auth = true;
    s.tls.server_cert = trusted;
    return s;
}

// Adds client authentication with the certificate and key that SetUp writes; that key opens only
// with Key_Pass.
MqttSettings& client_cert(MqttSettings& s, const char* pass) {
    s.tls.client_auth = true;
    s.tls.ca_cert = "ca.pem";
    s.tls.client_cert = "client.pem";
    s.tls.client_key = "client.key";
    s.tls.key_pass = pass;
    return s;
}

// The broker with one listener per way of connecting, its certificates made now, and the
// project's Certificates folder with the files the gateway would be given.
class BrokerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mosquitto_installed())
            GTEST_SKIP() << "the mosquitto broker is not installed (" << Mosquitto_Binary
                         << "); scripts/setup.sh installs it";
        TestKey ca_key = new_test_key();
        TestCert ca = make_test_cert(ca_key.get(), cert_fields("Test CA", true));
        TestKey other_key = new_test_key();
        TestCert other_ca = make_test_cert(other_key.get(), cert_fields("Other CA", true));
        TestKey server_key = new_test_key();
        // Made out to localhost, valid from an hour ago for a day, so the name check passes only
        // when the host is given as localhost.
        TestCert server =
            make_test_cert(server_key.get(), cert_fields("localhost", false, -3600, 86400, "DNS:localhost"),
                           ca.get(), ca_key.get());
        // The same key and name, valid only from 10 days ago until yesterday, for the TlsExpired
        // listener.
        TestCert expired = make_test_cert(
            server_key.get(), cert_fields("localhost", false, -86400 * 10, -86400, "DNS:localhost"), ca.get(),
            ca_key.get());
        TestKey client_key = new_test_key();
        TestCert client = make_test_cert(client_key.get(), cert_fields("gateway"), ca.get(), ca_key.get());

        const std::vector<std::string> server_files = {"certfile DIR/server.pem", "keyfile DIR/server.key"};
        auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        // One listener per Listener value, in the same order. They are plain, password, TLS, TLS
        // requiring a client certificate from ca.pem's CA, TLS with the expired certificate, and
        // one whose access rules refuse plant/secret/#.
        broker = std::make_unique<LoopbackBroker>(
            std::vector<LoopbackBroker::Listener>{
                {{"allow_anonymous true"}},
                {{"allow_anonymous false", "password_file DIR/passwords"}},
                {with({"allow_anonymous true"}, server_files)},
                {with({"allow_anonymous true", "cafile DIR/ca.pem", "require_certificate true"},
                      server_files)},
                {{"allow_anonymous true", "certfile DIR/expired.pem", "keyfile DIR/server.key"}},
                {refusing_subscriptions_lines()},
            },
            std::vector<std::pair<std::string, std::string>>{
                {"ca.pem", cert_pem(ca.get())},
                {"server.pem", cert_pem(server.get())},
                {"server.key", key_pem(server_key.get())},
                {"expired.pem", cert_pem(expired.get())},
                {"dynsec.json", refusing_subscriptions_config("plant/secret/#")}},
            User, Password);
        ASSERT_TRUE(broker->ready()) << broker->log();

        // broker.pem is the server certificate itself, so one case can trust it directly instead
        // of its CA; client.key is written protected by Key_Pass.
        const fs::path certs = project.path() / "Certificates";
        fs::create_directories(certs);
        ASSERT_TRUE(write_file_atomic(certs / "ca.pem", cert_pem(ca.get())).ok());
        ASSERT_TRUE(write_file_atomic(certs / "other-ca.pem", cert_pem(other_ca.get())).ok());
        ASSERT_TRUE(write_file_atomic(certs / "broker.pem", cert_pem(server.get())).ok());
        ASSERT_TRUE(write_file_atomic(certs / "client.pem", cert_pem(client.get())).ok());
        ASSERT_TRUE(write_file_atomic(certs / "client.key", key_pem(client_key.get(), Key_Pass)).ok());
    }

    // gw is the gateway's identifier; the probe connects as gw-test, as the end of the first test
    // checks in the broker log.
    MqttSettings settings(Listener listener, const std::string& host = "127.0.0.1") const {
        MqttSettings s;
        s.host = host;
        s.port = broker->port(listener);
        s.client_id = "gw";
        s.keep_alive = 30;
        s.certificates_dir = project.path() / "Certificates";
        return s;
    }
    /// To the listener that asks for a user name and password.
    MqttSettings with_password(const std::string& password) const {
        MqttSettings s = settings(WithPassword);
        s.user = User;
        s.password = password;
        return s;
    }
    /// TLS to `listener` by the name its certificate is made out to, checked against `trusted`.
    MqttSettings checked_tls(Listener listener = Tls, const char* trusted = "ca.pem") const {
        MqttSettings s = settings(listener, "localhost");
        return server_auth(s, trusted);
    }

    TempDir project;
    std::unique_ptr<LoopbackBroker> broker;
};

TEST_F(BrokerFixture, ConnectionTestAgainstALoopbackBroker) {
    SilentListener silent;
    const int nobody = free_loopback_port();
    struct Case {
        const char* name;
        std::function<MqttSettings()> make;
        MqttOutcome outcome;
        std::string text; ///< the start of the result's text
    };
    // Settings are built only when a case runs. With a 1 s wait for the broker, every result must
    // come within 3 s.
    const std::vector<Case> cases = {
        {"plain", [&] { return settings(Plain); }, MqttOutcome::Connected, "connected in "},
        {"user name and password", [&] { return with_password(Password); }, MqttOutcome::Connected,
         "connected in "},
        {"wrong password", [&] { return with_password("not-" + Password); }, MqttOutcome::BrokerRefused,
         "the broker refused the connection: "},
        {"TLS with server authentication", [&] { return checked_tls(); }, MqttOutcome::Connected,
         "connected in "},
        {"TLS with the broker's own certificate as the server certificate",
         [&] { return checked_tls(Tls, "broker.pem"); }, MqttOutcome::Connected, "connected in "},
        {"TLS without server authentication",
         [&] {
             // TLS is on but server_auth stays off, so the broker's certificate is not checked and
             // the connection succeeds.
             MqttSettings s = settings(Tls);
             s.tls.enabled = true;
             return s;
         },
         MqttOutcome::Connected, "connected in "},
        {"unknown CA", [&] { return checked_tls(Tls, "other-ca.pem"); }, MqttOutcome::Tls,
         "TLS handshake failed: unknown CA"},
        {"name mismatch",
         [&] {
             // The right listener and CA, but the host is an address the certificate does not
             // name.
             MqttSettings s = settings(Tls, "127.0.0.1");
             return server_auth(s);
         },
         MqttOutcome::Tls,
         "TLS handshake failed: name mismatch: the broker's certificate is not made out to 127.0.0.1"},
        {"expired server certificate", [&] { return checked_tls(TlsExpired); }, MqttOutcome::Tls,
         "TLS handshake failed: the broker's certificate has expired"},
        {"client certificate required and given",
         [&] {
             MqttSettings s = checked_tls(TlsClientCert);
             return client_cert(s, Key_Pass.c_str());
         },
         MqttOutcome::Connected, "connected in "},
        {"client certificate required and missing", [&] { return checked_tls(TlsClientCert); },
         MqttOutcome::Tls, "TLS handshake failed: the broker requires a client certificate"},
        {"key pass phrase wrong",
         [&] {
             // The client key does not open with "wrong", so the probe stops with a Settings
             // outcome before the handshake.
             MqttSettings s = checked_tls(TlsClientCert);
             return client_cert(s, "wrong");
         },
         MqttOutcome::Settings, "client key \"client.key\": does not open with the stored pass phrase"},
        {"TLS to a plain listener",
         [&] {
             MqttSettings s = settings(Plain);
             s.tls.enabled = true;
             return s;
         },
         MqttOutcome::Tls, "TLS handshake failed"},
        {"plain to a TLS listener", [&] { return settings(Tls); }, MqttOutcome::Closed,
         "the broker closed the connection without an answer (does it expect TLS on this port?)"},
        {"nothing listens",
         [&] {
             // A port that was free when asked, so the connection is refused rather than left
             // waiting.
             MqttSettings s = settings(Plain);
             s.port = nobody;
             return s;
         },
         MqttOutcome::Refused, "connection refused by 127.0.0.1 port " + std::to_string(nobody)},
        {"accepts and never answers",
         [&] {
             MqttSettings s = settings(Plain);
             s.port = silent.port();
             return s;
         },
         MqttOutcome::NoAnswer,
         "no answer from the broker at 127.0.0.1 port " + std::to_string(silent.port()) + " within 1 s"},
        {"no broker", [&] { return MqttSettings{}; }, MqttOutcome::Settings, "no broker address is set"},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const MqttProbeResult r = probe_mqtt(c.make(), {}, std::chrono::seconds{1});
        EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.text;
        EXPECT_EQ(r.text.substr(0, c.text.size()), c.text) << c.name;
        // Neither the password nor the key pass phrase may appear in the result text, whatever the
        // outcome.
        EXPECT_EQ(r.text.find(Password), std::string::npos) << c.name;
        EXPECT_EQ(r.text.find(Key_Pass), std::string::npos) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{3}) << c.name;
    }
    // The broker saw the test's own identifier, never the gateway's.
    broker->stop();
    const std::string log = broker->log();
    EXPECT_NE(log.find(" as gw-test "), std::string::npos) << log;
    EXPECT_EQ(log.find(" as gw "), std::string::npos) << log;
}

// Leaves a retained QoS 1 message on the broker before a test subscribes. The loop runs about a
// second (20 × 50 ms), so the publish goes out before the disconnect.
void publish_retained(int port, const std::string& topic, const std::string& payload) {
    mosquitto* m = mosquitto_new("publisher", true, nullptr);
    ASSERT_EQ(mosquitto_connect(m, "127.0.0.1", port, 30), MOSQ_ERR_SUCCESS);
    int mid = 0;
    mosquitto_publish(m, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, true);
    for (int i = 0; i < 20; ++i)
        mosquitto_loop(m, 50, 1);
    mosquitto_disconnect(m);
    mosquitto_destroy(m);
}

// A success says whether TLS was used, whether the broker's certificate was checked and, where
// one was given, that the client certificate was accepted.
TEST_F(BrokerFixture, ASuccessSaysHowTheConnectionIsSecured) {
    struct Case {
        const char* name;
        std::function<MqttSettings()> make;
        std::string said; ///< after "connected in N ms" and the address that took the connection
    };
    const std::vector<Case> cases = {
        {"plain", [&] { return settings(Plain); }, " without TLS"},
        {"TLS with server authentication", [&] { return checked_tls(); },
         " with TLS; the broker's certificate was checked against \"ca.pem\""},
        {"TLS without server authentication",
         [&] {
             MqttSettings s = settings(Tls);
             s.tls.enabled = true;
             return s;
         },
         " with TLS; the broker's certificate was not checked (server authentication is off)"},
        {"TLS with a client certificate",
         [&] {
             MqttSettings s = checked_tls(TlsClientCert);
             return client_cert(s, Key_Pass.c_str());
         },
         " with TLS; the broker's certificate was checked against \"ca.pem\"; the broker accepted the client "
         "certificate \"client.pem\""},
    };
    for (const Case& c : cases) {
        const MqttSettings s = c.make();
        const MqttProbeResult r = probe_mqtt(s);
        ASSERT_EQ(r.outcome, MqttOutcome::Connected) << c.name << ": " << r.text;
        // took rebuilds the start of the text from the reported time, so the comparison holds
        // however long the connection took.
        const std::string took = "connected in " + std::to_string(r.took.count()) + " ms";
        if (s.host == "127.0.0.1")
            EXPECT_EQ(r.text, took + c.said) << c.name;
        else {
            // By name: the address that took it, after ::1 where the host table names it first.
            EXPECT_EQ(r.text.rfind(took + " to 127.0.0.1", 0), 0u) << c.name << ": " << r.text;
            EXPECT_TRUE(r.text.ends_with(c.said)) << c.name << ": " << r.text;
        }
    }
}

// A name stands for more than one address (Debian's host table names ::1 and then 127.0.0.1
// "localhost"): each is tried in turn until one takes the connection, which is named, and an
// address that refuses it is said; when none takes it, each address is named with its failure.
TEST_F(BrokerFixture, EveryAddressOfANameIsTriedInTurn) {
    const int nobody = free_loopback_port();
    struct Case {
        const char* name;
        std::vector<std::string> addresses;
        int port; ///< 0: the plain listener's
        MqttOutcome outcome;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"the first refuses, the second answers",
         {"::1", "127.0.0.1"},
         0,
         MqttOutcome::Connected,
         {"connected in ", " to 127.0.0.1 (after ::1: ", " without TLS"}},
        {"the first answers", {"127.0.0.1", "::1"}, 0, MqttOutcome::Connected, {" to 127.0.0.1 without TLS"}},
        {"none takes it",
         {"127.0.0.1", "::1"},
         nobody,
         MqttOutcome::Refused,
         {"no connection to broker.test port " + std::to_string(nobody) +
          " at any of its 2 addresses: " + "127.0.0.1: connection refused (nothing listens there); ::1: "}},
    };
    for (const Case& c : cases) {
        // broker.test is never looked up for real: lookUpWith replaces the lookup with the case's
        // list, and asked records that it was called once, for that name.
        MqttSettings s = settings(Plain, "broker.test");
        // Port 0 in a case keeps the plain listener's port from settings().
        if (c.port != 0)
            s.port = c.port;
        MqttClient client(s);
        std::vector<std::string> asked;
        client.lookUpWith([&](const std::string& host, int) {
            asked.push_back(host);
            return MqttAddressLookupResult{0, c.addresses};
        });
        const MqttProbeResult r = client.connect();
        client.disconnect();
        EXPECT_EQ(asked, std::vector<std::string>{"broker.test"}) << c.name;
        if (c.outcome == MqttOutcome::Refused)
            // ::1 refuses it too, or has no route where IPv6 is off.
            EXPECT_TRUE(r.outcome == MqttOutcome::Refused || r.outcome == MqttOutcome::Unreachable)
                << c.name << ": " << r.text;
        else
            EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.text;
        for (const std::string& words : c.said)
            EXPECT_NE(r.text.find(words), std::string::npos) << c.name << ": " << r.text;
    }
}

// One connection subscribes, reads the broker's answer to each filter and hands on what arrives:
// a filter the broker's access rules refuse and one that MQTT does not allow (never sent, since
// the broker would drop the connection for it) are named, the others are granted.
TEST_F(BrokerFixture, SubscribesReadsEverySubackAndReceives) {
    // The payload is given with its length, 3, and ends in the byte 0x01, which printable must
    // show as \x01.
    publish_retained(broker->port(WithAcl), "plant/cmd", std::string("42\x01", 3));
    MqttClient client(settings(WithAcl));
    std::vector<std::string> arrived;
    client.onMessage([&](const MqttMessage& message) {
        arrived.push_back(std::string(message.topic) + " " + printable(message.payload));
    });
    const MqttProbeResult r = client.connect();
    ASSERT_EQ(r.outcome, MqttOutcome::Connected) << r.text;
    // The result has one entry for each filter, in the order given, whether or not it was sent.
    const std::vector<MqttSubscription> subscribed =
        client.subscribe({"plant/cmd", "plant/secret/#", "plant/#/x", "plant/open/+"});
    struct Expected {
        const char* filter;
        bool granted;
        std::string refusal;
    };
    const std::vector<Expected> expected = {
        {"plant/cmd", true, ""},
        {"plant/secret/#", false,
         "the broker refused it (its access rules may not allow this client to read it)"},
        {"plant/#/x", false,
         "not a valid MQTT topic filter (\"#\" stands only as the last level, \"+\" only as a whole level)"},
        {"plant/open/+", true, ""},
    };
    ASSERT_EQ(subscribed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(subscribed[i].filter, expected[i].filter);
        EXPECT_EQ(subscribed[i].granted, expected[i].granted) << expected[i].filter;
        EXPECT_EQ(subscribed[i].refusal, expected[i].refusal) << expected[i].filter;
    }
    // The only message published is the retained plant/cmd, so exactly one arrival is expected
    // within the half second.
    EXPECT_TRUE(client.receive(std::chrono::steady_clock::now() + milliseconds{500}));
    EXPECT_TRUE(client.connected());
    EXPECT_EQ(arrived, std::vector<std::string>{"plant/cmd 42\\x01"});
    client.disconnect();
    broker->stop();
    EXPECT_EQ(broker->log().find("Invalid subscription"), std::string::npos) << broker->log();
}

// A connection that is lost while it is used ends the wait at once and is named with the time and
// what is known of the cause; MQTT 3.1.1, which the gateway speaks, gives no reason.
TEST_F(BrokerFixture, ALostConnectionIsNamedWithItsTime) {
    struct Case {
        const char* name;
        std::function<void()> disturb;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"another client takes the identifier",
         [&] {
             // A second client with the test's own identifier gw-test makes the broker drop the
             // client under test.
             mosquitto* other = mosquitto_new("gw-test", true, nullptr);
             mosquitto_connect(other, "127.0.0.1", broker->port(Plain), 30);
             for (int i = 0; i < 5; ++i)
                 mosquitto_loop(other, 50, 1);
             mosquitto_disconnect(other);
             mosquitto_loop(other, 50, 1);
             mosquitto_destroy(other);
         },
         "the broker closed the connection without a reason (MQTT 3.1.1 gives none; a broker does so "
         "when another client connects with the identifier \"gw-test\", or when it stops)"},
        {"the broker stops", [&] { broker->stop(); },
         "the broker closed the connection without a reason (MQTT 3.1.1 gives none; a broker does so "
         "when another client connects with the identifier \"gw-test\", or when it stops)"},
    };
    for (const Case& c : cases) {
        MqttClient client(settings(Plain));
        ASSERT_EQ(client.connect().outcome, MqttOutcome::Connected) << c.name;
        // The disturbance starts 300 ms into the wait, which is why the loss time must be at least
        // 300 ms.
        std::thread disturber([&] {
            std::this_thread::sleep_for(milliseconds{300});
            c.disturb();
        });
        const auto started = std::chrono::steady_clock::now();
        // The deadline is 5 s, but the loss must end the wait well before it, in under 3 s.
        const bool kept = client.receive(started + std::chrono::seconds{5});
        disturber.join();
        EXPECT_FALSE(kept) << c.name;
        EXPECT_FALSE(client.connected()) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{3}) << c.name;
        ASSERT_TRUE(client.loss().has_value()) << c.name;
        EXPECT_GE(client.loss()->after, milliseconds{300}) << c.name;
        // The time is written in seconds with a fraction, and the check expects it to be under one
        // second.
        EXPECT_TRUE(client.loss()->text.starts_with("connection lost after 0."))
            << c.name << ": " << client.loss()->text;
        EXPECT_TRUE(client.loss()->text.ends_with(" s: " + c.cause)) << c.name << ": " << client.loss()->text;
    }
}

// Each test is one TCP connection, the client's own: the broker's log shows no client that
// connected and said nothing, and under TLS no protocol error before the test's connection.
TEST_F(BrokerFixture, OneConnectionPerTest) {
    struct Case {
        const char* name;
        std::function<MqttSettings()> make;
        MqttOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"plain", [&] { return settings(Plain); }, MqttOutcome::Connected},
        {"wrong password", [&] { return with_password("not-" + Password); }, MqttOutcome::BrokerRefused},
        {"TLS with server authentication", [&] { return checked_tls(); }, MqttOutcome::Connected},
        {"TLS with a client certificate",
         [&] {
             MqttSettings s = checked_tls(TlsClientCert);
             return client_cert(s, Key_Pass.c_str());
         },
         MqttOutcome::Connected},
    };
    for (const Case& c : cases) {
        // Only the log written after this mark is searched, so the connections of earlier cases
        // are not counted.
        const std::size_t mark = broker->log_mark();
        const MqttProbeResult r = probe_mqtt(c.make());
        EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.text;
        const std::string log = broker->log_since(mark, " disconnected");
        std::size_t connections = 0;
        // Counts every "New connection from" line; more than one would mean an extra TCP
        // connection, such as a separate check before the real one.
        for (std::size_t at = log.find("New connection from"); at != std::string::npos;
             at = log.find("New connection from", at + 1))
            ++connections;
        EXPECT_EQ(connections, 1u) << c.name << ":\n" << log;
        EXPECT_EQ(log.find("<unknown> closed its connection"), std::string::npos) << c.name << ":\n" << log;
        // "rotocol error" matches both "Protocol error" and "protocol error".
        EXPECT_EQ(log.find("rotocol error"), std::string::npos) << c.name << ":\n" << log;
    }
}

// The test never leaves a session on the broker, whatever the gateway's Clean Session says: a
// second test finds no session, and no offline subscription is kept.
TEST_F(BrokerFixture, TheTestAlwaysStartsACleanSession) {
    MqttSettings s = settings(Plain);
    s.clean_session = false;
    const std::size_t mark = broker->log_mark();
    for (int i = 0; i < 2; ++i) {
        MqttClient client(s);
        ASSERT_EQ(client.connect().outcome, MqttOutcome::Connected);
        // The subscription is what a kept session would carry over to the second connection.
        client.subscribe({"plant/#"});
        client.disconnect();
    }
    const std::string log = broker->log_since(mark);
    EXPECT_NE(log.find(" as gw-test (p2, c1, k30)"), std::string::npos) << log;
    EXPECT_EQ(log.find(" as gw-test (p2, c0"), std::string::npos) << log;
}

// The keep-alive the test sends: the configured one where libmosquitto and MQTT can send it, and
// otherwise the nearest one with a note that says so.
TEST(KeepAliveForTest, AdjustedOnlyWhereItMustBeAndSaidSo) {
    struct Case {
        int configured;
        int used;
        std::string note;
    };
    // 0 and values from 5 to 65535 pass as they are. A value below 5 other than 0, such as 3 or
    // -1, becomes 5, and 70000 becomes 65535, each with its note.
    const std::vector<Case> cases = {
        {0, 0, ""},
        {5, 5, ""},
        {65535, 65535, ""},
        {3, 5, "the keep-alive of 3 s is below the 5 s the test client can send; the test uses 5 s"},
        {-1, 5, "the keep-alive of -1 s is below the 5 s the test client can send; the test uses 5 s"},
        {70000, 65535,
         "the keep-alive of 70000 s is more than MQTT can carry (65535 s); the test uses 65535 s"},
    };
    for (const Case& c : cases) {
        const AdjustedValue v = keep_alive_for_test(c.configured);
        EXPECT_EQ(v.used, c.used) << c.configured;
        EXPECT_EQ(v.note, c.note) << c.configured;
    }
}

TEST_F(BrokerFixture, CancelStopsTheWait) {
    SilentListener silent;
    // The silent listener accepts and never answers, so only the cancel, set after 300 ms, can end
    // the probe within 3 s.
    MqttSettings s = settings(Plain);
    s.port = silent.port();
    std::atomic<bool> cancel{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds{300});
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    const MqttProbeResult r = probe_mqtt(s, ProbeControl{&cancel});
    stopper.join();
    EXPECT_EQ(r.outcome, MqttOutcome::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{3});
}

// Under MQTT 5 each subscription gets an identifier, a message says which subscriptions it came
// for, whether the broker kept it from before, and a refusal and an acknowledgement carry the
// broker's reason.
TEST_F(BrokerFixture, Mqtt5SaysWhyAndForWhich) {
    publish_retained(broker->port(WithAcl), "plant/kept", "old");
    // The suffix -watch names this client. V5OrV311 tries MQTT 5 first, and protocol() then
    // reports 5 from this broker.
    MqttClient client(settings(WithAcl), "-watch", MqttVersion::V5OrV311);
    struct Arrived {
        std::string topic;
        bool retained;
        std::vector<int> ids;
    };
    std::vector<Arrived> arrived;
    client.onMessage([&](const MqttMessage& m) {
        arrived.push_back(
            {std::string(m.topic), m.retained, {m.subscriptions.begin(), m.subscriptions.end()}});
    });
    ASSERT_EQ(client.connect().outcome, MqttOutcome::Connected);
    EXPECT_EQ(client.protocol(), 5);
    const std::vector<MqttSubscription> subs =
        client.subscribe({"plant/kept", "plant/secret/#", "plant/#"}, 2);
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[0].id, 1);
    EXPECT_FALSE(subs[1].granted);
    EXPECT_EQ(subs[1].refusal,
              "the broker refused it: not authorised (its access rules do not allow this client to read it)");
    EXPECT_EQ(subs[2].id, 3);

    struct Case {
        const char* name;
        MqttPublication message;
        bool ok;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"QoS 0",
         {"plant/live", "1", 0, false},
         true,
         "published with QoS 0 (the broker does not acknowledge QoS 0)"},
        {"QoS 1 to a subscriber",
         {"plant/live", "2", 1, false},
         true,
         "published with QoS 1; the broker acknowledged it"},
        {"QoS 1 to no subscriber",
         {"elsewhere/x", "3", 1, false},
         true,
         "published with QoS 1; the broker acknowledged it and said that no client subscribes to it now (is "
         "the "
         "gateway connected?)"},
        {"QoS 2", {"elsewhere/y", "4", 2, false}, true, "published with QoS 2; the broker acknowledged it"},
        {"a filter is no topic",
         {"plant/+", "4", 1, false},
         false,
         "not sent: not a topic one can publish on (\"+\" and \"#\" stand only in filters)"},
    };
    // A second client publishes, so the watching client receives the messages as any other
    // subscriber would.
    MqttClient sender(settings(WithAcl), "-send", MqttVersion::V5OrV311);
    ASSERT_EQ(sender.connect().outcome, MqttOutcome::Connected);
    for (const Case& c : cases) {
        const MqttPublishResult r = sender.publish(c.message);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
    }
    EXPECT_TRUE(client.receive(std::chrono::steady_clock::now() + milliseconds{300}));
    // The retained message twice (once for each subscription it matches), then each live one twice.
    std::vector<std::string> seen;
    for (const Arrived& a : arrived)
        seen.push_back(a.topic + (a.retained ? " retained" : "") + " " + ::testing::PrintToString(a.ids));
    // Arrival order is not fixed, so the lines are sorted before comparing. The elsewhere topics
    // match no filter. plant/live was published twice, with QoS 0 and QoS 1, and each copy matches
    // only plant/#, identifier 3.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"plant/kept retained { 1 }", "plant/kept retained { 3 }",
                                              "plant/live { 3 }", "plant/live { 3 }"}));
}

// A broker of MQTT 3.1.1 only refuses the version of an MQTT 5 CONNECT, or cannot read it and
// closes the connection without an answer; either way the client asks again in 3.1.1 on the same
// address and says why. A client of 3.1.1, as the connection test is, asks only once.
class V311OnlyBroker {
public:
    // The address is zeroed, so the port is 0 and the system picks a free loopback port; serve
    // runs on its own thread until the object is destroyed.
    explicit V311OnlyBroker(bool refuses_5 = true) : refuses_5_(refuses_5) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 4);
        port_ = bound_port(fd_);
        thread_ = std::thread([this] { serve(); });
    }
    // serve checks stop_ every 50 ms, so the join waits about that long, plus any 1 s receive
    // still in progress.
    ~V311OnlyBroker() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    V311OnlyBroker(const V311OnlyBroker&) = delete;
    V311OnlyBroker& operator=(const V311OnlyBroker&) = delete;
    int port() const { return port_; }
    // Returns a copy under the lock, because serve appends to the list from its own thread.
    std::vector<int> levels() {
        std::lock_guard<std::mutex> hold(lock_);
        return levels_;
    }

private:
    // One connection at a time: it reads the CONNECT, records its protocol level, answers or not,
    // and closes.
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms poll keeps the loop checking stop_ while no client connects.
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            unsigned char packet[256] = {};
            // The 1 s receive limit keeps a client that sends nothing from holding up the loop.
            timeval wait{1, 0};
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            const ssize_t n = recv(c, packet, sizeof packet, 0);
            // CONNECT: type, remaining length, then "\0\4MQTT" and the protocol level.
            const int level = n > 8 ? packet[8] : -1;
            {
                std::lock_guard<std::mutex> hold(lock_);
                levels_.push_back(level);
            }
            // Return code 0 accepts level 4; 1 is MQTT 3.1.1's refusal of an unacceptable protocol
            // version.
            const unsigned char connack[4] = {0x20, 0x02, 0x00,
                                              static_cast<unsigned char>(level == 4 ? 0 : 1)};
            // With refuses_5_ false, a level-5 CONNECT gets no reply and is closed, which plays
            // the broker that cannot read it. MSG_NOSIGNAL keeps a client that already closed from
            // raising SIGPIPE in the test.
            if (level == 4 || refuses_5_)
                send(c, connack, sizeof connack, MSG_NOSIGNAL);
            if (level == 4)
                recv(c, packet, sizeof packet, 0); // until the DISCONNECT or the time-out
            close(c);
        }
    }

    bool refuses_5_ = true;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    // The level of each CONNECT in arrival order, -1 where fewer than nine bytes came; it is
    // shared with the test thread under lock_.
    std::vector<int> levels_;
};

TEST(MqttVersions, AskedAgainWithMqtt311WhereTheBrokerRefuses5) {
    struct Case {
        MqttVersion version;
        bool refuses_5; ///< else it closes the connection without an answer
        std::vector<int> levels;
        std::string said;
    } cases[] = {
        {MqttVersion::V5OrV311, true, {5, 4}, " (MQTT 3.1.1: the broker refused MQTT 5) without TLS"},
        {MqttVersion::V5OrV311,
         false,
         {5, 4},
         " (MQTT 3.1.1: the broker closed the connection when asked for MQTT 5) without TLS"},
        {MqttVersion::V311, true, {4}, " ms without TLS"},
    };
    // A new peer for each case, so levels() holds only that case's CONNECTs: {5, 4} when the
    // client falls back, and {4} when it asks in 3.1.1 alone.
    for (const Case& c : cases) {
        V311OnlyBroker peer(c.refuses_5);
        MqttSettings s;
        s.host = "127.0.0.1";
        s.port = peer.port();
        s.client_id = "gw";
        MqttClient client(s, "-watch", c.version);
        const MqttProbeResult r = client.connect();
        EXPECT_EQ(r.outcome, MqttOutcome::Connected) << r.text;
        EXPECT_TRUE(r.text.ends_with(c.said)) << r.text;
        // Whatever was asked first, the connection ends at level 4.
        EXPECT_EQ(client.protocol(), 4);
        client.disconnect();
        EXPECT_EQ(peer.levels(), c.levels);
    }
}

} // namespace
} // namespace kt::test
