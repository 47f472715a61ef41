/*
 * Hashes fixed messages with Sha256 and compares the lowercase hex of each digest with a known
 * constant.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "server/Sha256.h"

namespace {

std::string Hex(const std::array<uint8_t, 32>& d) {
    std::string s;
    // Two hex digits plus the terminating NUL that snprintf writes.
    char two[3];
    for (uint8_t b : d) {
        // The 02 keeps leading zeros, so byte 0x0a gives "0a" and 32 bytes give 64 characters.
        std::snprintf(two, sizeof(two), "%02x", b);
        s += two;
    }
    return s;
}

// The stored account digests depend on these values: they must never change.
TEST(ServerSha256, KnownVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // An account ID as the server draws them.
        {"0123456789abcdef0123456789abcdef",
         "3eb1bd439947eb762998e566ccc2e099c791118b2f40579cc4f7da2b5061b7f9"},
    };
    for (const Case& c : cases) {
        // Failure messages show only the first 40 characters, since one message is a million
        // characters long.
        EXPECT_EQ(Hex(Sha256(c.message)), c.digest) << c.message.substr(0, 40);
    }
}

}  // namespace
