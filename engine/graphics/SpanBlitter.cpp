/*
 * Draws rectangles of 32-bit pixels into a target buffer row by row, either one to one or scaled.
 * Both entry points work out where each row starts, then hand it to a row function picked by blend
 * mode and by whether the modulation differs from opaque white. The unscaled path first cuts the
 * rectangle to the clip; the scaled one gathers source pixels into a small buffer and feeds that
 * to the row functions. No state outlives a call, and the vector loops leave the last pixels of a
 * row to scalar code that must give the same values.
 */
#include "engine/graphics/SpanBlitter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "engine/graphics/SoftwareBlend.h"

namespace engine {

namespace {

using software_blend::blendTexel;
using software_blend::div255;

// SDL's x86 blend of one pixel with per-pixel alpha and no modulation.
inline uint32_t blendPixelAlpha(uint32_t s, uint32_t d) {
    // The two early returns are part of the result, not just a shortcut: dividing by 256 instead
    // of 255 loses a little, so a channel of 200 at alpha 255 would come out as 200 * 255 >> 8 =
    // 199, and an untouched target would darken the same way at alpha 0.
    const uint32_t a = s >> 24;
    if (a == 0) {
        return d;
    }
    if (a == 255) {
        return s;
    }
    const uint32_t keep = 255 - a;
    // With s channel 200, alpha 128 and d channel 100 this gives (25600 >> 8) + (12700 >> 8) = 100
    // + 49 = 149. The two terms never sum above 254, so no channel carries into its neighbour when
    // they are packed.
    auto channel = [&](int shift, uint32_t sourceFactor) {
        return (((s >> shift) & 0xff) * sourceFactor >> 8) + (((d >> shift) & 0xff) * keep >> 8);
    };
    return (channel(24, 255) << 24) | (channel(16, a) << 16) | (channel(8, a) << 8) | channel(0, a);
}

// Blends a row with the formula of blendPixelAlpha, four pixels at a time where vectors exist.
// Groups that are wholly clear or wholly solid leave early; mixed groups run the formula on every
// pixel and then put back the exact result for the clear and solid ones.
void blendRow(uint32_t* out, const uint32_t* in, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i alphaLanes = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    const __m128i ff = _mm_set1_epi16(0xff);
    for (; i + 4 <= n; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i alpha = _mm_and_si128(src, alphaBits);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        const __m128i solid = _mm_cmpeq_epi32(alpha, alphaBits);
        // One bit per byte, so 0xffff means that all four pixels matched.
        const int clearBits = _mm_movemask_epi8(clear);
        if (clearBits == 0xffff) {
            continue;  // the usual sprite margin: nothing to do
        }
        if (_mm_movemask_epi8(solid) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), src);
            continue;
        }
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        // Each pixel's alpha in all four of its 16-bit lanes.
        const __m128i a32 = _mm_srli_epi32(src, 24);
        // The alpha now sits in both 16-bit halves of its pixel; unpacking the register with
        // itself then doubles each pixel, which fills its four lanes.
        const __m128i a16 = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
        const __m128i aLo = _mm_unpacklo_epi32(a16, a16);
        const __m128i aHi = _mm_unpackhi_epi32(a16, a16);
        auto half = [&](__m128i s16, __m128i d16, __m128i a) {
            const __m128i sourceFactor = _mm_or_si128(a, alphaLanes);  // 255 in the alpha lane
            // For a value of 0 to 255, flipping the low eight bits is the same as 255 - a.
            const __m128i keep = _mm_xor_si128(a, ff);
            // Products reach at most 255 * 255 = 65025, which fits an unsigned 16-bit lane, so the
            // low half of the multiplication is the whole product and the shift must be the
            // logical one.
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, sourceFactor), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(d16, keep), 8));
        };
        const __m128i lo = half(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero), aLo);
        const __m128i hi = half(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero), aHi);
        __m128i blended = _mm_packus_epi16(lo, hi);
        // Pixels of alpha 255 or 0 inside a mixed group take the source or the target unchanged,
        // as the scalar early returns do; the formula alone would leave them up to one step darker
        // per channel.
        blended = _mm_or_si128(_mm_and_si128(solid, src), _mm_andnot_si128(solid, blended));
        blended = _mm_or_si128(_mm_and_si128(clear, dst), _mm_andnot_si128(clear, blended));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), blended);
    }
