/*
 * Computes a running CRC-32 by whichever route suits the input length and the CPU. Update turns
 * the caller's CRC into the raw register by inverting it, sends the bytes through one or two
 * routines, and inverts the register again on return. Those routines share the same register
 * convention, so one can take over where another stops, as the table code does for the tail left
 * by the carry-less multiply. The preprocessor picks the instruction set, a cached run-time check
 * confirms the CPU has it, and a process-wide flag can turn it off.
 */
#include "net/Crc32.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ST_CRC32_CLMUL 1
#elif defined(__aarch64__) && defined(__linux__)
#include <arm_acle.h>
#include <asm/hwcap.h>
#include <sys/auxv.h>
// Limited to Linux because the run-time check reads the auxiliary vector; other arm64 systems
// build the table path only.
#define ST_CRC32_ARMV8 1
#endif

namespace {

// Bit-reflected form: the register shifts right and the bit leaving at the bottom decides whether
// this is XORed in.
constexpr uint32_t kPolynomial = 0xEDB88320u;

// Tables for slicing by 16: row k maps a byte to its CRC contribution k bytes further on, so 16
// input bytes cost 16 independent lookups instead of a chain of 16 dependent ones.
struct SliceTables {
    uint32_t row[16][256];

    // Row 0 is the plain byte table. For n = 128 the set bit reaches the bottom after seven shifts
    // and the eighth step yields 0xEDB88320 itself.
    SliceTables() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
            }
            row[0][n] = c;
        }
        // Each row pushes the previous one through one more zero byte. Row 0 must be complete
        // first, because it is looked up at arbitrary indexes.
        for (uint32_t n = 0; n < 256; ++n) {
            for (int k = 1; k < 16; ++k) {
                row[k][n] = (row[k - 1][n] >> 8) ^ row[0][row[k - 1][n] & 0xFF];
            }
        }
    }
};

// Built on the first call; C++ makes the initialisation of a local static safe when several
// threads arrive together.
const SliceTables& Slices() {
    static const SliceTables tables;
    return tables;
}

// Assembles the word byte by byte, so neither alignment nor host byte order matters: 01 02 03 04
// gives 0x04030201.
inline uint32_t LoadLE32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// c is the running register (already inverted).
uint32_t UpdateSliced(uint32_t c, const unsigned char* data, size_t length) {
    const auto& t = Slices().row;
    // A length of 45 takes two 16-byte rounds, one 8-byte step and five single bytes.
    while (length >= 16) {
        const uint32_t w0 = LoadLE32(data) ^ c;
        const uint32_t w1 = LoadLE32(data + 4);
        const uint32_t w2 = LoadLE32(data + 8);
        const uint32_t w3 = LoadLE32(data + 12);
        // The row number is the count of block bytes that follow: the first byte has 15 after it
        // and uses t[15], the last uses t[0]. The old register needs no lookup of its own, since
        // it was XORed into the first four bytes.
        c = t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^
            t[12][w0 >> 24] ^ t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^
            t[8][w1 >> 24] ^ t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^
            t[4][w2 >> 24] ^ t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^
            t[0][w3 >> 24];
        data += 16;
        length -= 16;
    }
    if (length >= 8) {
        const uint32_t w0 = LoadLE32(data) ^ c;
        const uint32_t w1 = LoadLE32(data + 4);
        c = t[7][w0 & 0xFF] ^ t[6][(w0 >> 8) & 0xFF] ^ t[5][(w0 >> 16) & 0xFF] ^ t[4][w0 >> 24] ^
            t[3][w1 & 0xFF] ^ t[2][(w1 >> 8) & 0xFF] ^ t[1][(w1 >> 16) & 0xFF] ^ t[0][w1 >> 24];
        data += 8;
        length -= 8;
    }
    while (length-- != 0) {
        c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
    }
    return c;
}

#ifdef ST_CRC32_CLMUL

