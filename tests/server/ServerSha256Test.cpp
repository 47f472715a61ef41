#include <openssl/sha.h>

#include <string>

#include <gtest/gtest.h>

#include "server/Sha256.h"

namespace {

TEST(ServerSha256, MatchesOpenSSL) {
    // Lengths around the padding edges (55, 56, 63, 64 bytes) and several blocks.
    for (size_t n : {0u, 1u, 3u, 32u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            s.push_back(static_cast<char>('a' + i * 7 % 26));
        }
        unsigned char expected[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), expected);
        const auto got = Sha256(s);
        EXPECT_EQ(std::string(got.begin(), got.end()),
                  std::string(expected, expected + SHA256_DIGEST_LENGTH))
            << n;
    }
}

}  // namespace
