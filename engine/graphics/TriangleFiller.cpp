#include "engine/graphics/TriangleFiller.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/SoftwareBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace engine {

namespace {

using Vertex = TriangleFiller::Vertex;

// AB x AC, C given by its coordinates.
int64_t cross(const Vertex& a, const Vertex& b, int64_t cx, int64_t cy) {
    return static_cast<int64_t>(b.x - a.x) * (cy - a.y) -
           static_cast<int64_t>(b.y - a.y) * (cx - a.x);
}

// The top-left rule: pixels on a top or left edge are inside, on the others outside.
bool isTopLeft(const Vertex& a, const Vertex& b, bool clockwise) {
    if (clockwise) {
        return (a.y == b.y && a.x < b.x) || b.y < a.y;
    }
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// floor(a / b) for b > 0 from a floating estimate (inv = 1 / b), corrected to the exact integer:
// cheaper than a 64-bit division, which a span start would otherwise need several of.
inline int64_t floorDivBy(int64_t a, int64_t b, double inv) {
    auto q = static_cast<int64_t>(static_cast<double>(a) * inv);  // within one of the quotient
    int64_t r = a - q * b;
    // Without branches for the usual one-step corrections: their direction is data.
    const int64_t under = r < 0;
    q -= under;
    r += under * b;
    const int64_t over = r >= b;
    q += over;
    r -= over * b;
    while (r < 0) {  // only for quotients beyond double precision
        --q;
        r += b;
    }
    while (r >= b) {
        ++q;
        r -= b;
    }
    return q;
}

using software_blend::blendTexel;

// The texel coordinates along a span: numerator / area, the numerators >= 0 at the first pixel
// and growing by a step per pixel that is the same for the whole triangle. The quotients and
// remainders are stepped, never divided.
struct SpanTexels {
    int64_t numU, numV;
};
struct TexelSteps {
    int64_t area;
    double invArea;
    int64_t quotientU, remainderU, quotientV, remainderV;
    // The same for four and eight pixels, and whether remainders and texel indices fit 32-bit
    // lanes.
    int64_t quotientU4, remainderU4, quotientV4, remainderV4;
    int64_t quotientU8, remainderU8, quotientV8, remainderV8;
    bool narrow;
};

#if defined(__x86_64__) || defined(__i386__)
#define ST_FILLER_AVX2 1
// Eight pixels a step with AVX2 where the CPU has it (checked once at run time).
bool wideLanesAllowed = true;
bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have && wideLanesAllowed;
}

// blendTexels4 over eight pixels (helpers, not lambdas: a lambda does not inherit the target).
__attribute__((target("avx2"))) inline __m256i div255x16(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))),
                             7);
}

template <bool Additive, bool Modulate>
__attribute__((target("avx2"))) inline __m256i blendHalf8(__m256i s, __m256i d, __m256i modulate) {
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    if (Modulate) {
        s = div255x16(_mm256_mullo_epi16(s, modulate));
    }
    __m256i a = _mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm256_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    if (Additive) {
        return div255x16(_mm256_mullo_epi16(s, _mm256_andnot_si256(alphaLanes, a)));
    }
    const __m256i sourceFactor =
        _mm256_or_si256(a, _mm256_and_si256(alphaLanes, _mm256_set1_epi16(255)));
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    return _mm256_add_epi16(div255x16(_mm256_mullo_epi16(s, sourceFactor)),
                            div255x16(_mm256_mullo_epi16(d, keep)));
}

template <bool Additive, bool Modulate>
__attribute__((target("avx2"))) inline __m256i blendTexels8(__m256i src, __m256i dst,
                                                            __m256i modulate) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = blendHalf8<Additive, Modulate>(_mm256_unpacklo_epi8(src, zero),
                                                      _mm256_unpacklo_epi8(dst, zero), modulate);
    const __m256i hi = blendHalf8<Additive, Modulate>(_mm256_unpackhi_epi8(src, zero),
                                                      _mm256_unpackhi_epi8(dst, zero), modulate);
    const __m256i blended = _mm256_packus_epi16(lo, hi);
    return Additive ? _mm256_adds_epu8(dst, blended) : blended;
}

