/*
 * Tests check_certificates over a Certificates folder filled with certificates and keys generated
 * on each run. The check returns one line per problem, naming the role and the file.
 * CertificateFolder makes a CA, a second CA and one client key, signs client certificates with
 * validity windows around the moment it was built, and writes them in the forms the cases name.
 * Each case builds a TlsFiles, runs the check at the folder's own now, and compares the whole list
 * of findings, order included.
 */
#include "net/certificate_check.h"

#include "common/files.h"
#include "test_support/temp_dir.h"
#include "test_support/test_certificates.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

namespace fs = std::filesystem;

// Seconds in a day; the validity windows below are offsets in seconds from now.
constexpr long Day = 24 * 3600;
const std::string Pass = "s3cret-phrase";

// One Certificates folder with every kind of file the cases name.
class CertificateFolder {
public:
    // now is taken once, so the validity windows and the dates the cases expect (through day())
    // come from the same instant.
    CertificateFolder() : now(std::time(nullptr)) {
        TestKey ca_key = new_test_key();
        TestCert ca = make_test_cert(ca_key.get(), cert_fields("Test CA", true));
        TestKey other_ca_key = new_test_key();
        TestCert other_ca = make_test_cert(other_ca_key.get(), cert_fields("Other CA", true));
        client_key = new_test_key();
        TestKey stranger = new_test_key();
        // Every client certificate is for the one client_key and is signed by the Test CA, so only
        // its dates differ; other-ca.pem signed none of them.
        auto signed_client = [&](long from, long until) {
            return make_test_cert(client_key.get(), cert_fields("gateway", false, from, until), ca.get(),
                                  ca_key.get());
        };
        put("ca.pem", cert_pem(ca.get()));
        put("other-ca.pem", cert_pem(other_ca.get()));
        TestCert client = signed_client(-Day, 365 * Day);
        put("client.pem", cert_pem(client.get()));
        put("client.der", cert_der(client.get()));
        // The client certificate once more, to be named as a CA: it is no CA, and the check must
        // report that as well as the failed signature.
        put("leaf-as-ca.pem", cert_pem(client.get()));
        put("expired.pem", cert_pem(signed_client(-40 * Day, -2 * Day).get()));
        put("future.pem", cert_pem(signed_client(5 * Day, 365 * Day).get()));
        put("soon.pem", cert_pem(signed_client(-Day, 10 * Day).get()));
        put("client.key", key_pem(client_key.get()));
        put("client-pass.key", key_pem(client_key.get(), Pass));
        put("client-pass.der", key_der(client_key.get(), Pass));
        put("stranger.key", key_pem(stranger.get()));
        put("notes.txt", "not a certificate\n");
    }

    void put(const std::string& name, const std::string& bytes) {
        fs::create_directories(dir.path());
        // ASSERT_TRUE in a void helper returns only from put, so a failed write is reported but
        // the constructor goes on.
        ASSERT_TRUE(write_file_atomic(dir.path() / name, bytes).ok());
    }
    // A date at now plus offset, in the text the findings use, so the expected lines match
    // whatever day the test runs on.
    std::string day(long offset) const { return day_text(now, offset); }

    TempDir dir;
    std::time_t now;
    TestKey client_key;
};

// A TLS set-up with client authentication on and ca.pem as the CA unless ca is given. cert, key
// and ca are names in the folder, except in the case that passes the key as PEM text.
TlsFiles client_side(std::string cert, std::string key, std::string pass = "", std::string ca = "ca.pem") {
    TlsFiles tls;
    tls.enabled = true;
    tls.client_auth = true;
    tls.ca_cert = std::move(ca);
    tls.client_cert = std::move(cert);
    tls.client_key = std::move(key);
    tls.key_pass = std::move(pass);
    return tls;
}

