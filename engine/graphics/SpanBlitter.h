#pragma once

#include <cstdint>

#include "engine/core/Types.h"

namespace engine {

// Copies an unscaled rectangle of an ARGB8888 picture into an ARGB8888 target, pixel for pixel
// what SDL 2's software renderer draws for SDL_RenderCopy at the picture's own size (its surface
// blit), four pixels at a time where SSE2 is there:
//   - blending off, no modulation: the pixels as they are;
//   - normal blending, no modulation: SDL's x86 blend (MMX): alpha 0 keeps the target, alpha 255
//     copies the pixel, otherwise each channel is (s a >> 8) + (d (255 - a) >> 8), the alpha
//     channel's source term being (s 255 >> 8);
//   - anything modulated, and additive blending: SDL's generic blit (SoftwareBlend.h), and with
//     blending off the modulated pixel replaces the target's.
// Works on plain pixel buffers: the renderer decides when SDL would take the same path.
class SpanBlitter {
public:
    enum class Blend { None, Normal, Additive };
    struct Target {
        uint32_t* pixels = nullptr;
        int pitch = 0;                                       // in pixels
        int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;  // drawn: x0 <= x < x1, y0 <= y < y1
    };
    struct Source {
        const uint32_t* pixels = nullptr;
        int pitch = 0;  // in pixels
    };

    // Draws the source rectangle (sx, sy, w, h) with its top left at target pixel (dx, dy), cut
    // to the clip. `modulate` multiplies colour and alpha (white opaque: none).
    static void copy(const Target& target, const Source& source, int sx, int sy, int w, int h,
                     int dx, int dy, Color4B modulate, Blend blend);

    // The same scaled to the target rectangle (dx, dy, dw, dh), which must lie inside the clip,
    // as SDL's scaled blit draws it: each target pixel takes the source pixel under its middle
    // (16.16 fixed-point steps of source / target size, starting half a step in), blended with
    // SDL's generic blit whatever the blend (SDL's scaled path has no MMX blend); with blending
    // off and no modulation, the pixel as it is.
    static void copyScaled(const Target& target, const Source& source, int sx, int sy, int sw,
                           int sh, int dx, int dy, int dw, int dh, Color4B modulate, Blend blend);
};

}  // namespace engine
