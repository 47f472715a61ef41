/*
 * Checks the CGetMD5 class and the MD5Hex helper against published digests and against OpenSSL.
 * Each digest is compared as upper-case hex, except one that is compared as 16 raw bytes. The
 * random test feeds the same bytes to CGetMD5 in pieces and to OpenSSL in one call, so a mistake
 * in buffering between Update calls shows up as a mismatch. The last test reuses one object for
 * three digests in a row, so its steps depend on their order.
 */
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "savedata/CGetMD5.h"

namespace {

std::string OpenSslMD5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        // High half first: byte 0x90 becomes "90".
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 15]);
    }
    return hex;
}

// RFC 1321, appendix A.5.
TEST(SavedataMD5, Rfc1321TestSuite) {
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MD5Hex(c.input, std::strlen(c.input)), c.digest) << '"' << c.input << '"';
    }
}

// Random lengths around the 56- and 64-byte padding edges, fed in random pieces.
TEST(SavedataMD5, MatchesOpenSslOnRandomInputs) {
    // The fixed seed repeats the same lengths, bytes and piece sizes on every run, so a failure
    // can be reproduced.
    std::mt19937 rng(20261223);
    std::vector<size_t> lengths = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000};
    for (int i = 0; i < 200; ++i) {
        lengths.push_back(rng() % 4096);
    }
    for (size_t length : lengths) {
        std::string bytes(length, '\0');
        for (char& b : bytes) {
            b = char(rng());
        }
        CGetMD5 md5;
        // Pieces are 1 to 100 bytes, cut to what remains. Length 0 makes no Update call at all.
        for (size_t at = 0; at < length;) {
            const size_t piece = std::min<size_t>(length - at, 1 + rng() % 100);
            md5.Update(bytes.data() + at, piece);
            at += piece;
        }
        char hex[33];
        md5.GetStr(hex);
        EXPECT_EQ(std::string(hex), OpenSslMD5Hex(bytes)) << "length " << length;
    }
}

TEST(SavedataMD5, GetBinStartsANewDigestAndGetStrTerminates) {
    CGetMD5 md5;
    md5.Update("abc", 3);
    uint8_t first[16];
    md5.GetBin(first);
    const uint8_t expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                  0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(0, std::memcmp(first, expected, 16));

    // No Init needed after GetBin: the next digest is of "a" alone.
    md5.Update("a", 1);
    // 32 digits, the terminator at index 32, and one guard byte that must keep its 'x'.
    char hex[34];
    std::memset(hex, 'x', sizeof hex);
    md5.GetStr(hex);
    EXPECT_STREQ(hex, "0CC175B9C0F1B6A831C399E269772661");
    EXPECT_EQ(hex[33], 'x');

    md5.Init();
    md5.Update("", 0);
    md5.GetStr(hex);
    EXPECT_STREQ(hex, "D41D8CD98F00B204E9800998ECF8427E");
}

}  // namespace
