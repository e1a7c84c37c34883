/*
 * Parses certificates and private keys from in-memory file bytes with OpenSSL. It picks PEM or DER
 * by whether a PEM header appears anywhere in the bytes. Every read goes through a memory BIO that
 * BioPtr frees. The error queue is cleared after each parse, so failed attempts leave nothing
 * behind for later OpenSSL calls. Key reading reports, besides the key, whether a pass phrase was
 * missing or wrong.
 */
#include "net/openssl_files.h"

#include <algorithm>
#include <cstring>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

namespace kt::detail {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

BioPtr memory_bio(std::string_view bytes) {
    return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

bool looks_pem(std::string_view bytes) {
    return bytes.find("-----BEGIN") != std::string_view::npos;
}

// Shared with give_pass through OpenSSL's user pointer; afterwards, asked tells key_from_bytes
// that the key was encrypted.
struct PassState {
    const std::string* pass;
    bool asked = false;
};

// Hands the stored pass phrase to OpenSSL, and remembers that the key asked for one; never
// prompts on a terminal as OpenSSL's own callback would.
int give_pass(char* buf, int size, int, void* user) {
    auto* state = static_cast<PassState*>(user);
    state->asked = true;
    // Returning -1 makes decryption fail rather than trying an empty pass phrase. A pass phrase
    // longer than size is cut to size bytes.
    if (!state->pass || state->pass->empty() || size <= 0)
        return -1;
    const int n =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(size), state->pass->size()));
    std::memcpy(buf, state->pass->data(), static_cast<std::size_t>(n));
    return n;
}

int no_pass(char*, int, int, void*) {
    return -1;
}

} // namespace

std::vector<X509Ptr> certificates_from_bytes(std::string_view bytes) {
    std::vector<X509Ptr> found;
    // BIO_new_mem_buf takes an int length, so larger inputs are refused rather than truncated.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return found;
    if (looks_pem(bytes)) {
        BioPtr bio = memory_bio(bytes);
        while (bio) {
            // Reads one certificate per call until none is left; the failed read that ends the
            // loop leaves errors for ERR_clear_error.
            X509* cert = PEM_read_bio_X509(bio.get(), nullptr, no_pass, nullptr);
            if (!cert)
                break;
            found.emplace_back(cert);
        }
    } else {
        BioPtr bio = memory_bio(bytes);
        if (bio)
            if (X509* cert = d2i_X509_bio(bio.get(), nullptr))
                found.emplace_back(cert);
    }
    ERR_clear_error();
    return found;
}

OpenedKey key_from_bytes(std::string_view bytes, const std::string& pass) {
    OpenedKey opened;
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return opened;
    PassState state{&pass};
    EVP_PKEY* key = nullptr;
    if (looks_pem(bytes)) {
        if (BioPtr bio = memory_bio(bytes))
            key = PEM_read_bio_PrivateKey(bio.get(), nullptr, give_pass, &state);
    } else {
        if (BioPtr bio = memory_bio(bytes))
            key = d2i_PrivateKey_bio(bio.get(), nullptr);
        // The first read consumed its BIO, so the PKCS#8 attempt, which may ask for the pass
        // phrase, gets a fresh BIO over the same bytes.
        if (!key)
            if (BioPtr bio = memory_bio(bytes))
                key = d2i_PKCS8PrivateKey_bio(bio.get(), nullptr, give_pass, &state);
    }
    ERR_clear_error();
    if (key) {
        opened.how = KeyOpening::Opened;
        opened.key.reset(key);
    } else if (state.asked)
        opened.how = pass.empty() ? KeyOpening::NeedsPass : KeyOpening::WrongPass;
    return opened;
}

} // namespace kt::detail
