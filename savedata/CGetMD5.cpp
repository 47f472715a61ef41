/*
 * Computes MD5 digests piece by piece and gives them as 16 bytes or as upper-case hexadecimal. An
 * MD5Context carries the four chaining words, the message length in bits and a 64-byte buffer; the
 * length modulo 64 bytes also says how much of the buffer is filled. The order of calls is
 * MD5Init, MD5Update as often as needed, then MD5Final, with Transform folding one 64-byte block
 * at a time into the chaining words. CGetMD5 owns one context and runs the same sequence, and
 * MD5Hex does it in one call for bytes already in memory.
 */
#include "savedata/CGetMD5.h"

#include <cstring>

namespace {

// n must lie between 1 and 31: with 0 the right shift would be by 32 bits, which is undefined for
// a 32-bit value. The steps below use shifts from 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

inline uint32_t LoadLE32(const uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t v;
    // memcpy rather than a pointer cast, because MD5Update hands Transform the caller's own bytes,
    // which may sit at any alignment. Both branches read the bytes 01 02 03 04 as 0x04030201.
    std::memcpy(&v, p, sizeof v);
    return v;
#else
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
#endif
}

// The round functions of RFC 1321, section 3.4: F in a form with one operation less, G added in
// two parts (MD5_STEP_G), H a parity, I as published.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// One step: a = b + ((a + f(b, c, d) + x + t) <<< s).
// The word and constant are added first: they do not wait for the previous step's result.
#define MD5_STEP(f, a, b, c, d, x, t, s)  \
    do {                                  \
        (a) += (x) + uint32_t(t);         \
        (a) += f((b), (c), (d));          \
        (a) = RotateLeft((a), (s)) + (b); \
    } while (0)

// G as two disjoint parts added separately: (~d & c) does not wait for b.
#define MD5_STEP_G(a, b, c, d, x, t, s)   \
    do {                                  \
        (a) += (x) + uint32_t(t);         \
        (a) += ~(d) & (c);                \
        (a) += (d) & (b);                 \
        (a) = RotateLeft((a), (s)) + (b); \
    } while (0)

// The 64 steps written out with their message word, sine-derived constant and shift: no loop,
// no table lookups, so the compiler keeps the whole state in registers.
void Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = LoadLE32(block + 4 * i);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // A step changes only its first argument, so rotating the argument order (a, d, c, b) replaces
    // moving the four words around. After four steps the roles are back where they began. This
    // round takes the message words in order.
    MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

    // Second round: the word index starts at 1 and advances by 5 modulo 16, giving 1, 6, 11, 0 and
    // so on, so all sixteen words are used once.
    MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562, 5);
    MD5_STEP_G(d, a, b, c, x[6], 0xc040b340, 9);
    MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51, 14);
    MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    MD5_STEP_G(a, b, c, d, x[5], 0xd62f105d, 5);
    MD5_STEP_G(d, a, b, c, x[10], 0x02441453, 9);
    MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681, 14);
    MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6, 5);
    MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6, 9);
    MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87, 14);
    MD5_STEP_G(b, c, d, a, x[8], 0x455a14ed, 20);
    MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905, 5);
    MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8, 9);
    MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9, 14);
    MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Third round: the index starts at 5 and advances by 3 modulo 16 (5, 8, 11, 14, 1).
    MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

    // Fourth round: the index starts at 0 and advances by 7 modulo 16 (0, 7, 14, 5).
    MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

    // The state from before the block is added back in, modulo 2^32, which chains this block to
    // the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef MD5_STEP
#undef MD5_I
#undef MD5_H
#undef MD5_STEP_G
#undef MD5_F

void ToUpperHex(const uint8_t digest[16], char out[33]) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        // High half first, so the byte 0xAF becomes "AF".
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 15];
    }
    out[32] = '\0';
}

}  // namespace

void MD5Init(MD5Context* ctx) {
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    // A zero count also marks the buffer as empty, so its old bytes need no clearing.
    ctx->bitCount = 0;
}

void MD5Update(MD5Context* ctx, const void* data, size_t length) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // Bytes already waiting in the buffer, taken before the count grows: after 100 bytes the count
    // is 800 bits, and 100 & 63 gives 36.
    size_t used = size_t(ctx->bitCount >> 3) & 63;
    ctx->bitCount += uint64_t(length) << 3;
    if (used != 0) {
        const size_t room = 64 - used;
        // A piece that exactly fills the buffer goes on to be hashed, so at most 63 bytes wait
        // between calls. MD5Final needs that free byte for its padding.
        if (length < room) {
            std::memcpy(ctx->buffer + used, in, length);
            return;
        }
        std::memcpy(ctx->buffer + used, in, room);
        Transform(ctx->state, ctx->buffer);
        in += room;
        length -= room;
    }
    // Whole blocks are hashed straight from the caller's memory, without passing through the
    // buffer.
    while (length >= 64) {
        Transform(ctx->state, in);
        in += 64;
        length -= 64;
    }
    if (length != 0) {
        // The remaining 1 to 63 bytes start at offset 0, where the next call expects them from the
        // count's low bits.
        std::memcpy(ctx->buffer, in, length);
    }
}

void MD5Final(uint8_t digest[16], MD5Context* ctx) {
    // Pad in place: one 1 bit, zeros to 56 bytes mod 64, then the message length in bits.
    const uint64_t bits = ctx->bitCount;
    size_t used = size_t(bits >> 3) & 63;
    ctx->buffer[used++] = 0x80;
    // The length needs the last 8 bytes of a block. A 55-byte tail makes used 56 and still fits in
    // one block; a 56-byte tail makes it 57, so this block is filled with zeros and the length
    // goes into a second one.
    if (used > 56) {
        std::memset(ctx->buffer + used, 0, 64 - used);
        Transform(ctx->state, ctx->buffer);
        used = 0;
    }
    std::memset(ctx->buffer + used, 0, 56 - used);
    for (int i = 0; i < 8; ++i) {
        // Low byte first: a 3-byte message has 24 bits, so byte 56 is 0x18 and the other seven are
        // 0.
        ctx->buffer[56 + i] = uint8_t(bits >> (8 * i));
    }
    Transform(ctx->state, ctx->buffer);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Each word is written low byte first as well, whatever the machine's byte order:
            // 0x67452301 would come out as 01 23 45 67.
            digest[4 * i + j] = uint8_t(ctx->state[i] >> (8 * j));
        }
    }
    std::memset(ctx, 0, sizeof *ctx);
}

void CGetMD5::Init() {
    MD5Init(&ctx);
}

void CGetMD5::Update(const void* data, size_t length) {
    MD5Update(&ctx, data, length);
}

void CGetMD5::GetBin(uint8_t out[16]) {
    MD5Final(out, &ctx);
    // MD5Final leaves the context zeroed, which is not MD5's starting state, so it has to be set
    // up again here before more data can be added.
    MD5Init(&ctx);
}

void CGetMD5::GetStr(char out[33]) {
    uint8_t digest[16];
    MD5Final(digest, &ctx);
    ToUpperHex(digest, out);
}

std::string MD5Hex(const void* data, size_t length) {
    CGetMD5 md5;
    md5.Update(data, length);
    char hex[33];
    md5.GetStr(hex);
    // The length 32 leaves the terminating zero out of the string.
    return std::string(hex, 32);
}
