#pragma once

#include <cstdint>

#include "engine/core/Types.h"

namespace engine {

// Fills textured triangles straight into an ARGB8888 surface, pixel for pixel what SDL 2's
// software renderer draws for SDL_RenderGeometry with one colour on every vertex (the off-screen
// renderer's rotated sprites), but a row at a time over the covered span only, with the texel
// coordinates stepped instead of divided per pixel and no per-pixel format dispatch.
//
// SDL's rules, kept exactly: vertex positions truncated to whole pixels and held in half pixels,
// coverage tested at pixel centres with the top-left rule, the largest texel coordinate of a
// triangle taken one back, the texel found by truncating the barycentric mean of the vertices'
// integer texel coordinates (nearest sampling), colour and
// alpha modulation, then straight-alpha blending (normal or additive) with SDL's integer
// arithmetic.
class TriangleFiller {
public:
    struct Surface {
        uint32_t* pixels = nullptr;
        int pitch = 0;  // in pixels
        int width = 0;
        int height = 0;
    };
    struct Texels {
        const uint32_t* pixels = nullptr;
        int pitch = 0;  // in pixels
        int width = 0;  // texels at or past width/height read as transparent black
        int height = 0;
    };
    // Output position in half pixels (truncated pixel coordinate times two) and texel coordinate.
    struct Vertex {
        int x, y;
        int u, v;
    };

    // `clip` is in output pixels, already inside the surface.
    TriangleFiller(Surface target, int clipX0, int clipY0, int clipX1, int clipY1);

    void fill(const Texels& texels, Vertex v0, Vertex v1, Vertex v2, Color4B color,
              bool additive) const;

    // Spans go eight pixels a step with AVX2 where the CPU has it, else four with SSE2 (or one):
    // the same pixels. Tests turn the wide lanes off to check the narrower path too.
    static void allowWideLanes(bool allowed);

    // SDL's conversion of a float vertex: position truncated to whole pixels, in half pixels, and
    // the texel coordinate u * size truncated (size: of the renderer's copy of the texture).
    static Vertex vertexOf(float x, float y, float u, float v, int texelsWide, int texelsHigh);

private:
    Surface target_;
    int clipX0_, clipY0_, clipX1_, clipY1_;
};

}  // namespace engine
