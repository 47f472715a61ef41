#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

// SDL 2's integer arithmetic for one ARGB8888 pixel of its generic software blit (and of its
// software triangles): colour and alpha modulation, premultiplication by the source alpha, then
// the normal blend or the saturating add, every product divided by 255 and truncated. Shared by
// the renderer's own triangle filler and span blitter, whose pixels must equal SDL's.

namespace engine::software_blend {

inline uint32_t div255(uint32_t v) {
    return v / 255;
}

// One texel of colour `texel` onto `dst`, modulated by (mr, mg, mb, ma) when Modulate.
template <bool Additive, bool Modulate>
inline void blendTexel(uint32_t texel, uint32_t& dst, uint32_t mr, uint32_t mg, uint32_t mb,
                       uint32_t ma) {
    uint32_t srcA = texel >> 24;
    if (srcA == 0) {
        return;  // adds nothing in either blend
    }
    uint32_t srcR = (texel >> 16) & 0xff;
    uint32_t srcG = (texel >> 8) & 0xff;
    uint32_t srcB = texel & 0xff;
    if (Modulate) {
        srcR = mr == 255 ? srcR : div255(srcR * mr);
        srcG = mg == 255 ? srcG : div255(srcG * mg);
        srcB = mb == 255 ? srcB : div255(srcB * mb);
        srcA = ma == 255 ? srcA : div255(srcA * ma);
        if (srcA == 0) {
            return;
        }
    }
    if (!Additive && srcA == 255) {
        dst = 0xff000000u | (srcR << 16) | (srcG << 8) | srcB;
        return;
    }
    if (srcA < 255) {
        srcR = div255(srcR * srcA);
        srcG = div255(srcG * srcA);
        srcB = div255(srcB * srcA);
    }
    const uint32_t d = dst;
    uint32_t dstA = d >> 24;
    uint32_t dstR = (d >> 16) & 0xff;
    uint32_t dstG = (d >> 8) & 0xff;
    uint32_t dstB = d & 0xff;
    if (Additive) {
        dstR = std::min(255u, srcR + dstR);
        dstG = std::min(255u, srcG + dstG);
        dstB = std::min(255u, srcB + dstB);
    } else {
        const uint32_t keep = 255 - srcA;
        dstR = srcR + div255(keep * dstR);
        dstG = srcG + div255(keep * dstG);
        dstB = srcB + div255(keep * dstB);
        dstA = srcA + div255(keep * dstA);
    }
    dst = (dstA << 24) | (dstR << 16) | (dstG << 8) | dstB;
}

#if defined(__SSE2__)
// x / 255 truncated, exact for every 16-bit lane x <= 65025 (a product of two bytes).
inline __m128i div255x8(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// blendTexel for four pixels at once, without a branch: the same formulas over every lane give
// its special cases by themselves (alpha 0 keeps the target, alpha 255 replaces it). `modulate`
// holds the factors as 16-bit lanes b g r a b g r a.
template <bool Additive, bool Modulate>
inline __m128i blendTexels4(__m128i src, __m128i dst, __m128i modulate) {
    const __m128i zero = _mm_setzero_si128();
    // 16-bit lanes 3 and 7: the alpha of each of the two pixels in a half.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    auto half = [&](__m128i s, __m128i d) {
        if (Modulate) {
            s = div255x8(_mm_mullo_epi16(s, modulate));
        }
        __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
        if (Additive) {
            // Premultiplied colour, nothing in the alpha lane: the target's alpha stays.
            return div255x8(_mm_mullo_epi16(s, _mm_andnot_si128(alphaLanes, a)));
        }
        // Colour premultiplied, alpha times 255 / 255 (itself), then the target's share.
        const __m128i sourceFactor =
            _mm_or_si128(a, _mm_and_si128(alphaLanes, _mm_set1_epi16(255)));
        const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
        return _mm_add_epi16(div255x8(_mm_mullo_epi16(s, sourceFactor)),
                             div255x8(_mm_mullo_epi16(d, keep)));
    };
    const __m128i lo = half(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
    const __m128i blended = _mm_packus_epi16(lo, hi);
    return Additive ? _mm_adds_epu8(dst, blended) : blended;
}

// Modulation factors as blendTexels4 takes them.
inline __m128i modulation4(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return _mm_set_epi16(static_cast<short>(a), static_cast<short>(r), static_cast<short>(g),
                         static_cast<short>(b), static_cast<short>(a), static_cast<short>(r),
                         static_cast<short>(g), static_cast<short>(b));
}
#elif defined(__ARM_NEON)
// x / 255 truncated, exact for every 16-bit lane x <= 65025 (a product of two bytes): the high
// half of x * 0x8081, shifted by 7, as on SSE2.
inline uint16x8_t div255x8(uint16x8_t x) {
    const uint16x8_t k = vdupq_n_u16(0x8081);
    const uint32x4_t lo = vmull_u16(vget_low_u16(x), vget_low_u16(k));
    const uint32x4_t hi = vmull_u16(vget_high_u16(x), vget_high_u16(k));
    return vshrq_n_u16(vcombine_u16(vshrn_n_u32(lo, 16), vshrn_n_u32(hi, 16)), 7);
}

// The NEON twin of the SSE2 blendTexels4: the same lanes, the same formulas, the same pixels.
// `modulate` holds the factors as 16-bit lanes b g r a b g r a.
template <bool Additive, bool Modulate>
inline uint32x4_t blendTexels4(uint32x4_t src, uint32x4_t dst, uint16x8_t modulate) {
    // 16-bit lanes 3 and 7: the alpha of each of the two pixels in a half.
    const uint16x8_t alphaLanes = vreinterpretq_u16_u64(vdupq_n_u64(0xffff000000000000ull));
    auto half = [&](uint16x8_t s, uint16x8_t d) {
        if (Modulate)
            s = div255x8(vmulq_u16(s, modulate));
        // Each pixel's alpha in all four of its lanes.
        const uint16x4_t a0 = vdup_lane_u16(vget_low_u16(s), 3);
        const uint16x4_t a1 = vdup_lane_u16(vget_high_u16(s), 3);
        const uint16x8_t a = vcombine_u16(a0, a1);
        if (Additive)
            return div255x8(vmulq_u16(s, vbicq_u16(a, alphaLanes)));
        const uint16x8_t sourceFactor = vorrq_u16(a, vandq_u16(alphaLanes, vdupq_n_u16(255)));
        const uint16x8_t keep = vsubq_u16(vdupq_n_u16(255), a);
        return vaddq_u16(div255x8(vmulq_u16(s, sourceFactor)), div255x8(vmulq_u16(d, keep)));
    };
    const uint8x16_t s8 = vreinterpretq_u8_u32(src);
    const uint8x16_t d8 = vreinterpretq_u8_u32(dst);
    const uint16x8_t lo = half(vmovl_u8(vget_low_u8(s8)), vmovl_u8(vget_low_u8(d8)));
    const uint16x8_t hi = half(vmovl_u8(vget_high_u8(s8)), vmovl_u8(vget_high_u8(d8)));
    const uint8x16_t blended = vcombine_u8(vqmovn_u16(lo), vqmovn_u16(hi));
    return vreinterpretq_u32_u8(Additive ? vqaddq_u8(d8, blended) : blended);
}

// Modulation factors as blendTexels4 takes them.
inline uint16x8_t modulation4(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    const uint16_t lanes[8] = {uint16_t(b), uint16_t(g), uint16_t(r), uint16_t(a),
                               uint16_t(b), uint16_t(g), uint16_t(r), uint16_t(a)};
    return vld1q_u16(lanes);
}
#endif

}  // namespace engine::software_blend