// The spans of a triangle eight pixels a step: lane k holds pixel i + k's texel, remainders and
// index, stepped by eight pixels with exact carries; the texels are gathered (lanes outside the
// picture not read), the last step is masked. The constants are made once per triangle.
template <bool Additive, bool Modulate>
struct Spans8 {
    // `rowU`, `rowV`: how far the texel numerators move a row down at a fixed x.
    __attribute__((target("avx2"))) Spans8(const TexelSteps& s, const TriangleFiller::Texels& t,
                                           Color4B c, int64_t rowU, int64_t rowV)
        : step(s), texels(t), color(c) {
        auto all = [](int64_t x) { return static_cast<int32_t>(x); };
        laneIndex = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
        areaAll = _mm256_set1_epi32(all(s.area));
        areaLess1 = _mm256_set1_epi32(all(s.area - 1));
        pitchAll = _mm256_set1_epi32(t.pitch);
        laneRU = _mm256_mullo_epi32(laneIndex, _mm256_set1_epi32(all(s.remainderU)));
        laneRV = _mm256_mullo_epi32(laneIndex, _mm256_set1_epi32(all(s.remainderV)));
        laneQU = _mm256_mullo_epi32(laneIndex, _mm256_set1_epi32(all(s.quotientU)));
        laneQV = _mm256_mullo_epi32(laneIndex, _mm256_set1_epi32(all(s.quotientV)));
        qu = _mm256_set1_epi32(all(s.quotientU8));
        rU = _mm256_set1_epi32(all(s.remainderU8));
        qv = _mm256_set1_epi32(all(s.quotientV8));
        rV = _mm256_set1_epi32(all(s.remainderV8));
        atStep = _mm256_set1_epi32(all(s.quotientU8 + s.quotientV8 * t.pitch));
        wideAll = _mm256_set1_epi32(t.width);
        highAll = _mm256_set1_epi32(t.height);
        modulate = _mm256_set_epi16(c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a,
                                    c.r, c.g, c.b);
        // A row down, then d = -8..8 pixels across: each a quotient and a remainder in
        // [0, area), from the one-pixel step by carries (no division).
        const int64_t rowQU = floorDivBy(rowU, s.area, s.invArea);
        const int64_t rowQV = floorDivBy(rowV, s.area, s.invArea);
        rowStep = Move{rowQU, rowU - rowQU * s.area, rowQV, rowV - rowQV * s.area};
        for (int d = 0; d <= kReach; ++d) {
            Move m{d * s.quotientU, d * s.remainderU, d * s.quotientV, d * s.remainderV};
            while (m.ru >= s.area) {
                m.ru -= s.area;
                ++m.qu;
            }
            while (m.rv >= s.area) {
                m.rv -= s.area;
                ++m.qv;
            }
            across[kReach + d] = m;
            // Back d pixels: the negation, floor-wise.
            across[kReach - d] = Move{-m.qu - (m.ru != 0), m.ru != 0 ? s.area - m.ru : 0,
                                      -m.qv - (m.rv != 0), m.rv != 0 ? s.area - m.rv : 0};
        }
    }

    // A move of the lanes' texels: quotients and remainders (0 <= r < area) of u and v.
    struct Move {
        int64_t qu, ru, qv, rv;
    };
    static constexpr int kReach = 8;  // the longest move across from one span's start to the next

    __attribute__((target("avx2"))) void operator()(uint32_t* out, int count,
                                                    const SpanTexels& start, int y, int64_t lo);
    // The lanes at a span's start, divided afresh.
    __attribute__((target("avx2"))) void start8(const SpanTexels& start, __m256i& U, __m256i& RU,
                                                __m256i& V, __m256i& RV, __m256i& at) const;
    // The span from those lanes.
    __attribute__((target("avx2"))) void run(uint32_t* out, int count, __m256i U, __m256i RU,
                                             __m256i V, __m256i RV, __m256i at) const;
    // Moves the lane state by `m` with one carry round.
    __attribute__((target("avx2"))) void move(__m256i& U, __m256i& RU, __m256i& V, __m256i& RV,
                                              __m256i& at, const Move& m) const;

    const TexelSteps& step;
    const TriangleFiller::Texels& texels;
    Color4B color;
    __m256i laneIndex, areaAll, areaLess1, pitchAll, laneRU, laneRV, laneQU, laneQV;
    __m256i qu, rU, qv, rV, atStep, wideAll, highAll, modulate;
    Move rowStep;
    Move across[2 * kReach + 1];
    // The lanes at the last span's start (row lastY, pixels lastLo + k), carried to the next
    // span's start instead of divided afresh when it is the next row and near.
    bool have = false;
    int lastY = 0;
    int64_t lastLo = 0;
    __m256i lastU, lastRU, lastV, lastRV, lastAt;
};

template <bool Additive, bool Modulate>
__attribute__((target("avx2"))) void Spans8<Additive, Modulate>::move(__m256i& U, __m256i& RU,
                                                                      __m256i& V, __m256i& RV,
                                                                      __m256i& at,
                                                                      const Move& m) const {
    RU = _mm256_add_epi32(RU, _mm256_set1_epi32(static_cast<int32_t>(m.ru)));
    const __m256i carryU = _mm256_cmpgt_epi32(RU, areaLess1);
    RU = _mm256_sub_epi32(RU, _mm256_and_si256(carryU, areaAll));
    U = _mm256_sub_epi32(_mm256_add_epi32(U, _mm256_set1_epi32(static_cast<int32_t>(m.qu))),
                         carryU);
    RV = _mm256_add_epi32(RV, _mm256_set1_epi32(static_cast<int32_t>(m.rv)));
    const __m256i carryV = _mm256_cmpgt_epi32(RV, areaLess1);
    RV = _mm256_sub_epi32(RV, _mm256_and_si256(carryV, areaAll));
    V = _mm256_sub_epi32(_mm256_add_epi32(V, _mm256_set1_epi32(static_cast<int32_t>(m.qv))),
                         carryV);
    at = _mm256_add_epi32(
        _mm256_sub_epi32(_mm256_add_epi32(at, _mm256_set1_epi32(static_cast<int32_t>(
                                                  m.qu + m.qv * texels.pitch))),
                         carryU),
        _mm256_and_si256(carryV, pitchAll));
}

