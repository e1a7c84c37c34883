/*
 * Makes EC P-256 keys and X.509 certificates with OpenSSL at test time and turns them into PEM or
 * DER text. Keys and certificates sit in unique_ptr types whose deleters free them. make_test_cert
 * takes the fields built by cert_fields and signs either with an issuer's key or with the
 * certificate's own key, numbering every certificate from one counter shared by all calls. The
 * encoders write into a memory BIO, and bio_text copies the bytes out and frees that BIO, so each
 * BIO serves one encoding.
 */
#pragma once

#include <ctime>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <string>
#include <vector>

// Keys and certificates made at test time with OpenSSL, for the tests of the certificate
// pre-flight and of the MQTT test against a real broker.
namespace kt::test {

struct TestKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct TestCertFree {
    void operator()(X509* x) const { X509_free(x); }
};
using TestKey = std::unique_ptr<EVP_PKEY, TestKeyFree>;
using TestCert = std::unique_ptr<X509, TestCertFree>;

inline TestKey new_test_key() {
    // EVP_EC_gen returns null on failure, and the check turns that into an exception, so callers
    // never hold an empty key.
    TestKey key(EVP_EC_gen("P-256"));
    if (!key)
        throw std::runtime_error("no test key");
    return key;
}

struct CertFields {
    std::string common_name;
    bool ca = false;
    // By default notBefore lies an hour before now and notAfter 31,536,000 seconds (365 days)
    // after it.
    long valid_from = -3600;             ///< seconds from now
    long valid_until = 365L * 24 * 3600; ///< seconds from now
    std::string alt_names;               ///< "DNS:localhost,IP:127.0.0.1", or empty
};

inline void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        throw std::runtime_error("bad test extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

inline CertFields cert_fields(std::string common_name, bool ca = false, long valid_from = -3600,
                              long valid_until = 365L * 24 * 3600, std::string alt_names = "") {
    return {std::move(common_name), ca, valid_from, valid_until, std::move(alt_names)};
}

/// A certificate for `key`, signed by `issuer` with `issuer_key` (self-signed when null).
inline TestCert make_test_cert(EVP_PKEY* key, const CertFields& fields, X509* issuer = nullptr,
                               EVP_PKEY* issuer_key = nullptr) {
    // The counter persists across calls, so certificates made in one process get the serials 1, 2,
    // 3 and so on.
    static long serial = 1;
    TestCert cert(X509_new());
    X509* x = cert.get();
    // The value 2 means X.509 version 3, which is the version that carries extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    // X509_gmtime_adj sets the time to now plus the offset in seconds; for example, -3600 gives
    // one hour ago.
    X509_gmtime_adj(X509_getm_notBefore(x), fields.valid_from);
    X509_gmtime_adj(X509_getm_notAfter(x), fields.valid_until);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(fields.common_name.c_str()), -1, -1, 0);
    // Without an issuer, the issuer name equals the subject name, which makes the certificate
    // self-issued.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : x;
    add_extension(x, signer, NID_basic_constraints, fields.ca ? "critical,CA:TRUE" : "CA:FALSE");
    if (fields.ca)
        add_extension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    if (!fields.alt_names.empty())
        add_extension(x, signer, NID_subject_alt_name, fields.alt_names);
    // The certificate is signed with issuer_key when one is given, otherwise with the key it
    // certifies; X509_sign returns 0 on failure.
    if (X509_sign(x, issuer_key ? issuer_key : key, EVP_sha256()) == 0)
        throw std::runtime_error("test certificate not signed");
    return cert;
}

inline std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The data points into the BIO's own buffer, so it is copied here before BIO_free releases it;
    // bio_text takes ownership of the BIO.
    std::string text(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return text;
}

inline std::string cert_pem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    return bio_text(bio);
}

inline std::string cert_der(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    i2d_X509_bio(bio, cert);
    return bio_text(bio);
}

/// The key as PEM (PKCS #8), protected with AES-256 when `pass` is not empty.
inline std::string key_pem(EVP_PKEY* key, const std::string& pass = "") {
    BIO* bio = BIO_new(BIO_s_mem());
    // With a null cipher the key is written unencrypted and the pass is not used.
    PEM_write_bio_PKCS8PrivateKey(bio, key, pass.empty() ? nullptr : EVP_aes_256_cbc(), pass.data(),
                                  static_cast<int>(pass.size()), nullptr, nullptr);
    return bio_text(bio);
}

/// The key as DER (PKCS #8), protected when `pass` is not empty.
inline std::string key_der(EVP_PKEY* key, const std::string& pass = "") {
    BIO* bio = BIO_new(BIO_s_mem());
    i2d_PKCS8PrivateKey_bio(bio, key, pass.empty() ? nullptr : EVP_aes_256_cbc(), pass.data(),
                            static_cast<int>(pass.size()), nullptr, nullptr);
    return bio_text(bio);
}

/// The date `offset` seconds from `now` as the pre-flight writes it.
inline std::string day_text(std::time_t now, long offset) {
    // For example, an offset of 86400 gives the next UTC day's date.
    const std::time_t at = now + offset;
    std::tm tm{};
    gmtime_r(&at, &tm);
    char text[16];
    // The result is "YYYY-MM-DD", 11 bytes with the terminator, which fits the 16-byte buffer for
    // four-digit years.
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

} // namespace kt::test
