/*
 * Drives a test MQTT connection with libmosquitto and explains every outcome in words. connect
 * checks the settings and builds an OpenSSL context of its own, whose callbacks record why a
 * handshake failed. It resolves the broker's name on a detached thread with a time limit, then
 * tries each address in turn, sharing out the time left, and asks again with MQTT 3.1.1 when the
 * broker refuses MQTT 5. libmosquitto callbacks write into MqttClient::State through the user
 * pointer while subscribe, receive and publish run mosquitto_loop in short slices until an answer,
 * a loss, a cancel or the deadline. These three act only after connect succeeded, and each holds
 * SIGPIPE back while it runs.
 */
#include "net/mqtt_client.h"

#include "net/certificate_check.h"
#include "net/openssl_files.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <mutex>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <optional>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kt {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Failures found before any waiting, such as bad settings, keep the default of zero for the time
// taken.
MqttProbeResult outcome(MqttOutcome what, std::string text, milliseconds took = milliseconds{0}) {
    return {what, std::move(text), took};
}

// Whole seconds are shown in seconds, anything else in milliseconds: 5000 ms gives "5 s", 2500 ms
// gives "2500 ms".
std::string seconds_text(milliseconds limit) {
    const long long s = limit.count() / 1000;
    return s * 1000 == limit.count() ? std::to_string(s) + " s" : std::to_string(limit.count()) + " ms";
}

// A broker written as a URL ("mqtts://broker.example:8883/") is tried by its host name; the port
// is the configured one.
std::string host_of(std::string text) {
    const std::size_t scheme = text.find("://");
    if (scheme != std::string::npos)
        text.erase(0, scheme + 3);
    const std::size_t path = text.find('/');
    if (path != std::string::npos)
        text.erase(path);
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    else if (std::count(text.begin(), text.end(), ':') == 1)
        text.erase(text.find(':'));
    return text;
}