#elif defined(__ARM_NEON)
    const uint32x4_t alphaBits = vdupq_n_u32(0xff000000u);
    // Byte 3 of each pixel (its alpha) everywhere in the pixel; 255 as the alpha's own factor.
    static const uint8_t kAlphaIndex[16] = {3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15};
    const uint8x16_t alphaIndex = vld1q_u8(kAlphaIndex);
    const uint8x16_t alphaBytes = vreinterpretq_u8_u32(alphaBits);
    for (; i + 4 <= n; i += 4) {
        const uint32x4_t src = vld1q_u32(in + i);
        const uint32x4_t alpha = vandq_u32(src, alphaBits);
        const uint32x4_t clear = vceqq_u32(alpha, vdupq_n_u32(0));
        const uint32x4_t solid = vceqq_u32(alpha, alphaBits);
        // The smallest lane is non-zero only when every comparison succeeded, so this tests all
        // four pixels at once.
        if (vminvq_u32(clear) != 0)
            continue;  // the usual sprite margin: nothing to do
        if (vminvq_u32(solid) != 0) {
            vst1q_u32(out + i, src);
            continue;
        }
        const uint32x4_t dst = vld1q_u32(out + i);
        const uint8x16_t s8 = vreinterpretq_u8_u32(src);
        const uint8x16_t d8 = vreinterpretq_u8_u32(dst);
        const uint8x16_t a = vqtbl1q_u8(s8, alphaIndex);
        const uint8x16_t sourceFactor = vorrq_u8(a, alphaBytes);
        // Inverting a byte gives 255 - a.
        const uint8x16_t keep = vmvnq_u8(a);
        const uint16x8_t lo =
            vaddq_u16(vshrq_n_u16(vmull_u8(vget_low_u8(s8), vget_low_u8(sourceFactor)), 8),
                      vshrq_n_u16(vmull_u8(vget_low_u8(d8), vget_low_u8(keep)), 8));
        const uint16x8_t hi =
            vaddq_u16(vshrq_n_u16(vmull_u8(vget_high_u8(s8), vget_high_u8(sourceFactor)), 8),
                      vshrq_n_u16(vmull_u8(vget_high_u8(d8), vget_high_u8(keep)), 8));
        // The plain narrowing loses nothing, because each sum is at most 254.
        uint32x4_t blended = vreinterpretq_u32_u8(vcombine_u8(vmovn_u16(lo), vmovn_u16(hi)));
        blended = vbslq_u32(solid, src, blended);
        blended = vbslq_u32(clear, dst, blended);
        vst1q_u32(out + i, blended);
    }
#endif
    // Handles the last n % 4 pixels, or the entire row when neither vector set is compiled in.
    for (; i < n; ++i) {
        out[i] = blendPixelAlpha(in[i], out[i]);
    }
}

// Blending off with modulation: the modulated pixel, alpha included.
void modulateRow(uint32_t* out, const uint32_t* in, int n, Color4B m) {
    // Colour is multiplied by its own factor only, not by alpha, since nothing is blended: alpha
    // 128 with m.a 128 gives 16384 / 255 = 64, and the target's old value is dropped.
    for (int i = 0; i < n; ++i) {
        const uint32_t s = in[i];
        const uint32_t a = div255((s >> 24) * m.a);
        const uint32_t r = div255(((s >> 16) & 0xff) * m.r);
        const uint32_t g = div255(((s >> 8) & 0xff) * m.g);
        const uint32_t b = div255((s & 0xff) * m.b);
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

// Runs the shared SoftwareBlend arithmetic over a row, with the mode fixed at compile time so the
// pixel loop does not test it. Without Modulate the factors in m are passed on but have no effect.
template <bool Additive, bool Modulate>
void genericRow(uint32_t* out, const uint32_t* in, int n, Color4B m) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i modulate = software_blend::modulation4(m.r, m.g, m.b, m.a);
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // Skipping a clear group only saves the load and store: the formulas would leave the
        // target as it was.
        if (_mm_movemask_epi8(
                _mm_cmpeq_epi32(_mm_and_si128(src, alphaBits), _mm_setzero_si128())) == 0xffff) {
            continue;  // clear: adds nothing in either blend
        }
        auto* to = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(to, software_blend::blendTexels4<Additive, Modulate>(
                                 src, _mm_loadu_si128(to), modulate));
    }
#elif defined(__ARM_NEON)
    const uint16x8_t modulate = software_blend::modulation4(m.r, m.g, m.b, m.a);
    for (; i + 4 <= n; i += 4) {
        const uint32x4_t src = vld1q_u32(in + i);
        if (vmaxvq_u32(vshrq_n_u32(src, 24)) == 0)
            continue;  // clear: adds nothing in either blend
        vst1q_u32(out + i, software_blend::blendTexels4<Additive, Modulate>(src, vld1q_u32(out + i),
                                                                            modulate));
    }
#endif
    for (; i < n; ++i) {
        blendTexel<Additive, Modulate>(in[i], out[i], m.r, m.g, m.b, m.a);
    }
}

}  // namespace