template <bool Additive, bool Modulate>
void fillSpan(uint32_t* out, int count, const SpanTexels& s, const TexelSteps& step,
              const TriangleFiller::Texels& texels, Color4B color);

template <bool Additive, bool Modulate>
__attribute__((target("avx2"))) void Spans8<Additive, Modulate>::operator()(uint32_t* out,
                                                                            int count,
                                                                            const SpanTexels& start,
                                                                            int y, int64_t lo) {
    __m256i U, RU, V, RV, at;
    if (have && y == lastY + 1 && lo - lastLo >= -kReach && lo - lastLo <= kReach) {
        U = lastU, RU = lastRU, V = lastV, RV = lastRV, at = lastAt;
        move(U, RU, V, RV, at, rowStep);
        move(U, RU, V, RV, at, across[kReach + lo - lastLo]);
    } else {
        start8(start, U, RU, V, RV, at);
    }
    have = true;
    lastY = y;
    lastLo = lo;
    lastU = U, lastRU = RU, lastV = V, lastRV = RV, lastAt = at;
    run(out, count, U, RU, V, RV, at);
}

template <bool Additive, bool Modulate>
__attribute__((target("avx2"))) void Spans8<Additive, Modulate>::start8(const SpanTexels& start,
                                                                        __m256i& U, __m256i& RU,
                                                                        __m256i& V, __m256i& RV,
                                                                        __m256i& at) const {
    const int64_t area = step.area;
    const int64_t u = floorDivBy(start.numU, area, step.invArea), ru = start.numU - u * area;
    const int64_t v = floorDivBy(start.numV, area, step.invArea), rv = start.numV - v * area;
    // Lane k starts at pixel k: remainder r + k x step remainder, less `area` as many times as
    // it holds it (at most seven: three halving rounds), each carry a texel more.
    RU = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(ru)), laneRU);
    RV = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(rv)), laneRV);
    U = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(u)), laneQU);
    V = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v)), laneQV);
    for (int shift = 2; shift >= 0; --shift) {
        const __m256i part = _mm256_slli_epi32(areaAll, shift);
        const __m256i limit = _mm256_sub_epi32(part, _mm256_set1_epi32(1));
        const __m256i overU = _mm256_cmpgt_epi32(RU, limit);
        const __m256i overV = _mm256_cmpgt_epi32(RV, limit);
        RU = _mm256_sub_epi32(RU, _mm256_and_si256(overU, part));
        RV = _mm256_sub_epi32(RV, _mm256_and_si256(overV, part));
        const __m256i carry = _mm256_set1_epi32(1 << shift);
        U = _mm256_add_epi32(U, _mm256_and_si256(overU, carry));
        V = _mm256_add_epi32(V, _mm256_and_si256(overV, carry));
    }
    at = _mm256_add_epi32(U, _mm256_mullo_epi32(V, pitchAll));
}

template <bool Additive, bool Modulate>
__attribute__((target("avx2"))) void Spans8<Additive, Modulate>::run(uint32_t* out, int count,
                                                                     __m256i U, __m256i RU,
                                                                     __m256i V, __m256i RV,
                                                                     __m256i at) const {
    const __m256i minus1 = _mm256_set1_epi32(-1);
    const auto* picture = reinterpret_cast<const int*>(texels.pixels);
    int i = 0;
    for (; count - i > 4; i += 8) {
        const int left = count - i;
        const __m256i wanted = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), laneIndex);
        const __m256i inside = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(wideAll, U), _mm256_cmpgt_epi32(highAll, V)),
            _mm256_cmpgt_epi32(_mm256_or_si256(U, V), minus1));
        const __m256i src = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), picture, at,
                                                        _mm256_and_si256(inside, wanted), 4);
        RU = _mm256_add_epi32(RU, rU);
        const __m256i carryU = _mm256_cmpgt_epi32(RU, areaLess1);
        RU = _mm256_sub_epi32(RU, _mm256_and_si256(carryU, areaAll));
        U = _mm256_sub_epi32(_mm256_add_epi32(U, qu), carryU);
        RV = _mm256_add_epi32(RV, rV);
        const __m256i carryV = _mm256_cmpgt_epi32(RV, areaLess1);
        RV = _mm256_sub_epi32(RV, _mm256_and_si256(carryV, areaAll));
        V = _mm256_sub_epi32(_mm256_add_epi32(V, qv), carryV);
        at = _mm256_add_epi32(_mm256_sub_epi32(_mm256_add_epi32(at, atStep), carryU),
                              _mm256_and_si256(carryV, pitchAll));

        const __m256i alpha = _mm256_srli_epi32(src, 24);
        if (_mm256_testz_si256(alpha, alpha)) {
            continue;  // a sprite's clear margin
        }
        auto* to = reinterpret_cast<__m256i*>(out + i);
        if (left >= 8) {
            if (!Additive && !Modulate &&
                _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(0xff))) == -1) {
                _mm256_storeu_si256(to, src);  // its solid middle
                continue;
            }
            _mm256_storeu_si256(
                to, blendTexels8<Additive, Modulate>(src, _mm256_loadu_si256(to), modulate));
        } else {
            int* at32 = reinterpret_cast<int*>(out + i);
            const __m256i dst = _mm256_maskload_epi32(at32, wanted);
            _mm256_maskstore_epi32(at32, wanted,
                                   blendTexels8<Additive, Modulate>(src, dst, modulate));
        }
    }
    if (i < count) {
        // Four pixels or fewer left (a short span, or the end of one): the low four lanes, in
        // 128-bit registers, half the work of a masked eight.
        const __m128i wanted =
            _mm_cmpgt_epi32(_mm_set1_epi32(count - i), _mm256_castsi256_si128(laneIndex));
        const __m128i u4 = _mm256_castsi256_si128(U), v4 = _mm256_castsi256_si128(V);
        const __m128i inside =
            _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(_mm256_castsi256_si128(wideAll), u4),
                                        _mm_cmpgt_epi32(_mm256_castsi256_si128(highAll), v4)),
                          _mm_cmpgt_epi32(_mm_or_si128(u4, v4), _mm_set1_epi32(-1)));
        const __m128i src =
            _mm_mask_i32gather_epi32(_mm_setzero_si128(), picture, _mm256_castsi256_si128(at),
                                     _mm_and_si128(inside, wanted), 4);
        if (!_mm_testz_si128(src, _mm_set1_epi32(static_cast<int>(0xff000000u)))) {
            int* at32 = reinterpret_cast<int*>(out + i);
            const __m128i dst = _mm_maskload_epi32(at32, wanted);
            _mm_maskstore_epi32(at32, wanted,
                                software_blend::blendTexels4<Additive, Modulate>(
                                    src, dst, _mm256_castsi256_si128(modulate)));
        }
    }
}
#endif