TEST(CertificateCheck, FindingsOverGeneratedFiles) {
    CertificateFolder folder;
    // TLS is off with names that are neither certificate nor key, so an empty result shows that
    // nothing was read.
    TlsFiles off = client_side("notes.txt", "notes.txt");
    off.enabled = false;
    TlsFiles server_only;
    server_only.enabled = true;
    server_only.server_auth = true;
    server_only.server_cert = "soon.pem";
    TlsFiles server_unnamed = server_only;
    server_unnamed.server_cert = "";
    // The key is given as PEM text, not a file name; it must pass, and its text must not come back
    // in any finding.
    TlsFiles embedded = client_side("client.pem", key_pem(folder.client_key.get()));
    struct Case {
        const char* name;
        TlsFiles tls;
        std::vector<std::string> findings;
    };
    // soon.pem ends in 10 days, inside the 30-day warning, while the client certificates valid for
    // 365 days give no finding.
    const std::vector<Case> cases = {
        {"all well", client_side("client.pem", "client.key"), {}},
        {"DER certificate, pass phrase that opens the key",
         client_side("client.der", "client-pass.key", Pass),
         {}},
        {"protected DER key", client_side("client.pem", "client-pass.der", Pass), {}},
        {"key held in the document", embedded, {}},
        {"TLS off: nothing is read", off, {}},
        {"mismatched key",
         client_side("client.pem", "stranger.key"),
         {"client key \"stranger.key\": does not belong to client certificate \"client.pem\""}},
        {"expired",
         client_side("expired.pem", "client.key"),
         {"client certificate \"expired.pem\": expired on " + folder.day(-2 * Day)}},
        {"not yet valid",
         client_side("future.pem", "client.key"),
         {"client certificate \"future.pem\": not valid before " + folder.day(5 * Day)}},
        {"expiring soon",
         server_only,
         {"server certificate \"soon.pem\": expires on " + folder.day(10 * Day) + ", within 30 days"}},
        {"wrong pass phrase",
         client_side("client.pem", "client-pass.key", "wrong"),
         {"client key \"client-pass.key\": does not open with the stored pass phrase"}},
        {"wrong pass phrase, DER",
         client_side("client.pem", "client-pass.der", "wrong"),
         {"client key \"client-pass.der\": does not open with the stored pass phrase"}},
        {"no pass phrase stored",
         client_side("client.pem", "client-pass.key"),
         {"client key \"client-pass.key\": protected by a pass phrase, and none is stored"}},
        {"not a certificate, not a key",
         client_side("notes.txt", "notes.txt"),
         {"client certificate \"notes.txt\": not a certificate (PEM or DER)",
          "client key \"notes.txt\": not a private key (PEM or DER)"}},
        {"CA that did not sign the client certificate",
         client_side("client.pem", "client.key", "", "other-ca.pem"),
         {"client certificate \"client.pem\": not signed by CA certificate \"other-ca.pem\""}},
        {"CA certificate that is no CA",
         client_side("client.pem", "client.key", "", "leaf-as-ca.pem"),
         {"CA certificate \"leaf-as-ca.pem\": not a CA certificate",
          "client certificate \"client.pem\": not signed by CA certificate \"leaf-as-ca.pem\""}},
        {"missing files and names",
         client_side("gone.pem", "", "", "../ca.pem"),
         {"client authentication is on but no client key is named",
          "CA certificate: the name is not a plain file name of the Certificates folder",
          "client certificate \"gone.pem\": not in the Certificates folder"}},
        {"server authentication without a certificate",
         server_unnamed,
         {"server authentication is on but no server certificate is named"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = check_certificates(folder.dir.path(), c.tls, folder.now);
        EXPECT_EQ(found, c.findings) << c.name;
        for (const std::string& line : found) {
            // No finding may repeat the pass phrase or the "PRIVATE KEY" words of a PEM key
            // header.
            EXPECT_EQ(line.find(Pass), std::string::npos) << c.name;
            EXPECT_EQ(line.find("PRIVATE KEY"), std::string::npos) << c.name;
        }
    }
}

} // namespace
} // namespace kt::test