// The buffer is sized for an IPv6 address, which also holds an IPv4 one; the result decides
// whether the broker's certificate is matched by IP address or by host name.
bool is_ip_literal(const std::string& host) {
    unsigned char buf[sizeof(struct in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// Keeps a broken connection from ending the program: a write to a socket the peer closed raises
// SIGPIPE, which is held back on this thread while the test runs and dropped afterwards.
class SigpipeBlock {
public:
    // The previous mask is saved so that the destructor restores exactly what the thread had.
    SigpipeBlock() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    // A SIGPIPE raised while blocked stays pending. A zero-wait sigtimedwait takes it off before
    // the old mask returns, since unblocking it would deliver it, and its default action ends the
    // process.
    ~SigpipeBlock() {
        sigset_t pending;
        sigemptyset(&pending);
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec none{0, 0};
            sigtimedwait(&pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t old_;
};

// ---- Name resolution, bounded: the look-up runs on a thread of its own, which is left to
// finish alone when the time limit or a cancel comes first.

struct Lookup {
    // Guards the fields below, which the look-up thread writes once and connect polls.
    std::mutex lock;
    // Set last, under the lock, so that connect reads error and addresses only after both are
    // written.
    bool done = false;
    int error = 0;
    std::vector<std::string> addresses; ///< numeric, in the order the look-up gave them
};

// An address that getnameinfo cannot render comes back empty, and the caller skips it.
std::string numeric(const sockaddr* address, socklen_t length) {
    char text[NI_MAXHOST] = {};
    if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

// Every address of the name, each once, in the system's order.
MqttAddressLookupResult system_lookup(const std::string& host, int port) {
    // AF_UNSPEC asks for IPv4 and IPv6 alike, and SOCK_STREAM keeps the list to stream sockets;
    // the same numeric address can still come back more than once, and the find below drops the
    // repeats.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    MqttAddressLookupResult result;
    result.error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    // On a look-up error the list is not walked, and the error code is returned with no addresses.
    for (addrinfo* a = result.error == 0 ? found : nullptr; a; a = a->ai_next) {
        const std::string address = numeric(a->ai_addr, a->ai_addrlen);
        if (!address.empty() &&
            std::find(result.addresses.begin(), result.addresses.end(), address) == result.addresses.end())
            result.addresses.push_back(address);
    }
    if (found)
        freeaddrinfo(found);
    return result;
}

void run_lookup(const std::shared_ptr<Lookup>& lookup, const MqttAddressLookup& look_up, std::string host,
                int port) {
    // A look-up set with lookUpWith replaces the system's; either way the result is published
    // under the lock.
    MqttAddressLookupResult found = look_up ? look_up(host, port) : system_lookup(host, port);
    std::lock_guard<std::mutex> hold(lookup->lock);
    lookup->error = found.error;
    lookup->addresses = std::move(found.addresses);
    lookup->done = true;
}

// ---- TLS, with an SSL context of our own so that the reason of a failed handshake is known.

struct TlsState {
    // Each field keeps only the first event it sees; connect resets the whole state before every
    // attempt.
    long verify_error = X509_V_OK;
    int alert = -1;                 ///< the first alert the broker sent, or -1
    bool certificate_asked = false; ///< the broker asked for a client certificate
};

struct SslCtxFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;

// The TlsState reached here is the one make_tls stored as the context's app data, which is the
// client State's own tls member.
TlsState* state_of(const SSL* ssl) {
    return static_cast<TlsState*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
}

// Returns ok unchanged, so OpenSSL's verdict stands; it only notes the first error of the chain so
// that the failure can be named later.
int remember_verify(int ok, X509_STORE_CTX* store) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    TlsState* state = ssl ? state_of(ssl) : nullptr;
    if (!ok && state && state->verify_error == X509_V_OK)
        state->verify_error = X509_STORE_CTX_get_error(store);
    return ok;
}

// For alerts OpenSSL packs the level in the high byte and the description in the low byte; only
// fatal alerts read from the broker are kept, and only the first one.
void remember_alert(const SSL* ssl, int where, int value) {
    if ((where & SSL_CB_READ_ALERT) == 0)
        return;
    TlsState* state = state_of(ssl);
    if (state && state->alert < 0 && (value >> 8) == SSL3_AL_FATAL)
        state->alert = value & 0xff;
}

// Under TLS 1.3 a broker refuses a client certificate after the handshake, and its alert can be
// lost when it closes at once; that it asked for one is known from the handshake itself.
void remember_request(int write_p, int, int content_type, const void* buf, std::size_t len, SSL* ssl, void*) {
    // Only incoming handshake records are examined; the first byte of a handshake message is its
    // type.
    if (write_p || content_type != SSL3_RT_HANDSHAKE || len == 0)
        return;
    TlsState* state = state_of(ssl);
    if (state && static_cast<const unsigned char*>(buf)[0] == SSL3_MT_CERTIFICATE_REQUEST)
        state->certificate_asked = true;
}

// An empty failure means the context can be used.
struct TlsSetup {
    SslCtxPtr ctx;
    std::string failure; ///< why the settings cannot be tried
};

// Every early return carries a failure in words, and the context is then not used. The app data
// points at the caller's TlsState, which the three callbacks write during the handshake.
TlsSetup make_tls(const MqttSettings& s, const std::string& host, TlsState& state) {
    TlsSetup setup;
    setup.ctx.reset(SSL_CTX_new(TLS_client_method()));
    SSL_CTX* ctx = setup.ctx.get();
    if (!ctx) {
        setup.failure = "TLS cannot be set up on this PC";
        return setup;
    }
    SSL_CTX_set_app_data(ctx, &state);
    SSL_CTX_set_info_callback(ctx, remember_alert);
    SSL_CTX_set_msg_callback(ctx, remember_request);
    const TlsFiles& tls = s.tls;
    // Turns a missing or unreadable file into setup.failure and no value, so each caller only
    // needs to return setup.
    auto file = [&](const char* role, const std::string& name) -> std::optional<TlsFileText> {
        if (name.empty()) {
            setup.failure = std::string("no ") + role + " is named";
            return std::nullopt;
        }
        Result<TlsFileText> text = tls_file_text(s.certificates_dir, role, name);
        if (!text) {
            setup.failure = text.error().message;
            return std::nullopt;
        }
        return std::move(*text);
    };
    if (tls.server_auth) {
        std::optional<TlsFileText> server = file("server certificate", tls.server_cert);
        if (!server)
            return setup;
        // Every certificate in the server file becomes trusted, whether it is the broker's own
        // certificate or a CA.
        std::vector<detail::X509Ptr> trusted = detail::certificates_from_bytes(server->bytes);
        if (trusted.empty()) {
            setup.failure = server->label + ": not a certificate";
            return setup;
        }
        X509_STORE* store = SSL_CTX_get_cert_store(ctx);
        for (const detail::X509Ptr& cert : trusted)
            X509_STORE_add_cert(store, cert.get());
        X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
        // The field names the server's certificate: the broker's own certificate is trusted as
        // it stands, as well as the CA that signed it.
        X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN);
        // host is the configured broker name after host_of, not the address connect dials, so the
        // certificate is matched against what the settings name.
        if (is_ip_literal(host))
            X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
        else
            X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
        // With SSL_VERIFY_PEER a failed check ends the handshake, and remember_verify records why
        // first.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, remember_verify);
    } else
        SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);

    if (tls.client_auth) {
        std::optional<TlsFileText> client = file("client certificate", tls.client_cert);
        if (!client)
            return setup;
        std::vector<detail::X509Ptr> chain = detail::certificates_from_bytes(client->bytes);
        if (chain.empty() || SSL_CTX_use_certificate(ctx, chain.front().get()) != 1) {
            setup.failure = client->label + ": not a certificate";
            return setup;
        }
        // Certificates after the first in the client file are sent as its chain.
        for (std::size_t i = 1; i < chain.size(); ++i)
            SSL_CTX_add1_chain_cert(ctx, chain[i].get());
        // The CA file only adds to the chain sent to the broker; when it cannot be read, it is
        // passed over here without a failure.
        if (!tls.ca_cert.empty())
            if (Result<TlsFileText> ca = tls_file_text(s.certificates_dir, "CA certificate", tls.ca_cert))
                for (const detail::X509Ptr& cert : detail::certificates_from_bytes(ca->bytes))
                    SSL_CTX_add1_chain_cert(ctx, cert.get());
        std::optional<TlsFileText> key_file = file("client key", tls.client_key);
        if (!key_file)
            return setup;
        // Each failed way of opening the key becomes a failure; only an opened key is installed,
        // and SSL_CTX_check_private_key confirms that it matches the installed certificate.
        detail::OpenedKey key = detail::key_from_bytes(key_file->bytes, tls.key_pass);
        if (key.how == KeyOpening::NeedsPass)
            setup.failure = key_file->label + ": protected by a pass phrase, and none is stored";
        else if (key.how == KeyOpening::WrongPass)
            setup.failure = key_file->label + ": does not open with the stored pass phrase";
        else if (key.how == KeyOpening::NotAKey)
            setup.failure = key_file->label + ": not a private key";
        else if (SSL_CTX_use_PrivateKey(ctx, key.key.get()) != 1 || SSL_CTX_check_private_key(ctx) != 1)
            setup.failure = key_file->label + ": does not belong to the client certificate";
    }
    // Clears errors left by the setup so that lost() does not take them for the reason of a later
    // handshake failure.
    ERR_clear_error();
    return setup;
}

// Chain errors meaning the broker's certificate does not lead to a trusted one are all reported as
// an unknown CA.
std::string verify_text(long error, const std::string& host) {
    switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return "unknown CA: the broker's certificate is not signed by the server certificate named";
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "the broker's certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "the broker's certificate is not yet valid";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "name mismatch: the broker's certificate is not made out to " + host;
    default:
        return std::string("the broker's certificate is refused (") + X509_verify_cert_error_string(error) +
               ")";
    }
}

// client_auth changes only the wording: without client authentication, a refused handshake hints
// that a certificate may be needed.
std::string alert_text(int alert, bool client_auth) {
    switch (alert) {
    case 116:
        return "the broker requires a client certificate";
    case SSL_AD_HANDSHAKE_FAILURE:
        return client_auth ? "the broker refused the handshake"
                           : "the broker refused the handshake (it may require a client certificate)";
    case SSL_AD_BAD_CERTIFICATE:
    case SSL_AD_UNSUPPORTED_CERTIFICATE:
    case SSL_AD_CERTIFICATE_REVOKED:
    case SSL_AD_CERTIFICATE_EXPIRED:
    case SSL_AD_CERTIFICATE_UNKNOWN:
    case SSL_AD_UNKNOWN_CA:
    case SSL_AD_DECRYPT_ERROR:
        // SSL_alert_desc_string_long takes the packed alert value, so the fatal level is put back
        // in the high byte.
        return std::string("the broker refused the client certificate (") +
               SSL_alert_desc_string_long(SSL3_AL_FATAL << 8 | alert) + ")";
    default:
        return std::string("the broker ended the handshake (") +
               SSL_alert_desc_string_long(SSL3_AL_FATAL << 8 | alert) + ")";
    }
}

// The broker's refusal of a connection: the return codes of MQTT 3.1.1 (1 to 5) and the reason
// codes of MQTT 5 (from 0x80).
std::string connack_text(int rc) {
    const std::string refused = "the broker refused the connection: ";
    switch (rc) {
    case 1:
    case MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION:
        return refused + "unacceptable protocol version";
    case 2:
    case MQTT_RC_CLIENTID_NOT_VALID:
        return refused + "identifier rejected";
    case 3:
    case MQTT_RC_SERVER_UNAVAILABLE:
        return refused + "server unavailable";
    case 4:
    case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
        return refused + "bad user name or password";
    case 5:
    case MQTT_RC_NOT_AUTHORIZED:
        return refused + "not authorised";
    case MQTT_RC_SERVER_BUSY:
        return refused + "server busy";
    case MQTT_RC_BANNED:
        return refused + "this client is banned";
    case MQTT_RC_BAD_AUTHENTICATION_METHOD:
        return refused + "bad authentication method";
    case MQTT_RC_QUOTA_EXCEEDED:
        return refused + "quota exceeded";
    case MQTT_RC_CONNECTION_RATE_EXCEEDED:
        return refused + "too many connections in a short time";
    case MQTT_RC_USE_ANOTHER_SERVER:
    case MQTT_RC_SERVER_MOVED:
        return refused + "the broker sends its clients to another server";
    default:
        return "the broker refused the connection (code " + std::to_string(rc) + ")";
    }
}

// A broker that does not speak MQTT 5 answers its CONNECT with the refusal of the version.
bool version_refused(int rc) {
    return rc == 1 || rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION;
}

// ---- libmosquitto

struct MosqFree {
    void operator()(mosquitto* m) const { mosquitto_destroy(m); }
};
using MosqPtr = std::unique_ptr<mosquitto, MosqFree>;

// libmosquitto is initialised once per process, on the first connect; call_once keeps concurrent
// first calls from doing it twice.
void init_library() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// The closing failure of the connection in words, from what TLS and the loop saw.
MqttProbeResult lost(const MqttSettings& s, const std::string& host, const TlsState& tls, int rc,
                     milliseconds took) {
    if (tls.verify_error != X509_V_OK)
        return outcome(MqttOutcome::Tls, "TLS handshake failed: " + verify_text(tls.verify_error, host),
                       took);
    if (tls.alert >= 0)
        return outcome(MqttOutcome::Tls, "TLS handshake failed: " + alert_text(tls.alert, s.tls.client_auth),
                       took);
    if (tls.certificate_asked)
        return outcome(MqttOutcome::Tls,
                       std::string("TLS handshake failed: ") +
                           (s.tls.client_auth ? "the broker refused the client certificate"
                                              : "the broker requires a client certificate"),
                       took);
    if (rc == MOSQ_ERR_TLS) {
        // The newest entry of OpenSSL's error queue is used; when it has no reason string, only
        // the bare words remain.
        const unsigned long e = ERR_peek_last_error();
        const char* reason = e ? ERR_reason_error_string(e) : nullptr;
        return outcome(MqttOutcome::Tls,
                       std::string("TLS handshake failed") +
                           (reason ? std::string(" (") + reason + ")" : std::string()),
                       took);
    }
    return outcome(MqttOutcome::Closed,
                   std::string("the broker closed the connection without an answer") +
                       (s.tls.enabled ? "" : " (does it expect TLS on this port?)"),
                   took);
}

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

// What the connection was made with, after "connected in N ms".
std::string security_words(const TlsFiles& tls) {
    if (!tls.enabled)
        return " without TLS";
    std::string words = " with TLS; ";
    words += tls.server_auth
                 ? "the broker's certificate was checked against " + in_quotes(tls.server_cert)
                 : std::string("the broker's certificate was not checked (server authentication is off)");
    if (tls.client_auth)
        words += "; the broker accepted the client certificate " + in_quotes(tls.client_cert);
    return words;
}

// Tenths of a second: "2.3 s".
std::string tenths_text(milliseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(time.count()) / 1000.0);
    return text;
}

// A failure of the TCP connection itself, after which another address of the broker may be tried.
bool not_taken_error(int error) {
    switch (error) {
    case ECONNREFUSED:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    case EADDRNOTAVAIL:
    case ETIMEDOUT:
        return true;
    default:
        return false;
    }
}

// The error pending on the client's socket: a connection that was refused or found no route.
int socket_error(mosquitto* m) {
    const int fd = mosquitto_socket(m);
    int error = 0;
    socklen_t length = sizeof error;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return 0;
    return not_taken_error(error) ? error : 0;
}

// Whether the TLS handshake itself says why a connection failed.
bool tls_said_why(const TlsState& tls) {
    // When true, a failure is reported as a TLS failure, not as an address that did not take the
    // connection.
    return tls.verify_error != X509_V_OK || tls.alert >= 0 || tls.certificate_asked;
}

// One address of the broker that did not take the TCP connection, and how.
struct AddressFailure {
    std::string address;
    MqttOutcome outcome;
    std::string words; ///< "connection refused (nothing listens there)"
};

// "::1: connection refused (nothing listens there); 127.0.0.1: no answer within 5.0 s"
std::string failures_text(const std::vector<AddressFailure>& failures) {
    std::string text;
    for (const AddressFailure& f : failures)
        text += (text.empty() ? "" : "; ") + f.address + ": " + f.words;
    return text;
}

// The failure when no address of the broker took the connection: as the one address failed, or
// each address with its failure.
MqttProbeResult no_address_took(const std::vector<AddressFailure>& failures, const std::string& where,
                                milliseconds time_limit, milliseconds took) {
    if (failures.empty())
        return outcome(MqttOutcome::Unreachable, "no connection to " + where, took);
    if (failures.size() == 1) {
        const AddressFailure& f = failures.front();
        switch (f.outcome) {
        case MqttOutcome::Refused:
            return outcome(f.outcome, "connection refused by " + where + " (nothing listens there)", took);
        case MqttOutcome::NoAnswer:
            return outcome(f.outcome, "no answer from " + where + " within " + seconds_text(time_limit),
                           took);
        default:
            return outcome(f.outcome, "no connection to " + where + " (" + f.words + ")", took);
        }
    }
    const bool same = std::all_of(failures.begin(), failures.end(), [&](const AddressFailure& f) {
        return f.outcome == failures.front().outcome;
    });
    return outcome(same ? failures.front().outcome : MqttOutcome::Unreachable,
                   "no connection to " + where + " at any of its " + std::to_string(failures.size()) +
                       " addresses: " + failures_text(failures),
                   took);
}

// Whether the client's socket has a connected peer, i.e. the TCP connection was made.
bool tcp_connected(mosquitto* m) {
    // getpeername succeeds only once the non-blocking connect has completed, so a socket still
    // connecting, or one that failed, counts as not connected.
    const int fd = mosquitto_socket(m);
    if (fd < 0)
        return false;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

} // namespace

// ---- The client

struct MqttClient::State {
    MqttSettings settings;
    std::string client_id;
    // The protocol asked for; protocol below is the one the current attempt speaks.
    MqttVersion version = MqttVersion::V311;
    int protocol = MQTT_PROTOCOL_V311;
    MessageHandler on_message;
    MosqPtr mosq;
    // The TLS context made by connect and handed to each mosquitto instance through
    // MOSQ_OPT_SSL_CTX.
    SslCtxPtr ctx;
    TlsState tls;
    MqttAddressLookup lookup; ///< empty: the system's
    // Set by on_connect when a CONNACK arrives; connack holds its code and stays -1 until then.
    bool answered = false;
    int connack = -1;
    bool subscription_ids = false; ///< the broker allows subscription identifiers
    // True only between a successful connect and a loss or disconnect; subscribe, receive and
    // publish check it first.
    bool connected = false;
    Clock::time_point connected_at;
    std::optional<MqttLoss> loss;
    int loss_rc = MOSQ_ERR_SUCCESS;       ///< libmosquitto's code of the loss
    std::optional<int> disconnect_reason; ///< the reason code of the broker's DISCONNECT
    // Points at the vector that subscribe is filling, and only while subscribe runs, so that
    // on_subscribe can mark each filter; null otherwise.
    std::vector<MqttSubscription>* subscriptions = nullptr;
    std::map<int, std::size_t> awaited; ///< SUBSCRIBE message id -> filter
    // Grows across subscribe calls, so each identifier stays unique for the life of the client.
    int next_subscription_id = 1;
    std::vector<int> message_ids; ///< the subscription identifiers of the message at hand
    /// The reason code of each publication that has left (QoS 0) or was acknowledged, by its
    /// message id; a QoS 0 message can leave within the call that publishes it.
    std::map<int, int> published;

    void lose(int rc, int error);
};

namespace {

// The user pointer is the State given to mosquitto_new, so every callback reaches the client's
// state through it.
MqttClient::State* client_of(void* user) {
    return static_cast<MqttClient::State*>(user);
}

// Under MQTT 3.1.1 subscription identifiers are always off. Under MQTT 5 the property is read only
// when the CONNACK carries properties; otherwise the default of 1 stands.
void on_connect(mosquitto*, void* user, int rc, int, const mosquitto_property* props) {
    MqttClient::State* s = client_of(user);
    s->answered = true;
    s->connack = rc;
    // A broker allows subscription identifiers unless its CONNACK says otherwise.
    std::uint8_t available = 1;
    if (s->protocol == MQTT_PROTOCOL_V5 && props)
        mosquitto_property_read_byte(props, MQTT_PROP_SUBSCRIPTION_ID_AVAILABLE, &available, false);
    s->subscription_ids = s->protocol == MQTT_PROTOCOL_V5 && available != 0;
}

// Recorded only once connected, so nothing from the connect attempts colours a later loss; lose()
// prefers this reason to libmosquitto's code.
void on_disconnect(mosquitto*, void* user, int rc, const mosquitto_property*) {
    MqttClient::State* s = client_of(user);
    // Under MQTT 5 a broker's DISCONNECT carries its reason; libmosquitto's own codes (a lost
    // connection, a DISCONNECT of ours) are below 0x80.
    if (s->protocol == MQTT_PROTOCOL_V5 && rc >= MQTT_RC_UNSPECIFIED && s->connected)
        s->disconnect_reason = rc;
}

void on_message(mosquitto*, void* user, const mosquitto_message* message, const mosquitto_property* props) {
    MqttClient::State* s = client_of(user);
    // Without a handler, messages are dropped.
    if (!s->on_message || !message || !message->topic)
        return;
    s->message_ids.clear();
    std::uint32_t id = 0;
    bool more = false;
    // The identifier property can repeat. The first read starts at the head of the list, and each
    // later read, with more set, continues after the previous match until none is left.
    for (const mosquitto_property* p = props;
         (p = mosquitto_property_read_varint(p, MQTT_PROP_SUBSCRIPTION_IDENTIFIER, &id, more)) != nullptr;
         more = true)
        s->message_ids.push_back(static_cast<int>(id));
    MqttMessage m;
    m.topic = message->topic;
    // A null payload gives an empty view. The view points into the message that libmosquitto frees
    // after the callback returns, so a handler that keeps the payload has to copy it.
    m.payload = std::string_view(static_cast<const char*>(message->payload),
                                 message->payload ? static_cast<std::size_t>(message->payloadlen) : 0);
    m.qos = message->qos;
    m.retained = message->retain;
    m.subscriptions = s->message_ids;
    s->on_message(m);
}

// Why a broker refused a subscription; MQTT 3.1.1 answers every refusal with 0x80 and no reason.
std::string suback_refusal(int code) {
    switch (code) {
    case MQTT_RC_NOT_AUTHORIZED:
        return "the broker refused it: not authorised (its access rules do not allow this client to read it)";
    case MQTT_RC_TOPIC_FILTER_INVALID:
        return "the broker refused it: the broker takes it for no valid topic filter";
    case MQTT_RC_QUOTA_EXCEEDED:
        return "the broker refused it: a quota of the broker is exceeded";
    case MQTT_RC_WILDCARD_SUBS_NOT_SUPPORTED:
        return "the broker refused it: the broker does not take wildcards";
    case MQTT_RC_SHARED_SUBS_NOT_SUPPORTED:
        return "the broker refused it: the broker does not take shared subscriptions";
    default:
        return "the broker refused it (its access rules may not allow this client to read it)";
    }
}

// Each SUBSCRIBE carries one filter, so only granted[0] is read: 0 to 2 is the granted QoS,
// anything else a refusal code. An id that is no longer awaited, as after subscribe stopped
// waiting, is ignored.
void on_subscribe(mosquitto*, void* user, int mid, int count, const int* granted, const mosquitto_property*) {
    MqttClient::State* s = client_of(user);
    const auto awaited = s->awaited.find(mid);
    if (awaited == s->awaited.end() || !s->subscriptions)
        return;
    MqttSubscription& sub = (*s->subscriptions)[awaited->second];
    s->awaited.erase(awaited);
    sub.granted = count >= 1 && granted[0] >= 0 && granted[0] <= 2;
    if (sub.granted)
        sub.qos = granted[0];
    else
        sub.refusal = suback_refusal(count >= 1 ? granted[0] : MQTT_RC_UNSPECIFIED);
}

// Records the reason code under the message id; publish waits for its own id to appear.
void on_publish(mosquitto*, void* user, int mid, int rc, const mosquitto_property*) {
    client_of(user)->published[mid] = rc;
}

// What a broker said of a publication it acknowledged (MQTT 5 reason codes; 3.1.1 gives none).
MqttPublishResult publish_outcome(int qos, int rc) {
    // QoS 0 with code 0 means the message left, not that the broker answered, hence the separate
    // wording.
    const std::string sent = "published with QoS " + std::to_string(qos);
    if (qos == 0 && rc == 0)
        return {true, sent + " (the broker does not acknowledge QoS 0)"};
    switch (rc) {
    case MQTT_RC_SUCCESS:
        return {true, sent + "; the broker acknowledged it"};
    // This code still counts as success: the broker accepted the message, and only no subscriber
    // received it.
    case MQTT_RC_NO_MATCHING_SUBSCRIBERS:
        return {true, sent + "; the broker acknowledged it and said that no client subscribes to it now "
                             "(is the gateway connected?)"};
    case MQTT_RC_NOT_AUTHORIZED:
        return {false, "the broker refused the message: not authorised (its access rules do not allow this "
                       "client to publish on the topic)"};
    case MQTT_RC_TOPIC_NAME_INVALID:
        return {false, "the broker refused the message: it takes the topic for no valid topic name"};
    case MQTT_RC_QUOTA_EXCEEDED:
        return {false, "the broker refused the message: a quota of the broker is exceeded"};
    case MQTT_RC_PAYLOAD_FORMAT_INVALID:
        return {false, "the broker refused the message: the payload's format"};
    default:
        return {false, "the broker refused the message (code " + std::to_string(rc) + ")"};
    }
}

} // namespace

std::string disconnect_reason_text(int reason_code, const std::string& client_id) {
    switch (reason_code) {
    case MQTT_RC_SESSION_TAKEN_OVER:
        return "another client connected with the identifier " + in_quotes(client_id) +
               " and the broker gave it the session";
    case MQTT_RC_SERVER_SHUTTING_DOWN:
        return "the broker is shutting down";
    case MQTT_RC_KEEP_ALIVE_TIMEOUT:
        return "the broker heard nothing from this client within the keep-alive";
    case MQTT_RC_NOT_AUTHORIZED:
        return "the broker no longer allows this client";
    case MQTT_RC_ADMINISTRATIVE_ACTION:
        return "the broker's administrator ended the connection";
    case MQTT_RC_SERVER_BUSY:
        return "the broker is busy";
    case MQTT_RC_QUOTA_EXCEEDED:
        return "a quota of the broker was exceeded";
    case MQTT_RC_MESSAGE_RATE_TOO_HIGH:
        return "the broker found the messages too many";
    case MQTT_RC_RECEIVE_MAXIMUM_EXCEEDED:
    case MQTT_RC_PACKET_TOO_LARGE:
        return "the broker found a packet of this client too large or too many";
    case MQTT_RC_USE_ANOTHER_SERVER:
    case MQTT_RC_SERVER_MOVED:
        return "the broker sends its clients to another server";
    case MQTT_RC_MAXIMUM_CONNECT_TIME:
        return "the longest connection the broker allows has passed";
    case MQTT_RC_MALFORMED_PACKET:
    case MQTT_RC_PROTOCOL_ERROR:
        return "the broker found an error in what this client sent";
    default:
        return "the broker ended the connection (reason code " + std::to_string(reason_code) + ")";
    }
}

// Marks the client disconnected and builds the loss text: the broker's DISCONNECT reason when one
// arrived, else libmosquitto's code, with error being the errno the caller read. Time counts from
// connected_at, so a loss 2345 ms after connecting reads "connection lost after 2.3 s: …".
void MqttClient::State::lose(int rc, int error) {
    connected = false;
    loss_rc = rc;
    const milliseconds after = duration_cast<milliseconds>(Clock::now() - connected_at);
    std::string cause;
    bool without_reason = false;
    if (disconnect_reason)
        cause = disconnect_reason_text(*disconnect_reason, client_id);
    else
        switch (rc) {
        case MOSQ_ERR_KEEPALIVE:
            cause = "the broker did not answer the keep-alive ping within " +
                    std::to_string(keep_alive_for_test(settings.keep_alive).used) + " s";
            break;
        case MOSQ_ERR_ERRNO:
            cause = error == ECONNRESET
                        ? std::string("the connection was reset (by the broker or the network)")
                        : std::string("the network failed (") + std::strerror(error) + ")";
            break;
        case MOSQ_ERR_TLS:
            cause = "TLS failed on the connection";
            break;
        case MOSQ_ERR_PROTOCOL:
        case MOSQ_ERR_MALFORMED_PACKET:
            cause = protocol == MQTT_PROTOCOL_V5 ? "the broker sent what is not MQTT 5"
                                                 : "the broker sent what is not MQTT 3.1.1";
            break;
        case MOSQ_ERR_CONN_LOST:
        case MOSQ_ERR_NO_CONN:
            // Marks in the MqttLoss that no reason came with this loss.
            without_reason = true;
            // MQTT 3.1.1 has no reason codes, and a broker under MQTT 5 need not give one; these
            // are the usual causes.
            cause = std::string("the broker closed the connection without a reason (") +
                    (protocol == MQTT_PROTOCOL_V5 ? "it gave none" : "MQTT 3.1.1 gives none") +
                    "; a broker does so when another client connects with the identifier " +
                    in_quotes(client_id) + ", or when it stops)";
            break;
        default:
            cause = mosquitto_strerror(rc);
            break;
        }
    loss =
        MqttLoss{after, cause, "connection lost after " + tenths_text(after) + ": " + cause, without_reason};
}

MqttClient::MqttClient(MqttSettings settings, std::string suffix, MqttVersion version)
    : state_(std::make_unique<State>()) {
    // The identifier is built from settings before they are moved into the state; in the other
    // order it would read a moved-from value.
    state_->client_id = settings.client_id + suffix;
    state_->settings = std::move(settings);
    state_->version = version;
}

// Sends a DISCONNECT when still connected; otherwise does nothing.
MqttClient::~MqttClient() {
    disconnect();
}

const std::string& MqttClient::clientId() const {
    return state_->client_id;
}

int MqttClient::protocol() const {
    // 4 is the protocol level that MQTT 3.1.1 uses in its CONNECT.
    return state_->protocol == MQTT_PROTOCOL_V5 ? 5 : 4;
}

bool MqttClient::connected() const {
    return state_->connected;
}

const std::optional<MqttLoss>& MqttClient::loss() const {
    return state_->loss;
}

void MqttClient::lookUpWith(MqttAddressLookup lookup) {
    state_->lookup = std::move(lookup);
}

void MqttClient::onMessage(MessageHandler handler) {
    state_->on_message = std::move(handler);
}

// Every return carries an outcome and the time since start. The address checks and the TLS setup
// come first, so bad settings fail before any network traffic.
MqttProbeResult MqttClient::connect(const ProbeControl& control, milliseconds time_limit) {
    State& st = *state_;
    const MqttSettings& s = st.settings;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + time_limit;
    auto since_start = [&] { return duration_cast<milliseconds>(Clock::now() - start); };
    const std::string host = host_of(s.host);
    if (host.empty())
        return outcome(MqttOutcome::Settings, "no broker address is set");
    if (s.port < 1 || s.port > 65535)
        return outcome(MqttOutcome::Settings, "the broker port is not a number from 1 to 65535");
    // Held for the whole attempt, since a broker can close the socket while the CONNECT is being
    // written.
    SigpipeBlock no_sigpipe;

    if (s.tls.enabled) {
        // The context is made once and used by every address and protocol attempt; its callbacks
        // write st.tls, which is reset before each attempt.
        TlsSetup tls = make_tls(s, host, st.tls);
        if (!tls.failure.empty())
            return outcome(MqttOutcome::Settings, tls.failure);
        st.ctx = std::move(tls.ctx);
    }

    // 1. The broker's name.
    auto lookup = std::make_shared<Lookup>();
    // std::thread copies its arguments, so the look-up function and the host belong to the thread.
    // The shared Lookup stays alive when connect returns first, and the detached thread finishes
    // and releases it alone.
    std::thread(run_lookup, lookup, st.lookup, host, s.port).detach();
    std::vector<std::string> addresses;
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(lookup->lock);
            if (lookup->done) {
                // An empty list without an error is treated as unresolved too.
                if (lookup->error != 0 || lookup->addresses.empty())
                    return outcome(MqttOutcome::NameNotResolved,
                                   "the broker's name \"" + host + "\" is not resolved (" +
                                       gai_strerror(lookup->error) + ")",
                                   since_start());
                addresses = lookup->addresses;
                break;
            }
        }
        // Polled every 10 ms, so a cancel or the deadline ends the wait even while the look-up
        // itself is still blocked.
        if (control.cancelled())
            return outcome(MqttOutcome::Cancelled, "cancelled", since_start());
        if (Clock::now() >= deadline)
            return outcome(MqttOutcome::NoAnswer,
                           "the broker's name \"" + host + "\" is not resolved within " +
                               seconds_text(time_limit),
                           since_start());
        std::this_thread::sleep_for(milliseconds{10});
    }

    // 2. The MQTT session on one of its addresses, tried in the order the look-up gave them (on
    // Debian's host table "localhost" is ::1 before 127.0.0.1), as mosquitto's own clients do.
    // Each address not yet tried gets an equal share of the time left to take the TCP connection,
    // so that one that never answers leaves time for the next; the address that takes it keeps the
    // rest of the limit for TLS, the CONNECT and the broker's answer. A broker that refuses MQTT 5,
    // or closes the connection without an answer when asked for it, is asked again with 3.1.1.
    init_library();
    const std::string where = host + " port " + std::to_string(s.port);
    // The keep-alive sent in the CONNECT is the test's adjusted value, the same one lose() quotes.
    const int keep_alive = keep_alive_for_test(s.keep_alive).used;
    std::vector<AddressFailure> not_taken_by;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::string& address = addresses[i];
        const std::size_t untried = addresses.size() - i;
        const Clock::time_point address_start = Clock::now();
        // With 9 s left and three addresses untried, this one gets 3 s to take the TCP connection;
        // the last address gets all that is left.
        const Clock::time_point tcp_deadline =
            untried > 1 ? address_start + (deadline - address_start) / static_cast<int>(untried) : deadline;
        // Each address starts with the protocol asked for: MQTT 3.1.1 when 3.1.1 was asked, MQTT 5
        // otherwise.
        st.protocol = st.version == MqttVersion::V311 ? MQTT_PROTOCOL_V311 : MQTT_PROTOCOL_V5;
        std::string why_311; ///< why MQTT 3.1.1 is spoken where 5 was asked for
        std::optional<AddressFailure> not_taken;
        // Runs once per protocol tried on this address. It repeats only when MQTT 5 fails and
        // 3.1.1 is tried, and it ends by breaking to the next address or by returning.
        for (;;) {
            st.tls = TlsState{};
            st.answered = false;
            st.connack = -1;
            st.disconnect_reason.reset();
            // Always a clean session: the client must leave no session or subscription on the
            // broker (under MQTT 5 the session ends with the connection, its expiry being 0).
            st.mosq.reset(mosquitto_new(st.client_id.c_str(), true, &st));
            mosquitto* m = st.mosq.get();
            if (!m)
                return outcome(MqttOutcome::Settings, "the MQTT client cannot be made with these settings",
                               since_start());
            mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, st.protocol);
            mosquitto_connect_v5_callback_set(m, on_connect);
            mosquitto_disconnect_v5_callback_set(m, on_disconnect);
            mosquitto_message_v5_callback_set(m, on_message);
            mosquitto_subscribe_v5_callback_set(m, on_subscribe);
            mosquitto_publish_v5_callback_set(m, on_publish);
            // A password is sent only with a user name; an empty password is passed as null.
            if (!s.user.empty() &&
                mosquitto_username_pw_set(
                    m, s.user.c_str(), s.password.empty() ? nullptr : s.password.c_str()) != MOSQ_ERR_SUCCESS)
                return outcome(MqttOutcome::Settings, "the user name or password cannot be sent as they are",
                               since_start());
            if (s.tls.enabled) {
                // With the defaults off, libmosquitto uses the context from make_tls as it stands,
                // with its trust store, verify mode and callbacks.
                mosquitto_int_option(m, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
                mosquitto_void_option(m, MOSQ_OPT_SSL_CTX, st.ctx.get());
            }
            // The connection is libmosquitto's own, made without blocking and bounded here.
            errno = 0;
            // Dialled by numeric address, so libmosquitto does no look-up of its own; errno is
            // saved at once, before other calls can change it.
            int rc = mosquitto_connect_async(m, address.c_str(), s.port, keep_alive);
            int error = errno;
            // reached means the TCP connection is up; it can be true at once, as with a local
            // broker.
            bool reached = rc == MOSQ_ERR_SUCCESS && tcp_connected(m);
            bool tcp_failed = rc == MOSQ_ERR_ERRNO && not_taken_error(error);
            // Loops until the CONNACK arrives or mosquitto_loop reports an error; each pass checks
            // for a refused socket, a cancel and the two deadlines.
            while (rc == MOSQ_ERR_SUCCESS && !st.answered) {
                reached = reached || tcp_connected(m);
                if (!reached) {
                    // A refused connection is seen on the socket itself: libmosquitto does not
                    // always say so while a TLS handshake waits for it.
                    if (const int failed = socket_error(m); failed != 0) {
                        error = failed;
                        tcp_failed = true;
                        break;
                    }
                }
                if (control.cancelled())
                    return outcome(MqttOutcome::Cancelled, "cancelled", since_start());
                const Clock::time_point now = Clock::now();
                // The overall deadline applies once the TCP connection is made; before that,
                // tcp_deadline ends the wait for this address.
                if (now >= deadline && reached)
                    return outcome(MqttOutcome::NoAnswer,
                                   "no answer from the broker at " + where + " within " +
                                       seconds_text(time_limit) +
                                       (s.tls.enabled ? " (TLS handshake or MQTT connection)" : ""),
                                   since_start());
                if (now >= tcp_deadline && !reached) {
                    not_taken = AddressFailure{address, MqttOutcome::NoAnswer,
                                               "no answer within " + tenths_text(duration_cast<milliseconds>(
                                                                         tcp_deadline - address_start))};
                    break;
                }
                // Each wait lasts at most Probe_Slice, so cancels and deadlines are checked often,
                // and at least 1 ms, because the time left can round down to 0 ms.
                const auto left = duration_cast<milliseconds>((reached ? deadline : tcp_deadline) - now);
                errno = 0;
                rc = mosquitto_loop(
                    m, static_cast<int>(std::clamp(left, milliseconds{1}, Probe_Slice).count()), 1);
                error = errno;
            }
            const milliseconds took = since_start();
            // A failure counts against this address only when no CONNACK came, the TCP connection
            // was never seen, TLS gave no reason and the error is a TCP one. ECONNREFUSED becomes
            // Refused; every other such error becomes Unreachable.
            if (!not_taken && !st.answered && !reached && !tls_said_why(st.tls) &&
                (tcp_failed || not_taken_error(error)))
                // The TCP connection was never made; this address does not take it.
                not_taken = error == ECONNREFUSED
                                ? AddressFailure{address, MqttOutcome::Refused,
                                                 "connection refused (nothing listens there)"}
                                : AddressFailure{address, MqttOutcome::Unreachable,
                                                 error != 0 ? std::string(std::strerror(error))
                                                            : std::string("the connection failed")};
            if (not_taken) {
                not_taken_by.push_back(*not_taken);
                break;
            }
            // The fallback happens at most once per address: after the switch the protocol is
            // 3.1.1, and this block no longer applies.
            if (st.protocol == MQTT_PROTOCOL_V5) {
                // A broker of MQTT 3.1.1 only refuses the version, or cannot read the CONNECT and
                // closes the connection; it is asked again in its own protocol.
                if (st.answered && st.connack != 0 && version_refused(st.connack)) {
                    st.protocol = MQTT_PROTOCOL_V311;
                    why_311 = "the broker refused MQTT 5";
                    continue;
                }
                // A TLS verify error or alert explains the close by itself, so the retry with
                // 3.1.1 is made only without them.
                if (!st.answered && st.tls.verify_error == X509_V_OK && st.tls.alert < 0) {
                    st.protocol = MQTT_PROTOCOL_V311;
                    why_311 = "the broker closed the connection when asked for MQTT 5";
                    continue;
                }
            }
            if (!st.answered) {
                // A refusal that libmosquitto reports ends the test here, without trying the
                // remaining addresses.
                if (rc == MOSQ_ERR_CONN_REFUSED)
                    return outcome(MqttOutcome::Refused, "connection refused by " + where, took);
                // Other libmosquitto errors raised before the TCP connection was made are put down
                // to the settings; network, loss, TLS and protocol errors go to lost() for a
                // reason.
                if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO && rc != MOSQ_ERR_CONN_LOST &&
                    rc != MOSQ_ERR_TLS && rc != MOSQ_ERR_PROTOCOL && !reached)
                    return outcome(MqttOutcome::Settings,
                                   std::string("the MQTT client cannot connect with these settings (") +
                                       mosquitto_strerror(rc) + ")",
                                   took);
                return lost(s, host, st.tls, rc, took);
            }
            // A CONNACK with a nonzero code is the broker's refusal; 0 is acceptance.
            if (st.connack != 0)
                return outcome(MqttOutcome::BrokerRefused, connack_text(st.connack), took);
            // From here the client counts as connected, and connected_at is the start of the time
            // quoted for a later loss.
            st.connected = true;
            st.connected_at = Clock::now();
            std::vector<std::string> how;
            if (!not_taken_by.empty())
                how.push_back("after " + failures_text(not_taken_by));
            if (st.version == MqttVersion::V5OrV311)
                how.push_back(st.protocol == MQTT_PROTOCOL_V5 ? std::string("MQTT 5")
                                                              : "MQTT 3.1.1: " + why_311);
            std::string text = "connected in " + std::to_string(took.count()) + " ms";
            if (address != host)
                text += " to " + address;
            for (std::size_t h = 0; h < how.size(); ++h)
                text += (h == 0 ? " (" : "; ") + how[h] + (h + 1 == how.size() ? ")" : "");
            return outcome(MqttOutcome::Connected, text + security_words(s.tls), took);
        }
    }
    // Reached only when no address took the TCP connection.
    return no_address_took(not_taken_by, where, time_limit, since_start());
}