template <bool Additive, bool Modulate>
void fillSpan(uint32_t* out, int count, const SpanTexels& s, const TexelSteps& step,
              const TriangleFiller::Texels& texels, Color4B color) {
    const uint32_t mr = color.r, mg = color.g, mb = color.b, ma = color.a;
    const int64_t area = step.area;
    const int64_t stepQU = step.quotientU, stepRU = step.remainderU;
    const int64_t stepQV = step.quotientV, stepRV = step.remainderV;
    int64_t u = floorDivBy(s.numU, area, step.invArea), ru = s.numU - u * area;
    int64_t v = floorDivBy(s.numV, area, step.invArea), rv = s.numV - v * area;
    const int64_t wide = texels.width, high = texels.height, pitch = texels.pitch;
    // The texel under the next pixel: past the picture is the renderer copy's transparent
    // border, so transparent black, which draws nothing.
    auto next = [&]() -> uint32_t {
        const uint32_t texel = u < wide && v < high ? texels.pixels[v * pitch + u] : 0u;
        // Carries by conditional moves: their pattern is data, a branch would mispredict.
        ru += stepRU;
        const bool carryU = ru >= area;
        u += stepQU + carryU;
        ru = carryU ? ru - area : ru;
        rv += stepRV;
        const bool carryV = rv >= area;
        v += stepQV + carryV;
        rv = carryV ? rv - area : rv;
        return texel;
    };
    int i = 0;
#if defined(__SSE2__)
    const __m128i modulate = software_blend::modulation4(mr, mg, mb, ma);
    if (step.narrow) {
        // Four pixels a step: lane k holds pixel i + k's texel (u, v), the remainders and the
        // texel's index, all stepped by four pixels at once with the same exact carries.
        // Lane k starts at pixel k: remainder r + k x step remainder less `area` as many times
        // as it holds it (at most three: two halving rounds), each carry a texel more.
        const auto r32 = [](int64_t x) { return static_cast<int32_t>(x); };
        const int32_t qU1 = r32(stepQU), qV1 = r32(stepQV), rU1 = r32(stepRU), rV1 = r32(stepRV);
        __m128i RU =
            _mm_add_epi32(_mm_set1_epi32(r32(ru)), _mm_set_epi32(3 * rU1, 2 * rU1, rU1, 0));
        __m128i RV =
            _mm_add_epi32(_mm_set1_epi32(r32(rv)), _mm_set_epi32(3 * rV1, 2 * rV1, rV1, 0));
        __m128i U = _mm_add_epi32(_mm_set1_epi32(r32(u)), _mm_set_epi32(3 * qU1, 2 * qU1, qU1, 0));
        __m128i V = _mm_add_epi32(_mm_set1_epi32(r32(v)), _mm_set_epi32(3 * qV1, 2 * qV1, qV1, 0));
        const int32_t atStep1 = r32(stepQU + stepQV * pitch);
        __m128i at = _mm_add_epi32(_mm_set1_epi32(r32(v * pitch + u)),
                                   _mm_set_epi32(3 * atStep1, 2 * atStep1, atStep1, 0));
        for (int shift = 1; shift >= 0; --shift) {
            const __m128i part = _mm_set1_epi32(r32(area << shift));
            const __m128i limit = _mm_set1_epi32(r32((area << shift) - 1));
            const __m128i overU = _mm_cmpgt_epi32(RU, limit);
            const __m128i overV = _mm_cmpgt_epi32(RV, limit);
            RU = _mm_sub_epi32(RU, _mm_and_si128(overU, part));
            RV = _mm_sub_epi32(RV, _mm_and_si128(overV, part));
            const __m128i carry = _mm_set1_epi32(1 << shift);
            U = _mm_add_epi32(U, _mm_and_si128(overU, carry));
            V = _mm_add_epi32(V, _mm_and_si128(overV, carry));
            at = _mm_add_epi32(at, _mm_and_si128(overU, carry));
            at = _mm_add_epi32(at, _mm_and_si128(overV, _mm_set1_epi32(r32(pitch << shift))));
        }
        const __m128i areaLess1 = _mm_set1_epi32(static_cast<int32_t>(area - 1));
        const __m128i areaAll = _mm_set1_epi32(static_cast<int32_t>(area));
        const __m128i qu = _mm_set1_epi32(static_cast<int32_t>(step.quotientU4));
        const __m128i rU = _mm_set1_epi32(static_cast<int32_t>(step.remainderU4));
        const __m128i qv = _mm_set1_epi32(static_cast<int32_t>(step.quotientV4));
        const __m128i rV = _mm_set1_epi32(static_cast<int32_t>(step.remainderV4));
        const __m128i pitchAll = _mm_set1_epi32(static_cast<int32_t>(pitch));
        const __m128i atStep =
            _mm_set1_epi32(static_cast<int32_t>(step.quotientU4 + step.quotientV4 * pitch));
        const __m128i wideAll = _mm_set1_epi32(static_cast<int32_t>(wide));
        const __m128i highAll = _mm_set1_epi32(static_cast<int32_t>(high));
        const __m128i minus1 = _mm_set1_epi32(-1);
        const uint32_t* picture = texels.pixels;
        for (; i < count; i += 4) {
            // Inside the picture (lanes past the span may be anywhere): else transparent.
            const __m128i inside = _mm_and_si128(
                _mm_and_si128(_mm_cmpgt_epi32(wideAll, U), _mm_cmpgt_epi32(highAll, V)),
                _mm_cmpgt_epi32(_mm_or_si128(U, V), minus1));
            // The four texels, read by index (SSE2 has no gather): masked lanes read texel 0.
            const __m128i index = _mm_and_si128(at, inside);
            const uint32_t t0 = picture[_mm_cvtsi128_si32(index)];
            const uint32_t t1 = picture[_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0x55))];
            const uint32_t t2 = picture[_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0xaa))];
            const uint32_t t3 = picture[_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0xff))];
            const __m128i src = _mm_and_si128(
                _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t0)),
                                                      _mm_cvtsi32_si128(static_cast<int>(t1))),
                                   _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t2)),
                                                      _mm_cvtsi32_si128(static_cast<int>(t3)))),
                inside);
            RU = _mm_add_epi32(RU, rU);
            const __m128i carryU = _mm_cmpgt_epi32(RU, areaLess1);
            RU = _mm_sub_epi32(RU, _mm_and_si128(carryU, areaAll));
            U = _mm_sub_epi32(_mm_add_epi32(U, qu), carryU);
            RV = _mm_add_epi32(RV, rV);
            const __m128i carryV = _mm_cmpgt_epi32(RV, areaLess1);
            RV = _mm_sub_epi32(RV, _mm_and_si128(carryV, areaAll));
            V = _mm_sub_epi32(_mm_add_epi32(V, qv), carryV);
            at = _mm_add_epi32(_mm_sub_epi32(_mm_add_epi32(at, atStep), carryU),
                               _mm_and_si128(carryV, pitchAll));

            const int alpha =
                _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(src, 24), _mm_setzero_si128()));
            if (alpha == 0xffff) {
                continue;  // a sprite's clear margin
            }
            const int left = count - i;
            if (left >= 4) {
                auto* to = reinterpret_cast<__m128i*>(out + i);
                if (!Additive && !Modulate &&
                    _mm_movemask_epi8(
                        _mm_cmpeq_epi32(_mm_srli_epi32(src, 24), _mm_set1_epi32(0xff))) == 0xffff) {
                    _mm_storeu_si128(to, src);  // its solid middle
                    continue;
                }
                _mm_storeu_si128(to, software_blend::blendTexels4<Additive, Modulate>(
                                         src, _mm_loadu_si128(to), modulate));
            } else {
                alignas(16) uint32_t part[4] = {0, 0, 0, 0};
                for (int k = 0; k < left; ++k) {
                    part[k] = out[i + k];
                }
                const __m128i done = software_blend::blendTexels4<Additive, Modulate>(
                    src, _mm_load_si128(reinterpret_cast<const __m128i*>(part)), modulate);
                _mm_store_si128(reinterpret_cast<__m128i*>(part), done);
                for (int k = 0; k < left; ++k) {
                    out[i + k] = part[k];
                }
            }
        }
        return;
    }
    for (; i + 4 <= count; i += 4) {
        const uint32_t t0 = next(), t1 = next(), t2 = next(), t3 = next();
        if (((t0 | t1 | t2 | t3) >> 24) == 0) {
            continue;  // a sprite's clear margin
        }
        const __m128i src = _mm_set_epi32(static_cast<int>(t3), static_cast<int>(t2),
                                          static_cast<int>(t1), static_cast<int>(t0));
        auto* at = reinterpret_cast<__m128i*>(out + i);
        if (!Additive && !Modulate && ((t0 & t1 & t2 & t3) >> 24) == 0xff) {
            _mm_storeu_si128(at, src);  // its solid middle
            continue;
        }
        _mm_storeu_si128(at, software_blend::blendTexels4<Additive, Modulate>(
                                 src, _mm_loadu_si128(at), modulate));
    }
