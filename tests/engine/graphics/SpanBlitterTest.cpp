/*
 * Compares SpanBlitter's pixel copies with those of SDL's software renderer, bit for bit. The
 * first two tests call the blitter directly: a hashed source picture is drawn over two identical
 * hashed backgrounds, once by SDL and once by copy or copyScaled, and the two targets must end up
 * equal. The last test works one level up: it draws the same frame through two offscreen
 * SdlRenderers, one with direct fills on and one with them off, then compares frame counters and
 * screen pixels. Since the inputs are hashes of the pixel position, a mismatch shows up at the
 * same place in a repeated run.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/graphics/SdlRenderer.h"
#include "engine/graphics/SpanBlitter.h"
#include "engine/graphics/Texture2D.h"
#include "tests/engine/graphics/GraphicsFixture.h"

using namespace engine;
using graphics_test::GraphicsTest;

namespace {

// Scrambles an index into 32 mixed bits without seed or state, so equal indices give equal pixels
// in both targets. The multiplications wrap modulo 2^32, which is defined for unsigned values;
// index 0 stays 0.
uint32_t hashed(uint32_t i) {
    i ^= i >> 16;
    i *= 0x7feb352du;
    i ^= i >> 15;
    i *= 0x846ca68bu;
    return i ^ (i >> 16);
}

// A picture with every kind of alpha: transparent and opaque runs (the fast paths, also when they
// start part-way through a group of four), and random values.
SDL_Surface* picture(int w, int h) {
    // The caller owns the returned surface; the two direct copy tests free it at their end.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows are 977 indices apart and the picture is 29 wide, so no two pixels share an
            // index. The last one of a 29 x 17 picture is 16 * 977 + 28 = 15660, below the 0x5000
            // (20480) where fillTarget starts, so source and background take different values from
            // the hash.
            uint32_t p = hashed(static_cast<uint32_t>(y * 977 + x));
            // This test wins over the opaque one below. In row 1, pixels 0 and 1 are transparent,
            // 2 to 9 opaque and 10 to 12 transparent again, so that opaque run begins in the
            // middle of a group of four.
            if (y % 5 == 0 || (x + y) % 11 < 3) {
                // The colour bits remain under alpha 0: with blending off they must be copied as
                // they are, and with a blend they must leave no trace in the target.
                p &= 0x00ffffffu;  // alpha 0
            } else if (y % 5 == 1 || (x * 3 + y) % 13 < 4) {
                p |= 0xff000000u;
            }
            // The pitch is in bytes and may include padding after the row, so the row step in
            // pixels is pitch / 4, not the width.
            static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = p;
        }
    }
    return s;
}

// Gives a target its background, random alpha included, so a wrong destination alpha is noticed as
// well as a wrong colour. Two targets of the same size get identical contents, which the
// comparison relies on.
void fillTarget(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] =
                hashed(static_cast<uint32_t>(0x5000 + y * 131 + x));
        }
    }
}

// Flattens the surface row by row without the padding. For a 64-wide target, entry i is therefore
// pixel (i % 64, i / 64), which the failure messages use to name the place.
std::vector<uint32_t> pixelsOf(SDL_Surface* s) {
    std::vector<uint32_t> out;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            out.push_back(static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x]);
        }
    }
    return out;
}

class EngineGraphicsSpanBlitter : public GraphicsTest {};

// Every pixel, alpha included, against SDL_RenderCopy at the same size on SDL's software
// renderer: each blend, with and without colour and alpha modulation, cut by the clip on every
// side.
TEST_F(EngineGraphicsSpanBlitter, CopiesEqualSdlsSoftwareRendererPixelForPixel) {
    // 29 is seven groups of four and one pixel over, so a full row also runs through whatever
    // handles the remainder.
    SDL_Surface* source = picture(29, 17);
    struct Blend {
        const char* name;
        SDL_BlendMode sdl;
        SpanBlitter::Blend own;
    };
    // The two modes in a row must mean the same operation: the first drives the reference, the
    // second the blitter.
    const Blend blends[] = {{"blending off", SDL_BLENDMODE_NONE, SpanBlitter::Blend::None},
                            {"normal", SDL_BLENDMODE_BLEND, SpanBlitter::Blend::Normal},
                            {"additive", SDL_BLENDMODE_ADD, SpanBlitter::Blend::Additive}};
    // In order: no modulation, colour alone, alpha alone, and both together.
    const Color4B modulations[] = {
        {255, 255, 255, 255}, {200, 90, 255, 255}, {255, 255, 255, 128}, {30, 255, 140, 77}};
    struct Place {
        const char* name;
        SDL_Rect src;
        int x, y;
    };
    // Covers columns 5 to 54 and rows 4 to 40 of the 64 x 48 target, which leaves a margin on each
    // side where a write past the clip would be seen.
    const SDL_Rect clip{5, 4, 50, 37};
    // The third place starts at (-3, 1), so 8 columns and 3 rows are cut and 21 x 14 pixels
    // remain. The fourth keeps 15 of 27 columns and 11 of 15 rows. The last starts at column 56,
    // outside the clip but still inside the surface, so a blitter that drew there would change
    // pixels.
    const Place places[] = {
        {"inside", {0, 0, 29, 17}, 12, 9},
        {"a part, odd width", {3, 2, 13, 9}, 20, 20},
        {"over the clip's left and top", {0, 0, 29, 17}, -3, 1},
        {"over the clip's right and bottom", {1, 1, 27, 15}, 40, 30},
        {"outside the clip", {0, 0, 29, 17}, 56, 2},
    };
    for (const Blend& blend : blends) {
        for (const Color4B& m : modulations) {
            for (const Place& place : places) {
                SCOPED_TRACE(testing::Message()
                             << blend.name << ", modulated " << int(m.r) << " " << int(m.g) << " "
                             << int(m.b) << " " << int(m.a) << ", " << place.name);
                // The same exception appears in the renderer test below, where directCopies is one
                // lower without MMX.
                const bool unmodulated = m == Color4B{255, 255, 255, 255};
                if (blend.sdl == SDL_BLENDMODE_BLEND && unmodulated && !SDL_HasMMX()) {
                    continue;  // the renderer leaves this blend to SDL there
                }
                SDL_Surface* expected =
                    SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_ARGB8888);
                SDL_Surface* got =
                    SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_ARGB8888);
                fillTarget(expected);
                fillTarget(got);

                // The software renderer draws into the surface's own pixels, so the result can be
                // read from expected without a copy back.
                SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(expected);
                SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl, source);
                SDL_SetTextureBlendMode(texture, blend.sdl);
                SDL_SetTextureColorMod(texture, m.r, m.g, m.b);
                SDL_SetTextureAlphaMod(texture, m.a);
                SDL_RenderSetClipRect(sdl, &clip);
                // The destination has the source's size and whole coordinates, so neither scaling
                // nor rounding enters this comparison.
                const SDL_FRect to{static_cast<float>(place.x), static_cast<float>(place.y),
                                   static_cast<float>(place.src.w),
                                   static_cast<float>(place.src.h)};
                SDL_RenderCopyF(sdl, texture, &place.src, &to);
                // SDL may queue the copy; without the flush, expected could still hold the bare
                // background when it is read.
                SDL_RenderFlush(sdl);

                // SDL took the clip as position and size, while the blitter takes its edges: 5, 4,
                // 55 and 41, where the last two are the first column and row outside.
                SpanBlitter::copy(
                    SpanBlitter::Target{static_cast<uint32_t*>(got->pixels), got->pitch / 4, clip.x,
                                        clip.y, clip.x + clip.w, clip.y + clip.h},
                    SpanBlitter::Source{static_cast<const uint32_t*>(source->pixels),
                                        source->pitch / 4},
                    place.src.x, place.src.y, place.src.w, place.src.h, place.x, place.y, m,
                    blend.own);

                const std::vector<uint32_t> want = pixelsOf(expected);
                const std::vector<uint32_t> have = pixelsOf(got);
                int differing = 0;
                for (size_t i = 0; i < want.size(); ++i) {
                    // The counter goes up for each differing pixel, but the message is printed for
                    // the first three. With ten wrong pixels there are three messages, and the
                    // check after the loop reports the total of 10.
                    if (want[i] != have[i] && differing++ < 3) {
                        ADD_FAILURE() << "pixel " << i % 64 << ", " << i / 64 << ": SDL "
                                      << std::hex << want[i] << ", blitter " << have[i];
                    }
                }
                EXPECT_EQ(differing, 0);
                // The texture goes before the renderer, because destroying a renderer also
                // destroys its textures; the renderer goes before the surface it draws into.
                SDL_DestroyTexture(texture);
                SDL_DestroyRenderer(sdl);
                SDL_FreeSurface(expected);
                SDL_FreeSurface(got);
            }
        }
    }
    SDL_FreeSurface(source);
}

// Scaled copies inside the clip, against SDL_RenderCopy to a rectangle of another size.
TEST_F(EngineGraphicsSpanBlitter, ScaledCopiesEqualSdlsSoftwareRendererPixelForPixel) {
    SDL_Surface* source = picture(29, 17);
    struct Blend {
        const char* name;
        SDL_BlendMode sdl;
        SpanBlitter::Blend own;
    };
    const Blend blends[] = {{"blending off", SDL_BLENDMODE_NONE, SpanBlitter::Blend::None},
                            {"normal", SDL_BLENDMODE_BLEND, SpanBlitter::Blend::Normal},
                            {"additive", SDL_BLENDMODE_ADD, SpanBlitter::Blend::Additive}};
    const Color4B modulations[] = {{255, 255, 255, 255}, {200, 90, 255, 140}};
    struct Size2 {
        const char* name;
        SDL_Rect src;
        SDL_Rect dst;
    };
    // The destinations lie wholly inside 64 x 48; the doubled one, for instance, ends at column 60
    // and row 35. The third stretches 11 columns to 40 but keeps its 9 rows, so the two axes need
    // separate steps.
    const Size2 sizes[] = {
        {"doubled", {0, 0, 29, 17}, {3, 2, 58, 34}},
        {"shrunk", {0, 0, 29, 17}, {10, 10, 13, 7}},
        {"a part, stretched one way", {4, 3, 11, 9}, {20, 5, 40, 9}},
        {"odd factors", {1, 1, 27, 15}, {7, 9, 37, 23}},
    };
    for (const Blend& blend : blends) {
        for (const Color4B& m : modulations) {
            for (const Size2& size : sizes) {
                SCOPED_TRACE(testing::Message()
                             << blend.name << ", alpha mod " << int(m.a) << ", " << size.name);
                SDL_Surface* expected =
                    SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_ARGB8888);
                SDL_Surface* got =
                    SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_ARGB8888);
                fillTarget(expected);
                fillTarget(got);
                SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(expected);
                SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl, source);
                SDL_SetTextureBlendMode(texture, blend.sdl);
                SDL_SetTextureColorMod(texture, m.r, m.g, m.b);
                SDL_SetTextureAlphaMod(texture, m.a);
                const SDL_FRect to{static_cast<float>(size.dst.x), static_cast<float>(size.dst.y),
                                   static_cast<float>(size.dst.w), static_cast<float>(size.dst.h)};
                SDL_RenderCopyF(sdl, texture, &size.src, &to);
                SDL_RenderFlush(sdl);
                // The clip is the whole surface here, matching the SDL renderer, which gets no
                // clip rectangle in this test.
                SpanBlitter::copyScaled(
                    SpanBlitter::Target{static_cast<uint32_t*>(got->pixels), got->pitch / 4, 0, 0,
                                        64, 48},
                    SpanBlitter::Source{static_cast<const uint32_t*>(source->pixels),
                                        source->pitch / 4},
                    size.src.x, size.src.y, size.src.w, size.src.h, size.dst.x, size.dst.y,
                    size.dst.w, size.dst.h, m, blend.own);
                const std::vector<uint32_t> want = pixelsOf(expected);
                const std::vector<uint32_t> have = pixelsOf(got);
                int differing = 0;
                for (size_t i = 0; i < want.size(); ++i) {
                    if (want[i] != have[i] && differing++ < 3) {
                        ADD_FAILURE() << "pixel " << i % 64 << ", " << i / 64 << ": SDL "
                                      << std::hex << want[i] << ", blitter " << have[i];
                    }
                }
                EXPECT_EQ(differing, 0);
                SDL_DestroyTexture(texture);
                SDL_DestroyRenderer(sdl);
                SDL_FreeSurface(expected);
                SDL_FreeSurface(got);
            }
        }
    }
    SDL_FreeSurface(source);
}

// Through the renderer: unscaled axis-aligned quads, and scaled ones of nearest-sampled pictures
// wholly in view, are copied by the blitter, and the frame is SDL's; flipped ones, linearly
// sampled scaled ones and scaled ones over the edge still go to SDL.
TEST_F(EngineGraphicsSpanBlitter, RendererCopiesAxisAlignedQuadsItselfWithSdlsPixels) {
    RefPtr<Texture2D> sheet = graphics_test::textureOf(picture(29, 17));
    RefPtr<Texture2D> nearest = graphics_test::textureOf(picture(29, 17));
    nearest->setAliasTexParameters();
    RefPtr<Texture2D> opaque =
        graphics_test::textureOf(graphics_test::solidSurface(8, 8, Color4B{90, 20, 200, 255}));
    // Draws the same nine quads whichever way direct is set, so a difference between two frames
    // can come from the copying path alone.
    auto draw = [&](SdlRenderer& r, bool direct) {
        r.setDirectFills(direct);
        r.setClearColor(Color4B{30, 80, 130, 255});
        r.beginFrame();
        auto quad = [&](Texture2D* t, Rect source, Vec2 at, BlendFunc blend, Color4B color,
                        float scale = 1.0f, bool flipX = false) {
            TexturedQuad q;
            q.texture = t;
            q.source = source;
            q.destination = Rect(0, 0, source.size.width, source.size.height);
            q.blend = blend;
            q.color = color;
            q.flipX = flipX;
            // The matrix has scale and translation but no rotation or shear, so the quads stay
            // axis-aligned.
            r.drawQuad(AffineTransform{scale, 0, 0, scale, at.x, at.y}, q);
        };
        const Color4B white{255, 255, 255, 255};
        // The fractional position has to land on the same whole pixel in both frames. The next two
        // quads overlap what was drawn before them, so the order of drawing shows in the result
        // too.
        quad(opaque.get(), Rect(0, 0, 8, 8), Vec2(100.4f, 200.6f), BlendFunc::Normal, white);
        quad(sheet.get(), Rect(0, 0, 29, 17), Vec2(95, 195), BlendFunc::Normal, white);
        quad(sheet.get(), Rect(2, 3, 20, 11), Vec2(110, 190), BlendFunc::Additive,
             Color4B{255, 180, 90, 200});
        quad(sheet.get(), Rect(0, 0, 29, 17), Vec2(-10, 470), BlendFunc::Normal,
             Color4B{255, 255, 255, 140});  // over the screen's corner
        quad(sheet.get(), Rect(0, 0, 29, 17), Vec2(150, 150), BlendFunc::Normal, white, 2.0f);
        quad(nearest.get(), Rect(0, 0, 29, 17), Vec2(40, 300), BlendFunc::Normal, white, 2.0f);
        quad(nearest.get(), Rect(3, 2, 20, 11), Vec2(200, 300), BlendFunc::Additive,
             Color4B{255, 180, 90, 200}, 0.6f);
        // 29 * 1.5 = 43.5 points from x = 310 reach 353.5, past the right edge of a 320-wide
        // screen, so this nearest-sampled quad is left to SDL.
        quad(nearest.get(), Rect(0, 0, 29, 17), Vec2(310, 40), BlendFunc::Normal, white, 1.5f);
        quad(sheet.get(), Rect(0, 0, 29, 17), Vec2(200, 150), BlendFunc::Normal, white, 1.0f, true);
        r.endFrame();
    };
    for (const Size output : {Size(320, 480), Size(400, 480)}) {
        SCOPED_TRACE(testing::Message() << output.width << " x " << output.height);
        const int w = static_cast<int>(output.width);
        const int h = static_cast<int>(output.height);
        auto own = SdlRenderer::createOffscreen(w, h);
        auto reference = SdlRenderer::createOffscreen(w, h);
        draw(*own, true);
        draw(*reference, false);
        EXPECT_EQ(own->getFrameStats().copies, 9);
        // Of the nine quads, the linearly sampled double, the one over the right edge and the
        // flipped one go to SDL, which leaves six. Without MMX the unmodulated normal blend of the
        // sheet goes there as well, which leaves five.
        EXPECT_EQ(own->getFrameStats().directCopies, SDL_HasMMX() ? 6 : 5);
        EXPECT_EQ(own->getFrameStats().opaqueCopies, 1);
        // Shows that the reference frame came from SDL; otherwise the blitter would be compared
        // with itself.
        EXPECT_EQ(reference->getFrameStats().directCopies, 0);
        int differing = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                differing += own->readPixel(x, y) != reference->readPixel(x, y);
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
