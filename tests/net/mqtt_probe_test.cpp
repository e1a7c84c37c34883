#include "net/mqtt_probe.h"

#include "common/files.h"
#include "test_support/loopback_broker.h"
#include "test_support/test_certificates.h"

#include <functional>
#include <gtest/gtest.h>
#include <mosquitto.h>

namespace kt::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string User = "gateway";
const std::string Password = "broker-Pa55";
const std::string Key_Pass = "key-Pa55";

enum Listener { Plain, WithPassword, Tls, TlsClientCert, TlsExpired };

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
        TestCert server =
            make_test_cert(server_key.get(), cert_fields("localhost", false, -3600, 86400, "DNS:localhost"),
                           ca.get(), ca_key.get());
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
        broker = std::make_unique<LoopbackBroker>(
            std::vector<LoopbackBroker::Listener>{
                {{"allow_anonymous true"}},
                {{"allow_anonymous false", "password_file DIR/passwords"}},
                {with({"allow_anonymous true"}, server_files)},
                {with({"allow_anonymous true", "cafile DIR/ca.pem", "require_certificate true"},
                      server_files)},
                {{"allow_anonymous true", "certfile DIR/expired.pem", "keyfile DIR/server.key"}},
            },
            std::vector<std::pair<std::string, std::string>>{{"ca.pem", cert_pem(ca.get())},
                                                             {"server.pem", cert_pem(server.get())},
                                                             {"server.key", key_pem(server_key.get())},
                                                             {"expired.pem", cert_pem(expired.get())}},
            User, Password);
        ASSERT_TRUE(broker->ready()) << broker->log();

        const fs::path certs = project.path() / "Certificates";
        fs::create_directories(certs);
        ASSERT_TRUE(write_file_atomic(certs / "ca.pem", cert_pem(ca.get())).ok());
        ASSERT_TRUE(write_file_atomic(certs / "other-ca.pem", cert_pem(other_ca.get())).ok());
        ASSERT_TRUE(write_file_atomic(certs / "broker.pem", cert_pem(server.get())).ok());
        ASSERT_TRUE(write_file_atomic(certs / "client.pem", cert_pem(client.get())).ok());
        ASSERT_TRUE(write_file_atomic(certs / "client.key", key_pem(client_key.get(), Key_Pass)).ok());
    }

    MqttSettings settings(Listener listener, const std::string& host = "127.0.0.1") const {
        MqttSettings s;
        s.host = host;
        s.port = broker->port(listener);
        s.client_id = "gw";
        s.keep_alive = 30;
        s.certificates_dir = project.path() / "Certificates";
        return s;
    }

    TempDir project;
    std::unique_ptr<LoopbackBroker> broker;
};

MqttSettings& server_auth(MqttSettings& s, const char* trusted = "ca.pem") {
    s.tls.enabled = true;
    s.tls.server_auth = true;
    s.tls.server_cert = trusted;
    return s;
}

MqttSettings& client_cert(MqttSettings& s, const char* pass) {
    s.tls.client_auth = true;
    s.tls.ca_cert = "ca.pem";
    s.tls.client_cert = "client.pem";
    s.tls.client_key = "client.key";
    s.tls.key_pass = pass;
    return s;
}

TEST_F(BrokerFixture, ConnectionTestAgainstALoopbackBroker) {
    SilentListener silent;
    const int nobody = free_loopback_port();
    struct Case {
        const char* name;
        std::function<MqttSettings()> make;
        MqttOutcome outcome;
        std::string text; ///< the start of the result's text
    };
    const std::vector<Case> cases = {
        {"plain", [&] { return settings(Plain); }, MqttOutcome::Connected, "connected in "},
        {"user name and password",
         [&] {
             MqttSettings s = settings(WithPassword);
             s.user = User;
             s.password = Password;
             return s;
         },
         MqttOutcome::Connected, "connected in "},
        {"wrong password",
         [&] {
             MqttSettings s = settings(WithPassword);
             s.user = User;
             s.password = "not-" + Password;
             return s;
         },
         MqttOutcome::BrokerRefused, "the broker refused the connection: "},
        {"TLS with server authentication",
         [&] {
             MqttSettings s = settings(Tls, "localhost");
             return server_auth(s);
         },
         MqttOutcome::Connected, "connected in "},
        {"TLS with the broker's own certificate as the server certificate",
         [&] {
             MqttSettings s = settings(Tls, "localhost");
             return server_auth(s, "broker.pem");
         },
         MqttOutcome::Connected, "connected in "},
        {"TLS without server authentication",
         [&] {
             MqttSettings s = settings(Tls);
             s.tls.enabled = true;
             return s;
         },
         MqttOutcome::Connected, "connected in "},
        {"unknown CA",
         [&] {
             MqttSettings s = settings(Tls, "localhost");
             return server_auth(s, "other-ca.pem");
         },
         MqttOutcome::Tls, "TLS handshake failed: unknown CA"},
        {"name mismatch",
         [&] {
             MqttSettings s = settings(Tls, "127.0.0.1");
             return server_auth(s);
         },
         MqttOutcome::Tls,
         "TLS handshake failed: name mismatch: the broker's certificate is not made out to 127.0.0.1"},
        {"expired server certificate",
         [&] {
             MqttSettings s = settings(TlsExpired, "localhost");
             return server_auth(s);
         },
         MqttOutcome::Tls, "TLS handshake failed: the broker's certificate has expired"},
        {"client certificate required and given",
         [&] {
             MqttSettings s = settings(TlsClientCert, "localhost");
             return client_cert(server_auth(s), Key_Pass.c_str());
         },
         MqttOutcome::Connected, "connected in "},
        {"client certificate required and missing",
         [&] {
             MqttSettings s = settings(TlsClientCert, "localhost");
             return server_auth(s);
         },
         MqttOutcome::Tls, "TLS handshake failed: the broker requires a client certificate"},
        {"key pass phrase wrong",
         [&] {
             MqttSettings s = settings(TlsClientCert, "localhost");
             return client_cert(server_auth(s), "wrong");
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
        const MqttProbeResult r = probe_mqtt(c.make(), {}, nullptr, std::chrono::seconds{1});
        EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.text;
        EXPECT_EQ(r.text.substr(0, c.text.size()), c.text) << c.name;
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

TEST_F(BrokerFixture, ListensToTheSubscribeTopics) {
    publish_retained(broker->port(Plain), "plant/setpoint", std::string("42\x01", 3));
    MqttListen listen;
    listen.topics = {"plant/#"};
    listen.duration = std::chrono::seconds{1};
    std::vector<std::string> arrived;
    listen.on_message = [&](const std::string& topic, std::string_view payload) {
        arrived.push_back(topic + " " + printable(payload));
    };
    const MqttProbeResult r = probe_mqtt(settings(Plain), {}, &listen);
    EXPECT_EQ(r.outcome, MqttOutcome::Connected) << r.text;
    EXPECT_EQ(arrived, std::vector<std::string>{"plant/setpoint 42\\x01"});
}

TEST_F(BrokerFixture, CancelStopsTheWait) {
    SilentListener silent;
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

} // namespace
} // namespace kt::test