#elif defined(__ARM_NEON)
    // Texels stepped one by one, blended four at a time (the blend is most of the cost).
    const uint16x8_t modulate = software_blend::modulation4(mr, mg, mb, ma);
    for (; i + 4 <= count; i += 4) {
        const uint32_t t[4] = {next(), next(), next(), next()};
        if (((t[0] | t[1] | t[2] | t[3]) >> 24) == 0)
            continue;  // a sprite's clear margin
        const uint32x4_t src = vld1q_u32(t);
        if (!Additive && !Modulate && ((t[0] & t[1] & t[2] & t[3]) >> 24) == 0xff) {
            vst1q_u32(out + i, src);  // its solid middle
            continue;
        }
        vst1q_u32(out + i, software_blend::blendTexels4<Additive, Modulate>(src, vld1q_u32(out + i),
                                                                            modulate));
    }
#endif
    for (; i < count; ++i) {
        blendTexel<Additive, Modulate>(next(), out[i], mr, mg, mb, ma);
    }
}

// The same with a division per pixel, for texel coordinates below zero (truncation towards
// zero then differs from floor, as in SDL).
void fillSpanDividing(uint32_t* out, int count, SpanTexels s, int64_t stepU, int64_t stepV,
                      int64_t area, const TriangleFiller::Texels& texels, Color4B color,
                      bool additive) {
    for (int i = 0; i < count; ++i, s.numU += stepU, s.numV += stepV) {
        const int64_t u = s.numU / area;
        const int64_t v = s.numV / area;
        if (u < 0 || v < 0 || u >= texels.width || v >= texels.height) {
            continue;
        }
        const uint32_t texel = texels.pixels[v * texels.pitch + u];
        if (additive) {
            blendTexel<true, true>(texel, out[i], color.r, color.g, color.b, color.a);
        } else {
            blendTexel<false, true>(texel, out[i], color.r, color.g, color.b, color.a);
        }
    }
}

