#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// SHA-256 through libcrypto. The server keeps only this digest of each account ID, never the ID.
std::array<uint8_t, 32> Sha256(const void* data, size_t length);
inline std::array<uint8_t, 32> Sha256(const std::string& s) {
    return Sha256(s.data(), s.size());
}
