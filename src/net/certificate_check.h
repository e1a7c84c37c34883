#pragma once

#include "common/result.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The offline pre-flight of the TLS files a project names: each file is read with OpenSSL and
// what would fail in the gateway is said in words. The project check and the MQTT test use it.
namespace kt {

/// The TLS settings of the broker connection as "ParGen.xml" holds them; the file names are
/// bare names in the project's Certificates folder.
struct TlsFiles {
    bool enabled = false;
    bool server_auth = false;
    std::string server_cert; ///< verifies the broker
    bool client_auth = false;
    std::string ca_cert; ///< the CA of the client certificate
    std::string client_cert;
    std::string client_key;
    std::string key_pass; ///< a secret: never part of a finding
};

/// The bytes of one TLS file of the project and how the messages name it.
struct TlsFileText {
    std::string
        label; ///< 'client certificate "client.pem"', or the role alone for a text held in the document
    std::string bytes;
};

/// The bytes a TLS element stands for, as the compile takes them: a text that holds PEM itself
/// ("-----BEGIN") is the content; any other text names a file of the Certificates folder.
/// `role` says which file ("client key"). The error names what is wrong, never the content.
Result<TlsFileText> tls_file_text(const std::filesystem::path& certificates_dir, const char* role,
                                  const std::string& name);

/// The certificates of one file, first one first; empty when the bytes hold none.
struct CertificateFile {
    bool read = false; ///< the bytes are one DER certificate or PEM with at least one certificate
    std::size_t count = 0;
};

/// How a private key file opened.
enum class KeyOpening {
    Opened,
    NotAKey,   ///< the bytes hold no private key in PEM or DER
    NeedsPass, ///< the key is protected and no pass phrase is given
    WrongPass, ///< the key is protected and the pass phrase does not open it
};

/// Reads certificate bytes as OpenSSL does (PEM, else DER) and says whether they hold one.
CertificateFile read_certificate_bytes(std::string_view bytes);

/// Opens private key bytes (PEM, else DER, each plain or protected by `pass`).
KeyOpening open_key_bytes(std::string_view bytes, const std::string& pass);

/// The findings of the pre-flight, one text each; none when TLS is off or all is well. `now`
/// is the moment against which the validity periods are read.
std::vector<std::string> check_certificates(const std::filesystem::path& certificates_dir,
                                            const TlsFiles& tls, std::time_t now);

/// The days before the end of a certificate's validity from which the pre-flight warns.
inline constexpr int Expiry_Warning_Days = 30;

/// The largest certificate or key file the pre-flight reads.
inline constexpr std::size_t Max_Certificate_File = 1 << 20;

} // namespace kt