// The rows of one triangle: its edge functions at the first pixel's centre, their steps, and
// the texel numerators' terms.
struct RowSetup {
    uint32_t* pixels;
    int pitch;
    int x0, y0, y1, spanWidth;
    int64_t row[3], across[3], down[3], bias[3];
    double inverse[3];
    int64_t s20x, s21x, s20y, s21y, baseU, baseV;
};

// Calls span(out, count, numerators at the first pixel, row, first pixel's x - x0) for each
// covered row span. Always
// inlined: an AVX2 caller gets the loop compiled for AVX2 with its span function inside.
template <class Span>
__attribute__((always_inline)) inline void forEachSpan(const RowSetup& r, Span&& span) {
    int64_t row[3] = {r.row[0], r.row[1], r.row[2]};
    const int64_t* across = r.across;
    const int64_t* down = r.down;
    const int64_t* bias = r.bias;
    const double* inverse = r.inverse;
    const int y0 = r.y0, y1 = r.y1;
    const int64_t spanWidth = r.spanWidth;
    // Each edge bounds the span at floor(T / |across|), T = row + bias growing by `down` a row:
    // a start (across > 0: x >= -floor) or an end (across < 0: x <= floor). The quotients are
    // stepped with their remainders, exactly, instead of divided every row.
    struct EdgeBound {
        int64_t quotient, remainder, stepQuotient, stepRemainder, divisor;
    };
    EdgeBound bound[3];
    for (int e = 0; e < 3; ++e) {
        const int64_t t = row[e] + bias[e];
        if (across[e] == 0) {
            bound[e] = EdgeBound{t, 0, down[e], 0, 0};  // the sign of T alone decides
            continue;
        }
        const int64_t a = across[e] > 0 ? across[e] : -across[e];
        const int64_t q = floorDivBy(t, a, inverse[e]);
        const int64_t dq = floorDivBy(down[e], a, inverse[e]);
        bound[e] = EdgeBound{q, t - q * a, dq, down[e] - dq * a, a};
    }
    auto stepBounds = [&] {
        for (EdgeBound& b : bound) {
            if (b.divisor == 0) {
                b.quotient += b.stepQuotient;
                continue;
            }
            b.remainder += b.stepRemainder;
            const bool carry = b.remainder >= b.divisor;
            b.remainder = carry ? b.remainder - b.divisor : b.remainder;
            b.quotient += b.stepQuotient + carry;
        }
    };

    for (int y = y0; y < y1;
         ++y, row[0] += down[0], row[1] += down[1], row[2] += down[2], stepBounds()) {
        // Covered span: for each edge, row + x * across + bias >= 0.
        int64_t lo = 0;
        int64_t hi = spanWidth - 1;
        for (int e = 0; e < 3; ++e) {
            if (across[e] == 0) {
                if (bound[e].quotient < 0) {
                    hi = -1;
                }
            } else if (across[e] > 0) {
                lo = std::max(lo, -bound[e].quotient);
            } else {
                hi = std::min(hi, bound[e].quotient);
            }
        }
        if (lo > hi) {
            continue;
        }

        const int64_t w0 = row[0] + lo * across[0];
        const int64_t w1 = row[1] + lo * across[1];
        const SpanTexels texel{w0 * r.s20x + w1 * r.s21x + r.baseU,
                               w0 * r.s20y + w1 * r.s21y + r.baseV};
        uint32_t* out = r.pixels + static_cast<int64_t>(y) * r.pitch + r.x0 + lo;
        span(out, static_cast<int>(hi - lo + 1), texel, y, lo);
    }
}

