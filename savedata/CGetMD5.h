#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// MD5 (RFC 1321). The free functions carry the algorithm; CGetMD5 is the small wrapper every
// digest of the game goes through (the protected store's keys and checks, file digests).

struct MD5Context {
    uint32_t state[4];
    uint64_t bitCount;  // message length so far, in bits (mod 2^64)
    uint8_t buffer[64];
};

void MD5Init(MD5Context* ctx);
void MD5Update(MD5Context* ctx, const void* data, size_t length);
// Writes the 16 digest bytes and wipes the context.
void MD5Final(uint8_t digest[16], MD5Context* ctx);

class CGetMD5 {
public:
    CGetMD5() { Init(); }

    void Init();
    void Update(const void* data, size_t length);
    // Writes the 16 digest bytes and starts a new digest.
    void GetBin(uint8_t out[16]);
    // Writes 32 upper-case hexadecimal digits and a terminating zero (33 bytes). The digest state
    // is left cleared: call Init before the next use.
    void GetStr(char out[33]);

private:
    MD5Context ctx;
};

// The 32 upper-case hexadecimal digits of the MD5 of the bytes.
std::string MD5Hex(const void* data, size_t length);
inline std::string MD5Hex(const std::string& bytes) {
    return MD5Hex(bytes.data(), bytes.size());
}