void SpanBlitter::copy(const Target& target, const Source& source, int sx, int sy, int w, int h,
                       int dx, int dy, Color4B modulate, Blend blend) {
    // Cut to the clip, moving the source corner with the target's.
    const int x0 = std::max(dx, target.clipX0);
    const int y0 = std::max(dy, target.clipY0);
    const int x1 = std::min(dx + w, target.clipX1);
    const int y1 = std::min(dy + h, target.clipY1);
    // An empty or negative size ends here too. This must come before n is used, as a negative
    // count cast to size_t for memcpy would become huge.
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const int n = x1 - x0;
    // With dx = -3, w = 10, sx = 5 and a clip starting at 0, x0 is 0, n is 7 and reading starts at
    // source column 5 + 0 + 3 = 8. The source rectangle itself is not checked against the picture,
    // so the caller must keep it inside.
    const uint32_t* in =
        source.pixels + static_cast<ptrdiff_t>(sy + y0 - dy) * source.pitch + (sx + x0 - dx);
    uint32_t* out = target.pixels + static_cast<ptrdiff_t>(y0) * target.pitch + x0;
    const bool modulated =
        modulate.r != 255 || modulate.g != 255 || modulate.b != 255 || modulate.a != 255;
    for (int y = y0; y < y1; ++y, in += source.pitch, out += target.pitch) {
        switch (blend) {
            case Blend::None:
                if (modulated) {
                    modulateRow(out, in, n, modulate);
                } else {
                    // The source and target rows must not overlap here, as memcpy requires.
                    std::memcpy(out, in, static_cast<size_t>(n) * sizeof(uint32_t));
                }
                break;
            case Blend::Normal:
                if (modulated) {
                    genericRow<false, true>(out, in, n, modulate);
                } else {
                    blendRow(out, in, n);
                }
                break;
            case Blend::Additive:
                if (modulated) {
                    genericRow<true, true>(out, in, n, modulate);
                } else {
                    genericRow<true, false>(out, in, n, modulate);
                }
                break;
        }
    }
}

void SpanBlitter::copyScaled(const Target& target, const Source& source, int sx, int sy, int sw,
                             int sh, int dx, int dy, int dw, int dh, Color4B modulate,
                             Blend blend) {
    // Rules out division by zero below, and negative sizes that would turn huge as unsigned
    // values.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
        return;
    }
    const bool modulated =
        modulate.r != 255 || modulate.g != 255 || modulate.b != 255 || modulate.a != 255;
    // Going from 2 columns to 4, the step is 32768 and positions 16384, 49152, 81920 and 114688
    // pick columns 0, 0, 1, 1. Rounding the step down and starting half a step in keeps the last
    // position below sw, so sampling never leaves the source rectangle. 64 bits leave room for the
    // shift at any int size.
    const uint64_t incX = (static_cast<uint64_t>(sw) << 16) / static_cast<uint64_t>(dw);
    const uint64_t incY = (static_cast<uint64_t>(sh) << 16) / static_cast<uint64_t>(dh);
    // A row of sampled source pixels at a time, then the unscaled row functions.
    constexpr int kChunk = 256;
    uint32_t sampled[kChunk];
    uint64_t posY = incY / 2;
    for (int y = 0; y < dh; ++y, posY += incY) {
        const uint32_t* in =
            source.pixels +
            static_cast<ptrdiff_t>(sy + static_cast<int>(posY >> 16)) * source.pitch + sx;
        // The clip fields are not read in this function, which is why the rectangle must already
        // lie inside them.
        uint32_t* out = target.pixels + static_cast<ptrdiff_t>(dy + y) * target.pitch + dx;
        // Declared outside the chunk loop so that sampling carries on across chunks instead of
        // restarting at the left edge.
        uint64_t posX = incX / 2;
        for (int x = 0; x < dw; x += kChunk) {
            const int n = std::min(kChunk, dw - x);
            for (int i = 0; i < n; ++i, posX += incX) {
                sampled[i] = in[posX >> 16];
            }
            uint32_t* to = out + x;
            switch (blend) {
                case Blend::None:
                    if (modulated) {
                        modulateRow(to, sampled, n, modulate);
                    } else {
                        std::memcpy(to, sampled, static_cast<size_t>(n) * sizeof(uint32_t));
                    }
                    break;
                case Blend::Normal:
                    if (modulated) {
                        genericRow<false, true>(to, sampled, n, modulate);
                    } else {
                        // Not blendRow, whose rounding differs: source alpha 128 over target alpha
                        // 255 gives 128 + 127 = 255 here, but 127 + 126 = 253 there.
                        genericRow<false, false>(to, sampled, n, modulate);
                    }
                    break;
                case Blend::Additive:
                    if (modulated) {
                        genericRow<true, true>(to, sampled, n, modulate);
                    } else {
                        genericRow<true, false>(to, sampled, n, modulate);
                    }
                    break;
            }
        }
    }
}

}  // namespace engine