#if defined(ST_FILLER_AVX2)
template <bool Additive, bool Modulate>
__attribute__((target("avx2"))) void fillRows8(const RowSetup& rows, const TexelSteps& steps,
                                               const TriangleFiller::Texels& texels,
                                               Color4B color) {
    Spans8<Additive, Modulate> spans(steps, texels, color,
                                     rows.down[0] * rows.s20x + rows.down[1] * rows.s21x,
                                     rows.down[0] * rows.s20y + rows.down[1] * rows.s21y);
    forEachSpan(rows, spans);
}
#endif

template <bool Additive, bool Modulate>
void fillRows(const RowSetup& rows, const TexelSteps& steps, const TriangleFiller::Texels& texels,
              Color4B color) {
#if defined(ST_FILLER_AVX2)
    if (steps.narrow && haveAvx2()) {
        fillRows8<Additive, Modulate>(rows, steps, texels, color);
        return;
    }
#endif
    forEachSpan(rows, [&](uint32_t* out, int count, const SpanTexels& start, int, int64_t) {
        fillSpan<Additive, Modulate>(out, count, start, steps, texels, color);
    });
}

}  // namespace

void TriangleFiller::allowWideLanes(bool allowed) {
#if defined(ST_FILLER_AVX2)
    wideLanesAllowed = allowed;
#else
    (void)allowed;
#endif
}

TriangleFiller::TriangleFiller(Surface target, int clipX0, int clipY0, int clipX1, int clipY1)
    : target_(target), clipX0_(clipX0), clipY0_(clipY0), clipX1_(clipX1), clipY1_(clipY1) {}

TriangleFiller::Vertex TriangleFiller::vertexOf(float x, float y, float u, float v, int texelsWide,
                                                int texelsHigh) {
    return Vertex{static_cast<int>(x) * 2, static_cast<int>(y) * 2,
                  static_cast<int>(u * static_cast<float>(texelsWide)),
                  static_cast<int>(v * static_cast<float>(texelsHigh))};
}

