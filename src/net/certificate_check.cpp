/*
 * Runs the offline TLS pre-flight. Each named file of the TLS settings is read from the
 * Certificates folder, or taken as PEM text held in the setting itself, then parsed with OpenSSL,
 * and every problem becomes one finding in words. check_certificates first reports missing names,
 * then reads all four files through read_named, and parses further only the files whose read
 * succeeded. Certificates are checked for their validity period, the first CA certificate for
 * being a CA, the client certificate for a signature by the CA file, and the key for opening and
 * matching the client certificate.
 */
#include "net/certificate_check.h"

#include "common/files.h"
#include "net/openssl_files.h"

#include <algorithm>

#include <openssl/err.h>
#include <openssl/x509v3.h>

namespace kt {

namespace fs = std::filesystem;
using detail::X509Ptr;

namespace {

// Turns Expiry_Warning_Days into seconds: 30 days are 30 × 86400 = 2592000 s after now.
constexpr std::time_t Seconds_Per_Day = 24 * 60 * 60;

// One named file of the TLS section: how the messages name it and its bytes once read.
struct NamedFile {
    const char* role;
    // A reference into the TlsFiles given to check_certificates, so a NamedFile must not outlive
    // it; an empty name means the file is not configured and is never read.
    const std::string& name;
    // Stays empty unless the read succeeds; place() returns it, and it is used only for files
    // whose read flag is set.
    std::string label;
    std::string bytes;
    // Set only by a successful read_named; every later check of the file is skipped while it is
    // false.
    bool read = false;
};

const std::string& place(const NamedFile& file) {
    return file.label;
}

// Leaves the file unread and silent when no name is given, because check_certificates makes the
// missing-name findings itself; a read error goes into findings as the error's own message, which
// never echoes the content.
void read_named(NamedFile& file, const fs::path& dir, std::vector<std::string>& findings) {
    if (file.name.empty())
        return;
    Result<TlsFileText> text = tls_file_text(dir, file.role, file.name);
    if (!text) {
        findings.push_back(text.error().message);
        return;
    }
    file.label = std::move(text->label);
    file.bytes = std::move(text->bytes);
    file.read = true;
}

// Renders the date as year-month-day from the tm that OpenSSL fills; a null time or a failed
// conversion gives words instead, so a finding always has a date text.
std::string date_text(const ASN1_TIME* time) {
    std::tm tm{};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        return "an unreadable date";
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// X509_cmp_time is negative when the certificate time is earlier than the given one and positive
// when it is later; 0 means the comparison failed, and then no finding is added. Expiry is tested
// before the 30-day warning, so an expired certificate gets only the stronger finding.
void check_validity(const NamedFile& file, X509* cert, std::time_t now, std::vector<std::string>& findings) {
    std::time_t at = now;
    const ASN1_TIME* not_before = X509_get0_notBefore(cert);
    const ASN1_TIME* not_after = X509_get0_notAfter(cert);
    std::time_t soon = now + Expiry_Warning_Days * Seconds_Per_Day;
    if (X509_cmp_time(not_before, &at) > 0)
        findings.push_back(place(file) + ": not valid before " + date_text(not_before));
    if (X509_cmp_time(not_after, &at) < 0)
        findings.push_back(place(file) + ": expired on " + date_text(not_after));
    else if (X509_cmp_time(not_after, &soon) < 0)
        findings.push_back(place(file) + ": expires on " + date_text(not_after) + ", within " +
                           std::to_string(Expiry_Warning_Days) + " days");
}

// The certificates of a read file, with a finding when it holds none.
std::vector<X509Ptr> certificates_of(const NamedFile& file, std::vector<std::string>& findings) {
    // An unread file has already produced its finding, or needs none, so no second one is added
    // here.
    if (!file.read)
        return {};
    std::vector<X509Ptr> certs = detail::certificates_from_bytes(file.bytes);
    if (certs.empty())
        findings.push_back(place(file) + ": not a certificate (PEM or DER)");
    return certs;
}

// A CA counts when it names itself as the certificate's issuer and its public key verifies the
// certificate's signature; the first such CA in the file ends the search.
bool signed_by(X509* cert, const std::vector<X509Ptr>& cas) {
    for (const X509Ptr& ca : cas) {
        EVP_PKEY* ca_key = X509_get0_pubkey(ca.get());
        if (ca_key && X509_check_issued(ca.get(), cert) == X509_V_OK && X509_verify(cert, ca_key) == 1)
            return true;
    }
    // Failed checks leave entries in OpenSSL's error queue; clearing them keeps later code that
    // peeks at the queue from taking them as its own cause.
    ERR_clear_error();
    return false;
}

} // namespace

// Any text containing the PEM begin marker is returned whole as the bytes, labelled with the role
// alone, and is never looked up as a file.
Result<TlsFileText> tls_file_text(const fs::path& certificates_dir, const char* role,
                                  const std::string& name) {
    if (name.find("-----BEGIN") != std::string::npos)
        return TlsFileText{std::string(role) + " (held in the document itself)", name};
    // A name with control characters is not echoed: it may be part of a pasted key.
    const bool printable = std::none_of(
        name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    // Names with control characters, or names that are not plain file names, are refused before
    // the folder is touched, and the error names only the role.
    if (!printable || !is_plain_file_name(name))
        return Error{std::string(role) + ": the name is not a plain file name of the Certificates folder"};
    std::string label = std::string(role) + " \"" + name + "\"";
    // u8path reads the name as UTF-8; is_regular_file with an error_code reports false instead of
    // throwing when the path cannot be examined.
    const fs::path path = certificates_dir / fs::u8path(name);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return Error{label + ": not in the Certificates folder"};
    Result<std::string> bytes = read_file(path, Max_Certificate_File);
    if (!bytes)
        return Error{label + ": cannot be read (" + bytes.error().message + ")"};
    return TlsFileText{std::move(label), std::move(*bytes)};
}

// The count covers every certificate in the bytes: a PEM chain of a leaf and its CA gives read
// true and count 2.
CertificateFile read_certificate_bytes(std::string_view bytes) {
    const std::vector<X509Ptr> certs = detail::certificates_from_bytes(bytes);
    return {!certs.empty(), certs.size()};
}

KeyOpening open_key_bytes(std::string_view bytes, const std::string& pass) {
    return detail::key_from_bytes(bytes, pass).how;
}

// Findings come out in a fixed order: missing names, read errors of all files, then the server,
// CA, client certificate and key checks. Only the first certificate of each file is checked for
// validity.
std::vector<std::string> check_certificates(const fs::path& certificates_dir, const TlsFiles& tls,
                                            std::time_t now) {
    std::vector<std::string> findings;
    if (!tls.enabled)
        return findings;
    if (tls.server_auth && tls.server_cert.empty())
        findings.push_back("server authentication is on but no server certificate is named");
    if (tls.client_auth && tls.client_cert.empty())
        findings.push_back("client authentication is on but no client certificate is named");
    if (tls.client_auth && tls.client_key.empty())
        findings.push_back("client authentication is on but no client key is named");

    NamedFile server{"server certificate", tls.server_cert, {}, {}, false};
    NamedFile ca{"CA certificate", tls.ca_cert, {}, {}, false};
    NamedFile client{"client certificate", tls.client_cert, {}, {}, false};
    NamedFile key{"client key", tls.client_key, {}, {}, false};
    // All four files are read before any is parsed, so every read error is reported even when an
    // earlier file fails.
    for (NamedFile* file : {&server, &ca, &client, &key})
        read_named(*file, certificates_dir, findings);

    const std::vector<X509Ptr> server_certs = certificates_of(server, findings);
    if (!server_certs.empty())
        check_validity(server, server_certs.front().get(), now, findings);

    const std::vector<X509Ptr> ca_certs = certificates_of(ca, findings);
    if (!ca_certs.empty()) {
        check_validity(ca, ca_certs.front().get(), now, findings);
        // X509_check_ca returns 0 when the certificate cannot act as a CA at all.
        if (X509_check_ca(ca_certs.front().get()) == 0)
            findings.push_back(place(ca) + ": not a CA certificate");
    }

    const std::vector<X509Ptr> client_certs = certificates_of(client, findings);
    if (!client_certs.empty()) {
        check_validity(client, client_certs.front().get(), now, findings);
        // The signature test runs only when the CA file gave certificates; a missing or broken CA
        // file already has its own finding.
        if (!ca_certs.empty() && !signed_by(client_certs.front().get(), ca_certs))
            findings.push_back(place(client) + ": not signed by " + place(ca));
    }

    if (key.read) {
        // The pass phrase goes only to OpenSSL; the findings below name the key by its label
        // alone.
        const detail::OpenedKey opened = detail::key_from_bytes(key.bytes, tls.key_pass);
        switch (opened.how) {
        case KeyOpening::NotAKey:
            findings.push_back(place(key) + ": not a private key (PEM or DER)");
            break;
        case KeyOpening::NeedsPass:
            findings.push_back(place(key) + ": protected by a pass phrase, and none is stored");
            break;
        case KeyOpening::WrongPass:
            findings.push_back(place(key) + ": does not open with the stored pass phrase");
            break;
        case KeyOpening::Opened:
            // The match between key and certificate is tested only when the client certificate was
            // parsed.
            if (!client_certs.empty() &&
                X509_check_private_key(client_certs.front().get(), opened.key.get()) != 1)
                findings.push_back(place(key) + ": does not belong to " + place(client));
            break;
        }
    }
    // Clears what the parsing and checks left in OpenSSL's error queue before returning.
    ERR_clear_error();
    return findings;
}

} // namespace kt