// Returns one entry per filter, in the filters' order. Filters that fail the local checks are not
// sent; the rest are sent, and the loop then runs until each is answered, the connection is lost,
// a cancel comes or the time limit passes.
std::vector<MqttSubscription> MqttClient::subscribe(const std::vector<std::string>& filters, int qos,
                                                    const ProbeControl& control, milliseconds time_limit) {
    State& st = *state_;
    std::vector<MqttSubscription> subs;
    for (const std::string& filter : filters)
        subs.push_back(MqttSubscription{filter, false, {}, 0});
    if (!st.connected) {
        for (MqttSubscription& sub : subs)
            sub.refusal = "not sent: there is no connection";
        return subs;
    }
    SigpipeBlock no_sigpipe;
    // on_subscribe writes into subs through this pointer; it is cleared before returning, because
    // subs is handed back to the caller.
    st.subscriptions = &subs;
    st.awaited.clear();
    mosquitto* m = st.mosq.get();
    for (std::size_t i = 0; i < subs.size(); ++i) {
        const std::string& filter = subs[i].filter;
        if (filter.empty()) {
            subs[i].refusal = "an empty topic filter";
            continue;
        }
        if (mosquitto_sub_topic_check2(filter.c_str(), filter.size()) != MOSQ_ERR_SUCCESS) {
            subs[i].refusal = "not a valid MQTT topic filter (\"#\" stands only as the last level, \"+\" "
                              "only as a whole level)";
            continue;
        }
        mosquitto_property* props = nullptr;
        if (st.subscription_ids) {
            // An identifier is attached only when the broker allows them, so a message's
            // subscriptions can be matched to this entry's id.
            subs[i].id = st.next_subscription_id++;
            mosquitto_property_add_varint(&props, MQTT_PROP_SUBSCRIPTION_IDENTIFIER,
                                          static_cast<std::uint32_t>(subs[i].id));
        }
        int mid = 0;
        // The QoS is clamped to 0..2, so 5 is sent as 2; the property list is freed right after
        // the call, which leaves it with the caller.
        const int rc = mosquitto_subscribe_v5(m, &mid, filter.c_str(), std::clamp(qos, 0, 2), 0, props);
        mosquitto_property_free_all(&props);
        if (rc == MOSQ_ERR_MALFORMED_UTF8)
            subs[i].refusal = "not valid MQTT text (it holds a control character or is not UTF-8)";
        else if (rc != MOSQ_ERR_SUCCESS)
            subs[i].refusal = std::string("not sent (") + mosquitto_strerror(rc) + ")";
        else
            st.awaited[mid] = i;
    }
    const Clock::time_point deadline = Clock::now() + time_limit;
    // The loop also stops when a loss is recorded, because lose() clears connected.
    while (!st.awaited.empty() && st.connected && !control.cancelled() && Clock::now() < deadline) {
        errno = 0;
        const int rc = mosquitto_loop(m, static_cast<int>(Probe_Slice.count()), 1);
        if (rc != MOSQ_ERR_SUCCESS)
            st.lose(rc, errno);
    }
    // Filters still awaited get the most telling reason: a lost connection first, then a cancel,
    // then the time limit.
    for (const auto& [mid, index] : st.awaited)
        subs[index].refusal = !st.connected ? "no answer: the connection was lost"
                              : control.cancelled()
                                  ? "cancelled before the broker answered"
                                  : "the broker did not answer within " + seconds_text(time_limit);
    st.awaited.clear();
    st.subscriptions = nullptr;
    return subs;
}

