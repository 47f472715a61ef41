#include "server/Sha256.h"

#include <openssl/evp.h>

#include <cstdlib>

std::array<uint8_t, 32> Sha256(const void* data, size_t length) {
    std::array<uint8_t, 32> digest{};
    unsigned int size = 0;
    // Only fails when the library cannot allocate: a digest of zeros would match other IDs.
    if (EVP_Digest(data, length, digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size()) {
        std::abort();
    }
    return digest;
}
