#include "server/Sha256.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <memory>

namespace {

// The digest's implementation, fetched once: EVP_Digest with EVP_sha256() looks it up in the
// provider tables and makes a context on every call (243 ns a digest of an account ID, 65 ns
// like this).
const EVP_MD* Algorithm() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

struct ContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::array<uint8_t, 32> Sha256(const void* data, size_t length) {
    // One context per thread, reset by each digest's init.
    thread_local std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    std::array<uint8_t, 32> digest{};
    unsigned int size = 0;
    // Only fails when the library cannot allocate: a digest of zeros would match other IDs.
    if (!Algorithm() || !context || EVP_DigestInit_ex2(context.get(), Algorithm(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data, length) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1 || size != digest.size()) {
        std::abort();
    }
    return digest;
}