// Delivers messages to the handler while it runs. Returns true when the time is up or a cancel
// came; returns false when there was no connection or the connection was lost, in which case the
// loss is recorded.
bool MqttClient::receive(Clock::time_point until, const ProbeControl& control) {
    State& st = *state_;
    if (!st.connected)
        return false;
    SigpipeBlock no_sigpipe;
    while (!control.cancelled()) {
        // The last slice is cut to the time left before until.
        const auto left = duration_cast<milliseconds>(until - Clock::now());
        if (left <= milliseconds{0})
            break;
        errno = 0;
        const int rc =
            mosquitto_loop(st.mosq.get(), static_cast<int>(std::min(left, Probe_Slice).count()), 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            st.lose(rc, errno);
            return false;
        }
    }
    return true;
}

MqttPublishResult MqttClient::publish(const MqttPublication& message, const ProbeControl& control,
                                      milliseconds time_limit) {
    State& st = *state_;
    if (!st.connected)
        return {false, "not sent: there is no connection"};
    if (message.topic.empty() ||
        mosquitto_pub_topic_check2(message.topic.c_str(), message.topic.size()) != MOSQ_ERR_SUCCESS)
        return {false, "not sent: not a topic one can publish on (\"+\" and \"#\" stand only in filters)"};
    SigpipeBlock no_sigpipe;
    // A QoS outside 0..2 is clamped, so -1 is published as 0.
    const int qos = std::clamp(message.qos, 0, 2);
    int mid = 0;
    // Cleared so that only this publication's entry can be found under its id.
    st.published.clear();
    const int rc = mosquitto_publish_v5(st.mosq.get(), &mid, message.topic.c_str(),
                                        static_cast<int>(message.payload.size()), message.payload.data(), qos,
                                        message.retain, nullptr);
    if (rc == MOSQ_ERR_MALFORMED_UTF8)
        return {false, "not sent: the topic is not valid MQTT text (a control character or not UTF-8)"};
    if (rc == MOSQ_ERR_PAYLOAD_SIZE || rc == MOSQ_ERR_OVERSIZE_PACKET)
        return {false, "not sent: the message is larger than MQTT or the broker allows"};
    if (rc != MOSQ_ERR_SUCCESS)
        return {false, std::string("not sent (") + mosquitto_strerror(rc) + ")"};
    const Clock::time_point deadline = Clock::now() + time_limit;
    // Waits for this message id's entry, a loss, a cancel or the deadline; a QoS 0 entry may
    // already be there, and then no waiting happens.
    while (!st.published.contains(mid) && st.connected && !control.cancelled() && Clock::now() < deadline) {
        errno = 0;
        const int loop = mosquitto_loop(st.mosq.get(), static_cast<int>(Probe_Slice.count()), 1);
        if (loop != MOSQ_ERR_SUCCESS)
            st.lose(loop, errno);
    }
    // A recorded reason code takes precedence over a loss or cancel that came after it.
    if (const auto done = st.published.find(mid); done != st.published.end())
        return publish_outcome(qos, done->second);
    // The message is never sent again: a test value must reach the plant once or not at all.
    if (!st.connected)
        return {false, "the connection was lost before the broker acknowledged the message; it may or may "
                       "not have arrived (" +
                           (st.loss ? st.loss->cause : std::string("no reason known")) + ")" +
                           (qos == 2 && st.loss_rc == MOSQ_ERR_PROTOCOL
                                ? "; a broker that takes no QoS 2 acknowledges such a message as one of "
                                  "QoS 1, which ends the connection"
                                : "")};
    if (control.cancelled())
        return {false,
                "cancelled before the broker acknowledged the message; it may or may not have arrived"};
    return {false, "the broker did not acknowledge the message within " + seconds_text(time_limit) +
                       "; it may or may not have arrived"};
}

// connected is cleared first, so a second call, such as the one from the destructor, does nothing;
// one loop pass of up to 10 ms gives libmosquitto a chance to handle the DISCONNECT.
void MqttClient::disconnect() {
    State& st = *state_;
    if (!st.connected)
        return;
    SigpipeBlock no_sigpipe;
    st.connected = false;
    mosquitto_disconnect(st.mosq.get());
    mosquitto_loop(st.mosq.get(), 10, 1);
}

} // namespace kt
