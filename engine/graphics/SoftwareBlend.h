#pragma once

#include <algorithm>
#include <cstdint>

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
    if (srcA == 0)
        return;  // adds nothing in either blend
    uint32_t srcR = (texel >> 16) & 0xff;
    uint32_t srcG = (texel >> 8) & 0xff;
    uint32_t srcB = texel & 0xff;
    if (Modulate) {
        srcR = mr == 255 ? srcR : div255(srcR * mr);
        srcG = mg == 255 ? srcG : div255(srcG * mg);
        srcB = mb == 255 ? srcB : div255(srcB * mb);
        srcA = ma == 255 ? srcA : div255(srcA * ma);
        if (srcA == 0)
            return;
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

}  // namespace engine::software_blend
