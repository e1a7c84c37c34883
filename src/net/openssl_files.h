#pragma once

#include "net/certificate_check.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>
#include <string_view>
#include <vector>

// OpenSSL objects read from the bytes of certificate and key files, with their owners; the
// pre-flight and the MQTT test read the project's files through these.
namespace kt::detail {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

/// Every certificate of PEM bytes, or the one certificate of DER bytes; empty when there is none.
std::vector<X509Ptr> certificates_from_bytes(std::string_view bytes);

struct OpenedKey {
    KeyOpening how = KeyOpening::NotAKey;
    PkeyPtr key;
};

/// The private key of PEM or DER bytes, plain or protected by `pass`.
OpenedKey key_from_bytes(std::string_view bytes, const std::string& pass);

} // namespace kt::detail