void TriangleFiller::fill(const Texels& texels, Vertex d0, Vertex d1, Vertex d2, Color4B color,
                          bool additive) const {
    // SDL interpolates up to the largest texel coordinate included, so the largest is taken one
    // back (on the renderer's copy, one transparent column and row larger than the picture).
    const int maxU = std::max({d0.u, d1.u, d2.u});
    const int maxV = std::max({d0.v, d1.v, d2.v});
    if (maxU > std::min({d0.u, d1.u, d2.u})) {
        for (Vertex* d : {&d0, &d1, &d2}) {
            d->u -= d->u == maxU ? 1 : 0;
        }
    }
    if (maxV > std::min({d0.v, d1.v, d2.v})) {
        for (Vertex* d : {&d0, &d1, &d2}) {
            d->v -= d->v == maxV ? 1 : 0;
        }
    }

    int64_t area = cross(d0, d1, d2.x, d2.y);
    if (area == 0) {
        return;
    }

    // Bounding pixels (vertices are whole pixels in half-pixel units), clipped.
    const int minX = std::min({d0.x, d1.x, d2.x}) >> 1;
    const int maxX = std::max({d0.x, d1.x, d2.x}) >> 1;
    const int minY = std::min({d0.y, d1.y, d2.y}) >> 1;
    const int maxY = std::max({d0.y, d1.y, d2.y}) >> 1;
    const int x0 = std::max(minX, clipX0_);
    const int x1 = std::min(maxX, clipX1_);
    const int y0 = std::max(minY, clipY0_);
    const int y1 = std::min(maxY, clipY1_);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const int spanWidth = x1 - x0;

    const bool clockwise = area > 0;
    area = clockwise ? area : -area;
    const int64_t sign = clockwise ? 1 : -1;

    // Edge functions w0 (opposite d0), w1, w2 at the first pixel's centre, and their steps per
    // pixel across and down.
    const int64_t px = 2 * static_cast<int64_t>(x0) + 1;
    const int64_t py = 2 * static_cast<int64_t>(y0) + 1;
    int64_t row[3] = {sign * cross(d1, d2, px, py), sign * cross(d2, d0, px, py),
                      sign * cross(d0, d1, px, py)};
    const int64_t across[3] = {sign * 2 * (d1.y - d2.y), sign * 2 * (d2.y - d0.y),
                               sign * 2 * (d0.y - d1.y)};
    const int64_t down[3] = {sign * 2 * (d2.x - d1.x), sign * 2 * (d0.x - d2.x),
                             sign * 2 * (d1.x - d0.x)};
    const double inverse[3] = {across[0] != 0 ? 1.0 / std::fabs(double(across[0])) : 0.0,
                               across[1] != 0 ? 1.0 / std::fabs(double(across[1])) : 0.0,
                               across[2] != 0 ? 1.0 / std::fabs(double(across[2])) : 0.0};
    const int64_t bias[3] = {isTopLeft(d1, d2, clockwise) ? 0 : -1,
                             isTopLeft(d2, d0, clockwise) ? 0 : -1,
                             isTopLeft(d0, d1, clockwise) ? 0 : -1};

    // Texel = (w0 s0 + w1 s1 + w2 s2) / area, written as SDL does with w2 eliminated.
    const int64_t s20x = d0.u - d2.u, s21x = d1.u - d2.u;
    const int64_t s20y = d0.v - d2.v, s21y = d1.v - d2.v;
    const int64_t baseU = static_cast<int64_t>(d2.u) * area;
    const int64_t baseV = static_cast<int64_t>(d2.v) * area;
    const int64_t stepU = across[0] * s20x + across[1] * s21x;
    const int64_t stepV = across[0] * s20y + across[1] * s21y;
    // Inside the triangle every weight is >= 0, so non-negative texel coordinates keep the
    // numerators >= 0 and truncation is floor: the stepped quotients are exact.
    const bool negativeTexels = std::min({d0.u, d1.u, d2.u, d0.v, d1.v, d2.v}) < 0;

    const double invArea = 1.0 / static_cast<double>(area);
    TexelSteps steps{};
    steps.area = area;
    steps.invArea = invArea;
    steps.quotientU = floorDivBy(stepU, area, invArea);
    steps.quotientV = floorDivBy(stepV, area, invArea);
    steps.remainderU = stepU - steps.quotientU * area;
    steps.remainderV = stepV - steps.quotientV * area;
    steps.quotientU4 = floorDivBy(4 * stepU, area, invArea);
    steps.remainderU4 = 4 * stepU - steps.quotientU4 * area;
    steps.quotientV4 = floorDivBy(4 * stepV, area, invArea);
    steps.remainderV4 = 4 * stepV - steps.quotientV4 * area;
    steps.quotientU8 = floorDivBy(8 * stepU, area, invArea);
    steps.remainderU8 = 8 * stepU - steps.quotientU8 * area;
    steps.quotientV8 = floorDivBy(8 * stepV, area, invArea);
    steps.remainderV8 = 8 * stepV - steps.quotientV8 * area;
    // 32-bit lanes: remainders below the area, texel indices within the picture, and a step of
    // four pixels within a picture's width and height (a quad's texels are that, or nearly).
    constexpr int64_t kLane = int64_t{1} << 30;
    steps.narrow = area < kLane / 8 &&
                   static_cast<int64_t>(texels.pitch) * (texels.height + 1) < kLane &&
                   std::abs(steps.quotientU4) < kLane && std::abs(steps.quotientV4) < kLane &&
                   std::abs(steps.quotientU8) < kLane && std::abs(steps.quotientV8) < kLane &&
                   std::abs(steps.quotientU8 + steps.quotientV8 * texels.pitch) < kLane;
    const bool modulate = color.r != 255 || color.g != 255 || color.b != 255 || color.a != 255;

    RowSetup rows{};
    rows.pixels = target_.pixels;
    rows.pitch = target_.pitch;
    rows.x0 = x0;
    rows.y0 = y0;
    rows.y1 = y1;
    rows.spanWidth = spanWidth;
    for (int e = 0; e < 3; ++e) {
        rows.row[e] = row[e];
        rows.across[e] = across[e];
        rows.down[e] = down[e];
        rows.bias[e] = bias[e];
        rows.inverse[e] = inverse[e];
    }
    rows.s20x = s20x;
    rows.s21x = s21x;
    rows.s20y = s20y;
    rows.s21y = s21y;
    rows.baseU = baseU;
    rows.baseV = baseV;
    if (negativeTexels) {
        forEachSpan(rows, [&](uint32_t* out, int count, const SpanTexels& start, int, int64_t) {
            fillSpanDividing(out, count, start, stepU, stepV, area, texels, color, additive);
        });
    } else if (additive) {
        modulate ? fillRows<true, true>(rows, steps, texels, color)
                 : fillRows<true, false>(rows, steps, texels, color);
    } else {
        modulate ? fillRows<false, true>(rows, steps, texels, color)
                 : fillRows<false, false>(rows, steps, texels, color);
    }
}

}  // namespace engine