// acc moved 128 bits on (by the constants in k), plus the next block.
__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldOnce(__m128i acc, __m128i k,
                                                                 __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// Folding with the carry-less multiply (Gopal et al., "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ Instruction", Intel 2009): four 128-bit lanes folded 64 bytes at a
// time, then into one lane, then to 64 bits and a Barrett reduction to the 32-bit remainder. The
// constants are x^k mod P for the bit-reflected polynomial. length is a multiple of 16, >= 64.
__attribute__((target("pclmul,sse4.1"))) uint32_t UpdateClmul(uint32_t c, const unsigned char* data,
                                                              size_t length) {
    // Element 0 multiplies the low half of a lane and element 1 the high half. The 16-byte
    // alignment is required by _mm_load_si128.
    alignas(16) static const uint64_t kFold4[2] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t kFold1[2] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t kFold64[2] = {0x0163cd6124, 0};
    alignas(16) static const uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};

    const __m128i* in = reinterpret_cast<const __m128i*>(data);
    __m128i x1 = _mm_loadu_si128(in + 0);
    __m128i x2 = _mm_loadu_si128(in + 1);
    __m128i x3 = _mm_loadu_si128(in + 2);
    __m128i x4 = _mm_loadu_si128(in + 3);
    // The register enters through the first four message bytes, just as in the table code.
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(c)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
    in += 4;
    length -= 64;

    while (length >= 64) {
        // The low-half products must be taken before x1 to x4 are overwritten with the high-half
        // products.
        const __m128i l1 = _mm_clmulepi64_si128(x1, k, 0x00);
        const __m128i l2 = _mm_clmulepi64_si128(x2, k, 0x00);
        const __m128i l3 = _mm_clmulepi64_si128(x3, k, 0x00);
        const __m128i l4 = _mm_clmulepi64_si128(x4, k, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, l1), _mm_loadu_si128(in + 0));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, l2), _mm_loadu_si128(in + 1));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, l3), _mm_loadu_si128(in + 2));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, l4), _mm_loadu_si128(in + 3));
        in += 4;
        length -= 64;
    }

    // Four lanes into one, then the remaining 16-byte blocks.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
    // Lanes are merged oldest first, because each fold advances the accumulator by exactly one
    // 16-byte block.
    x1 = FoldOnce(x1, k, x2);
    x1 = FoldOnce(x1, k, x3);
    x1 = FoldOnce(x1, k, x4);
    while (length >= 16) {
        x1 = FoldOnce(x1, k, _mm_loadu_si128(in));
        ++in;
        length -= 16;
    }

    // 128 bits to 64.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    // k still holds kFold1 here; selector 0x10 multiplies the low half of x1 by the high constant.
    __m128i t = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
    t = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), t);

    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
    t = _mm_and_si128(x1, low32);
    // Selector 0x10 takes the second Barrett constant and 0x00 below takes the first, so the order
    // of the pair in kBarrett matters.
    t = _mm_clmulepi64_si128(t, k, 0x10);
    t = _mm_and_si128(t, low32);
    t = _mm_clmulepi64_si128(t, k, 0x00);
    x1 = _mm_xor_si128(x1, t);
    // The remainder ends up in the second 32-bit element, not the lowest.
    return uint32_t(_mm_extract_epi32(x1, 1));
}

// Both features are needed because UpdateClmul is compiled for both; running it without them would
// raise an illegal instruction.
bool CpuHasCrcInstructions() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

#elif defined(ST_CRC32_ARMV8)

// ARMv8's CRC32 instructions compute exactly zlib's CRC (the reflected IEEE polynomial) eight
// bytes at a time. They are optional before ARMv8.1, so the CPU is asked (HWCAP_CRC32).
__attribute__((target("+crc"))) uint32_t UpdateArmCrc(uint32_t c, const unsigned char* data,
                                                      size_t length) {
    // Single bytes up to an 8-byte boundary: an address ending in 5 takes three. The length test
    // comes first, so a short input may end before the boundary.
    while (length != 0 && (reinterpret_cast<uintptr_t>(data) & 7) != 0) {
        c = __crc32b(c, *data++);
        --length;
    }
    while (length >= 32) {
        uint64_t w[4];
        __builtin_memcpy(w, data, sizeof w);
        c = __crc32d(c, w[0]);
        c = __crc32d(c, w[1]);
        c = __crc32d(c, w[2]);
        c = __crc32d(c, w[3]);
        data += 32;
        length -= 32;
    }
    while (length >= 8) {
        uint64_t w;
        __builtin_memcpy(&w, data, sizeof w);
        c = __crc32d(c, w);
        data += 8;
        length -= 8;
    }
    while (length-- != 0) {
        c = __crc32b(c, *data++);
    }
    return c;
}

bool CpuHasCrcInstructions() {
    static const bool has = (getauxval(AT_HWCAP) & HWCAP_CRC32) != 0;
    return has;
}

#else

bool CpuHasCrcInstructions() {
    return false;
}

#endif

// Relaxed ordering is enough, since the flag publishes no other data and both settings give the
// same CRC.
std::atomic<bool> g_instructionsAllowed{true};

}  // namespace

bool Crc32::SetCpuInstructions(bool allowed) {
    g_instructionsAllowed.store(allowed, std::memory_order_relaxed);
    return allowed && CpuHasCrcInstructions();
}

Crc32::Crc32() {
    MakeTbl();
}

void Crc32::MakeTbl() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
        }
        table_[n] = c;
    }
}

// Inverting on entry undoes the inversion of the previous result, which is what lets calls be
// chained. With length 0, data is never read.
uint32_t Crc32::Update(uint32_t crc, const unsigned char* data, size_t length) const {
    if (length == 0) {
        return crc;
    }
    uint32_t c = crc ^ 0xFFFFFFFFu;
    // Short inputs use the object's own table and never build the 16 KB of shared ones. The nine
    // bytes "123456789", starting from 0, give 0xCBF43926 here.
    if (length < 16) {
        while (length-- != 0) {
            c = table_[(c ^ *data++) & 0xFF] ^ (c >> 8);
        }
        return c ^ 0xFFFFFFFFu;
    }
#if defined(ST_CRC32_ARMV8)
    if (g_instructionsAllowed.load(std::memory_order_relaxed) && CpuHasCrcInstructions()) {
        return UpdateArmCrc(c, data, length) ^ 0xFFFFFFFFu;
    }
#elif defined(ST_CRC32_CLMUL)
    if (length >= 64 && g_instructionsAllowed.load(std::memory_order_relaxed) &&
        CpuHasCrcInstructions()) {
        // Rounds down to whole 16-byte blocks, as UpdateClmul requires. For 100 bytes, 96 are
        // folded and the last 4 go to UpdateSliced; with nothing left over, that call returns c
        // unchanged.
        const size_t folded = length & ~size_t(15);
        c = UpdateClmul(c, data, folded);
        data += folded;
        length -= folded;
    }
#endif
    return UpdateSliced(c, data, length) ^ 0xFFFFFFFFu;
}
