// Certificate and key files of the Certificates folder, and texts held in the document in
// their place: OpenSSL reads them or refuses them, the pre-flight words what it found without
// ever showing the pass phrase, and what the broker sends is printed as printable text only.
#include "fuzz_check.h"
#include "net/certificate_check.h"
#include "net/mqtt_probe.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const kt::CertificateFile certs = kt::read_certificate_bytes(bytes);
    FUZZ_CHECK(certs.read == (certs.count > 0));
    const std::string pass = "fuzz-Pa55";
    (void)kt::open_key_bytes(bytes, pass);

    if (bytes.find("-----BEGIN") != std::string::npos) {
        kt::TlsFiles tls;
        tls.enabled = tls.server_auth = tls.client_auth = true;
        tls.server_cert = tls.ca_cert = tls.client_cert = tls.client_key = bytes;
        tls.key_pass = pass;
        for (const std::string& finding : kt::check_certificates("/nonexistent", tls, 1'800'000'000))
            FUZZ_CHECK(finding.find(pass) == std::string::npos);
    }

    for (char c : kt::printable(bytes))
        FUZZ_CHECK(c >= 0x20 && c < 0x7f);
    return 0;
}
