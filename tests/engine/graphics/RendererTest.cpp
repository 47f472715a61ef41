/*
 * Draws small scenes into off-screen renderers and checks the pixels read back, along with the
 * frame counters that tell which drawing path was taken. A test sets the clear colour, draws
 * between beginFrame and endFrame, and reads pixels or statistics after that. Straight quads are
 * checked against colours worked out by hand; turned ones are also compared with SDL's own
 * geometry, and fills recorded for threads with fills done at once. The width of the filler's
 * lanes and the CPU affinity reach beyond a single renderer, so the tests that change them put
 * them back at the end.
 */
#include <SDL.h>
#include <sched.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/graphics/SdlRenderer.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TriangleFiller.h"
#include "engine/services/FileUtils.h"
#include "tests/engine/graphics/GraphicsFixture.h"

using namespace engine;
using graphics_test::GraphicsTest;

namespace {

// Adds two helpers to the shared fixture, whose renderer_ has a 320 x 480 target. Tests that need
// another size, or settings of their own, create separate renderers.
class EngineGraphicsRenderer : public GraphicsTest {
protected:
    // The caller gets a plain pointer without a reference of its own; a test that needs the
    // texture to last retains it and releases it later.
    Texture2D* solid(int w, int h, Color4B c) {
        return graphics_test::textureOf(graphics_test::solidSurface(w, h, c));
    }

    // The source is the whole texture in texture pixels, and the destination is given before the
    // transform. Blend, colour and flips keep their defaults until a test changes them.
    TexturedQuad quadOf(Texture2D* t, Rect dest) {
        TexturedQuad q;
        q.texture = t;
        q.source = Rect(0, 0, static_cast<float>(t->getPixelsWide()),
                        static_cast<float>(t->getPixelsHigh()));
        q.destination = dest;
        return q;
    }
};

// Design (x, y) with y up to the output pixel of the 320 x 480 off-screen target.
Color4B at(const SdlRenderer& r, int x, int yUp) {
    // readPixel counts rows from the top, so height 0 is row 479 and (5, 5) is read at (5, 474).
    // This holds only for targets 480 pixels high.
    return r.readPixel(x, 479 - yUp);
}

// Three quads of the same grey stand side by side over one background, so the pixels differ only
// by blend and opacity.
TEST_F(EngineGraphicsRenderer, AdditiveBlendingBrightensNormalBlendingCovers) {
    Texture2D* grey = solid(8, 8, Color4B{100, 100, 100, 255});
    renderer_->setClearColor(Color4B{50, 60, 70, 255});
    renderer_->beginFrame();
    TexturedQuad normal = quadOf(grey, Rect(0, 0, 10, 10));
    TexturedQuad added = quadOf(grey, Rect(20, 0, 10, 10));
    added.blend = BlendFunc::Additive;
    TexturedQuad half = quadOf(grey, Rect(40, 0, 10, 10));
    half.color.a = 128;
    renderer_->drawQuad(AffineTransform::identity(), normal);
    renderer_->drawQuad(AffineTransform::identity(), added);
    renderer_->drawQuad(AffineTransform::identity(), half);
    renderer_->endFrame();

    EXPECT_EQ(at(*renderer_, 5, 5), Color4B(100, 100, 100, 255));
    // Additive blending sums the channels: 100 + 50, 100 + 60 and 100 + 70.
    EXPECT_EQ(at(*renderer_, 25, 5), Color4B(150, 160, 170, 255));
    Color4B mixed = at(*renderer_, 45, 5);
    // Half opacity mixes the two: 100 * 128 / 255 + 50 * 127 / 255 is about 75 in red, and the
    // same with 70 gives about 85 in blue. The tolerance leaves room for rounding.
    EXPECT_NEAR(mixed.r, 75, 2);
    EXPECT_NEAR(mixed.b, 85, 2);
    EXPECT_EQ(at(*renderer_, 60, 5), Color4B(50, 60, 70, 255));
    // The opaque texture at full opacity took the copy path with blending off.
    EXPECT_EQ(renderer_->getFrameStats().copies, 3);
    // The additive quad and the half transparent one are copies too, but both need blending and so
    // stay out of this count.
    EXPECT_EQ(renderer_->getFrameStats().opaqueCopies, 1);
}

// A white texture shows the quad's colour itself, since 255 times the colour over 255 leaves it
// unchanged. The blue background would show through if black were not drawn as opaque.
TEST_F(EngineGraphicsRenderer, ColourMultipliesTheTexture) {
    Texture2D* white = solid(4, 4, Color4B{255, 255, 255, 255});
    renderer_->setClearColor(Color4B{0, 0, 255, 255});
    renderer_->beginFrame();
    TexturedQuad black = quadOf(white, Rect(0, 0, 10, 10));
    black.color = Color4B{0, 0, 0, 255};
    TexturedQuad tinted = quadOf(white, Rect(20, 0, 10, 10));
    tinted.color = Color4B{255, 128, 0, 255};
    renderer_->drawQuad(AffineTransform::identity(), black);
    renderer_->drawQuad(AffineTransform::identity(), tinted);
    // Rotated (geometry path) keeps the colour too.
    AffineTransform rot{0.70710678f, -0.70710678f, 0.70710678f, 0.70710678f, 100, 100};
    // The transform is a turn by 45 degrees placed at (100, 100), enough to send the quad down
    // another path than the two straight ones.
    renderer_->drawQuad(rot, black);
    renderer_->endFrame();
    EXPECT_EQ(at(*renderer_, 5, 5), Color4B(0, 0, 0, 255));
    Color4B t = at(*renderer_, 25, 5);
    EXPECT_EQ(t.r, 255);
    EXPECT_NEAR(t.g, 128, 1);
    EXPECT_EQ(t.b, 0);
    // The quad's centre (5, 5) lands at 100 + 0.7071 * 10 = 107.07 across and stays at height 100.
    EXPECT_EQ(at(*renderer_, 107, 100), Color4B(0, 0, 0, 255));
    EXPECT_EQ(renderer_->getFrameStats().geometries, 1);
}

// The 8 x 4 texture is drawn at double size, so its colour border falls at x = 8; the samples at x
// = 2 and x = 14 lie well to either side of it.
TEST_F(EngineGraphicsRenderer, FlipAndSourceRectPickTheRightPixels) {
    // Left half red, right half green.
    SDL_Surface* s = graphics_test::solidSurface(8, 4, Color4B{255, 0, 0, 255});
    SDL_Rect right{4, 0, 4, 4};
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    Texture2D* t = graphics_test::textureOf(s);
    renderer_->beginFrame();
    TexturedQuad plain = quadOf(t, Rect(0, 0, 16, 8));
    TexturedQuad flipped = quadOf(t, Rect(0, 20, 16, 8));
    // Flipping swaps the halves inside the same destination: green is then found at x = 2 and red
    // at x = 14.
    flipped.flipX = true;
    TexturedQuad greenOnly = quadOf(t, Rect(0, 40, 16, 8));
    // Takes the green half alone and stretches it over the full width, so both samples must be
    // green.
    greenOnly.source = Rect(4, 0, 4, 4);
    renderer_->drawQuad(AffineTransform::identity(), plain);
    renderer_->drawQuad(AffineTransform::identity(), flipped);
    renderer_->drawQuad(AffineTransform::identity(), greenOnly);
    renderer_->endFrame();
    EXPECT_TRUE(graphics_test::isRed(at(*renderer_, 2, 4)));
    EXPECT_EQ(at(*renderer_, 14, 4).g, 255);
    EXPECT_EQ(at(*renderer_, 2, 24).g, 255);
    EXPECT_TRUE(graphics_test::isRed(at(*renderer_, 14, 24)));
    EXPECT_EQ(at(*renderer_, 2, 44).g, 255);
    EXPECT_EQ(at(*renderer_, 14, 44).g, 255);
}

// The design screen is 320 x 480, so a 640 x 480 target keeps scale 1 and has 320 columns to
// spare, 160 on each side.
TEST_F(EngineGraphicsRenderer, OffscreenTargetOfAnotherShapeIsLetterboxed) {
    auto wide = SdlRenderer::createOffscreen(640, 480);
    ASSERT_NE(wide, nullptr);
    wide->setClearColor(Color4B{0, 0, 200, 255});
    wide->beginFrame();
    // A solid rect far larger than the screen: drawing is clipped to the design area.
    wide->drawSolidRect(AffineTransform::translation(-100, -100), Size(1000, 1000),
                        Color4B{255, 0, 0, 255}, BlendFunc::Normal);
    wide->endFrame();
    EXPECT_EQ(wide->getLetterbox().offsetX, 160.0f);
    // The bars are black, not the clear colour, and the oversized rectangle has not reached them.
    EXPECT_EQ(wide->readPixel(100, 240), Color4B(0, 0, 0, 255));  // left bar
    EXPECT_EQ(wide->readPixel(600, 240), Color4B(0, 0, 0, 255));  // right bar
    // Checks the exact edges: the design area covers columns 160 to 479, and column 480 is the
    // first of the right bar.
    EXPECT_TRUE(graphics_test::isRed(wide->readPixel(160, 0)));
    EXPECT_TRUE(graphics_test::isRed(wide->readPixel(479, 479)));
    EXPECT_FALSE(graphics_test::isRed(wide->readPixel(480, 240)));
}

// Takes the frame through a PNG file and back into a texture. Red, green and blue all differ, so
// swapped channels would show.
TEST_F(EngineGraphicsRenderer, SavesTheFrameAsPng) {
    renderer_->setClearColor(Color4B{10, 200, 30, 255});
    renderer_->beginFrame();
    renderer_->endFrame();
    std::string path = resources_.path() + "frame.png";
    ASSERT_TRUE(renderer_->saveFrame(path));
    Texture2D* saved =
        Texture2D::createWithData(engine::FileUtils::getInstance()->getFileData(path));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getPixelsWide(), 320);
    EXPECT_EQ(saved->getPixelsHigh(), 480);
    EXPECT_EQ(saved->getPixel(100, 100), Color4B(10, 200, 30, 255));
}

// The texture is drawn by two short-lived renderers and then by the fixture's own, so whatever a
// renderer keeps for it must not be relied on after that renderer is gone.
TEST_F(EngineGraphicsRenderer, TextureOutlivesTheRendererThatDrewIt) {
    Texture2D* green = solid(4, 4, Color4B{0, 255, 0, 255});
    // Holds the texture across the renderers' lifetimes; the release at the end of the test pairs
    // with it.
    green->retain();
    for (int round = 0; round < 2; ++round) {
        auto r = SdlRenderer::createOffscreen(320, 480);
        r->beginFrame();
        r->drawQuad(AffineTransform::identity(), quadOf(green, Rect(0, 0, 8, 8)));
        r->endFrame();
        // Height 4 counted from the bottom is row 479 - 4 = 475 from the top.
        EXPECT_EQ(r->readPixel(4, 475), Color4B(0, 255, 0, 255));
    }  // each renderer takes its SDL textures with it; the next one makes its own
    renderer_->beginFrame();
    renderer_->drawQuad(AffineTransform::identity(), quadOf(green, Rect(0, 0, 8, 8)));
    renderer_->endFrame();
    EXPECT_EQ(at(*renderer_, 4, 4), Color4B(0, 255, 0, 255));
    green->release();
}

// Clockwise rotation by `degrees` after scaling (sx, sy), then placed at (x, y).
AffineTransform turned(float degrees, float sx, float sy, float x, float y) {
    const float r = degrees * 3.14159265f / 180;
    // The first pair is where the x axis goes, the second where the y axis goes. At 90 degrees and
    // scale 2, (1, 0) becomes (0, -2) and (0, 1) becomes (2, 0), which is clockwise with y up. A
    // negative scale mirrors the picture.
    return AffineTransform{
        std::cos(r) * sx, -std::sin(r) * sx, std::sin(r) * sy, std::cos(r) * sy, x, y};
}

// Every kind of texel: clear, partly and wholly opaque, in varied colours.
Texture2D* patterned(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* px = static_cast<Uint32*>(s->pixels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The first test that matches wins, so (0, 0), which meets both, is clear. (3, 1) is
            // opaque, and (1, 1) gets 40 + 37 + 11 = 88.
            Uint32 a = (x + 2 * y) % 7 == 0 ? 0
                       : (x * y) % 3 == 0   ? 255
                                            : (40 + 37 * x + 11 * y) % 256;
            // The pitch is in bytes, so a quarter of it is the step between rows in pixels. Clear
            // texels get a colour as well, which must not show up in the result.
            px[y * (s->pitch / 4) + x] =
                (a << 24) | ((17 * x) % 256) << 16 | ((29 * y) % 256) << 8 | ((x ^ y) * 9 % 256);
        }
    }
    return graphics_test::textureOf(s);
}

// Draws each case twice, once with the renderer's own filler and once through SDL geometry, and
// demands equal pixels over the whole target. With 11 cases, two lane widths and three thread
// settings, that makes 66 comparisons.
TEST_F(EngineGraphicsRenderer, RotatedQuadsFilledOffscreenMatchSdlGeometryPixelForPixel) {
    // The reference held here keeps the picture alive through all the renderers created below.
    RefPtr<Texture2D> picture = patterned(19, 11);
    // The values are bits, so Both is X and Y together and each axis can be tested with &.
    enum Flip { None = 0, X = 1, Y = 2, Both = 3 };
    struct Case {
        const char* name;
        AffineTransform transform;
        Size output;  // 320 x 480 fills the design screen; other shapes letterbox
        Rect source;  // empty: the whole picture
        Flip flip;
        BlendFunc blend;
        Color4B color;
    };
    const Size screen(320, 480);
    const Color4B white{255, 255, 255, 255};
    const BlendFunc normal = BlendFunc::Normal;
    const BlendFunc additive = BlendFunc::Additive;
    // The other output shapes change the mapping. At 400 x 480 the scale stays 1 with bars of 40
    // columns, and the quad centred at x = 3 reaches past the design edge. At 480 x 720 the scale
    // is 1.5, so quad corners and pixels meet in other places.
    const Case cases[] = {
        {"30 degrees, fractional place", turned(30, 1, 1, 100.3f, 200.7f), screen, Rect(), None,
         normal, white},
        {"90 degrees doubled", turned(90, 2, 2, 120, 200), screen, Rect(), None, normal, white},
        {"170 degrees mirrored, additive", turned(170, -1.5f, 1.5f, 60, 300), screen, Rect(), None,
         additive, white},
        {"270 degrees stretched, tinted", turned(270, 3, 0.5f, 200, 100), screen, Rect(), None,
         normal, Color4B{200, 90, 255, 255}},
        {"45 degrees small, half opacity", turned(45, 0.4f, 0.4f, 33.5f, 77.25f), screen, Rect(),
         None, normal, Color4B{255, 255, 255, 128}},
        {"skewed, additive tinted faded", AffineTransform{1.2f, 0.3f, 0.9f, 1.1f, 40, 60}, screen,
         Rect(), None, additive, Color4B{90, 255, 40, 170}},
        {"flipped both ways", turned(-20, 2.5f, 2, 160, 240), screen, Rect(), Both, normal, white},
        {"part of the sheet", turned(63, 4, 4, 250, 380), screen, Rect(3, 2, 9, 7), Y, normal,
         Color4B{255, 200, 100, 230}},
        {"larger than the screen", turned(10, 30, 40, 160, 240), screen, Rect(), None, normal,
         white},
        {"across the letterbox edge", turned(25, 5, 5, 3, 470), Size(400, 480), Rect(), None,
         normal, white},
        {"in a larger window", turned(-75, 3, 3, 300, 20), Size(480, 720), Rect(1, 1, 17, 9), X,
         additive, white},
    };
    // Both widths of the filler's lanes (eight where the CPU has AVX2, four) give SDL's pixels,
    // filled as each quad comes (0) or recorded and filled in bands on one or four threads.
    for (const bool wide : {true, false}) {
        for (const int threads : {0, 1, 4}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.name << (wide ? "" : ", four lanes") << ", "
                                                << threads << " fill threads");
                // A static setting, not one of a renderer, so it is chosen before any drawing of
                // this case and stays in force until the next call.
                TriangleFiller::allowWideLanes(wide);
                const int w = static_cast<int>(c.output.width);
                const int h = static_cast<int>(c.output.height);
                auto filled = SdlRenderer::createOffscreen(w, h);
                filled->setFillThreads(threads);
                auto reference = SdlRenderer::createOffscreen(w, h);
                // Turns the filler off, so the quads go through SDL and give the pixels to compare
                // with.
                reference->setDirectFills(false);
                // The destination is centred on the origin, so the transform turns the picture
                // about its middle and places that middle at (x, y).
                TexturedQuad quad = quadOf(picture.get(), Rect(-9.5f, -5.5f, 19, 11));
                // An empty source has width 0 and leaves the whole picture that quadOf has set.
                if (c.source.size.width > 0) {
                    quad.source = c.source;
                }
                quad.flipX = (c.flip & X) != 0;
                quad.flipY = (c.flip & Y) != 0;
                quad.blend = c.blend;
                quad.color = c.color;
                // Under it a translucent quad, so the blend meets varied colours and alphas.
                TexturedQuad under = quadOf(picture.get(), Rect(-9.5f, -5.5f, 19, 11));
                const AffineTransform underAt = turned(-40, 6, 6, 150, 250);
                // Both renderers get exactly this frame. Leaving out the quad gives the background
                // it is drawn on, which is needed to tell which pixels it changed.
                auto draw = [&](SdlRenderer& r, bool withQuad) {
                    r.setClearColor(Color4B{30, 80, 130, 255});
                    r.beginFrame();
                    r.drawQuad(underAt, under);
                    if (withQuad) {
                        r.drawQuad(c.transform, quad);
                    }
                    r.endFrame();
                };
                draw(*reference, true);
                // Shows that the reference really avoided the filler; otherwise the comparison
                // would hold the filler against itself.
                EXPECT_EQ(reference->getFrameStats().directFills, 0);
                draw(*filled, false);
                // Stored row by row, so pixel (x, y) is found at y * w + x in the count below.
                std::vector<Color4B> without;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        without.push_back(filled->readPixel(x, y));
                    }
                }
                // The same renderer draws the frame again, now complete; the statistics read next
                // cover this frame, with the quad and the one under it.
                draw(*filled, true);
                EXPECT_EQ(filled->getFrameStats().geometries, 2);
                EXPECT_EQ(filled->getFrameStats().directFills, 2);

                int differing = 0;
                int drawn = 0;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const Color4B got = filled->readPixel(x, y);
                        // A comparison adds 1 when the pixels differ, so the sums count pixels.
                        differing += got != reference->readPixel(x, y);
                        drawn += got != without[static_cast<size_t>(y * w + x)];
                    }
                }
                EXPECT_EQ(differing, 0);
                EXPECT_GT(drawn, 0);  // the quad is in view
            }
        }
    }
    // Puts the wide lanes back for the tests that run after this one in the same process.
    TriangleFiller::allowWideLanes(true);
}

// Sampling a turned quad a little off would lose an edge texel or take in the black around the
// part, so both ways of drawing are checked by counting exact colours.
TEST_F(EngineGraphicsRenderer, TurnedPartOfASheetKeepsItsLastColumnAndRow) {
    // The part (4, 1, 4, 4) of a 12 x 6 sheet: red, its last column green, its last row blue;
    // everything around it opaque black.
    SDL_Surface* s = graphics_test::solidSurface(12, 6, Color4B{0, 0, 0, 255});
    // The last row is three texels wide, not four, so the corner it would share with the last
    // column stays green.
    const SDL_Rect part{4, 1, 4, 4}, lastColumn{7, 1, 1, 4}, lastRow{4, 4, 3, 1};
    SDL_FillRect(s, &part, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &lastColumn, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    SDL_FillRect(s, &lastRow, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    RefPtr<Texture2D> sheet = graphics_test::textureOf(s);
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "filled by the renderer" : "through SDL geometry");
        auto r = SdlRenderer::createOffscreen(320, 480);
        r->setDirectFills(direct);
        // White appears nowhere in the sheet, so the background adds nothing to the four counts.
        r->setClearColor(Color4B{255, 255, 255, 255});
        TexturedQuad q = quadOf(sheet.get(), Rect(0, 0, 4, 4));
        q.source = Rect(4, 1, 4, 4);
        r->beginFrame();
        // A quarter turn at scale 2 lands on whole pixels, x from 100 to 108 and y from 92 to 100,
        // so each texel covers exactly 2 x 2 of them.
        r->drawQuad(turned(90, 2, 2, 100, 100), q);  // 8 x 8 pixels
        r->endFrame();
        auto count = [&](Color4B c) {
            return graphics_test::countPixels(*r, 0, 0, 320, 480,
                                              [c](Color4B p) { return p == c; });
        };
        // The part holds 9 red, 4 green and 3 blue texels; at four pixels each that gives 36, 16
        // and 12, together the 64 pixels of the quad.
        EXPECT_EQ(count(Color4B{255, 0, 0, 255}), 36);
        EXPECT_EQ(count(Color4B{0, 255, 0, 255}), 16);
        EXPECT_EQ(count(Color4B{0, 0, 255, 255}), 12);
        EXPECT_EQ(count(Color4B{0, 0, 0, 255}), 0);  // nothing from around the part
    }
}

// The turned quad may be filled apart from SDL's own draws, so the order of copy, fill and
// rectangle has to survive the change between the two.
TEST_F(EngineGraphicsRenderer, FilledQuadsKeepTheirPlaceBetweenSdlDraws) {
    Texture2D* red = solid(4, 4, Color4B{255, 0, 0, 255});
    Texture2D* green = solid(4, 4, Color4B{0, 255, 0, 255});
    renderer_->beginFrame();
    renderer_->drawQuad(AffineTransform::identity(), quadOf(red, Rect(0, 0, 40, 40)));
    renderer_->drawQuad(turned(30, 1, 1, 20, 20), quadOf(green, Rect(-10, -10, 20, 20)));
    renderer_->drawSolidRect(AffineTransform::translation(15, 15), Size(10, 10),
                             Color4B{0, 0, 255, 255}, BlendFunc::Normal);
    renderer_->endFrame();
    EXPECT_TRUE(graphics_test::isRed(at(*renderer_, 2, 2)));
    // Ten pixels below the centre is inside the turned green square but outside the blue one,
    // which spans 15 to 25.
    EXPECT_EQ(at(*renderer_, 20, 10), Color4B(0, 255, 0, 255));  // over the copy before it
    EXPECT_EQ(at(*renderer_, 20, 20), Color4B(0, 0, 255, 255));  // under the fill after it
}

// Many overlapping turned sprites with copies, solid rectangles and SDL's own triangles between
// them, and a texture changed and one deleted while quads that read them are recorded: in bands
// on one or several threads, every pixel is what filling each quad at once gives.
TEST_F(EngineGraphicsRenderer, RecordedFillsInBandsGiveThePixelsOfFillingAtOnce) {
    RefPtr<Texture2D> picture = patterned(19, 11);
    // Draws the same scene of 400 steps with the given number of fill threads and returns its
    // pixels row by row. A new renderer and a restarted seed make the thread count the only
    // difference between runs.
    auto frame = [&](int threads) {
        auto r = SdlRenderer::createOffscreen(320, 480);
        r->setFillThreads(threads);
        // Each list is the 8 x 8 pixels of one texture in ARGB. Two of them are translucent, so
        // the order in which overlapping quads are blended shows in the result.
        const std::vector<uint32_t> red(64, 0xc0ff2020u), blue(64, 0xff2040ffu),
            green(64, 0x9020ff40u);
        RefPtr<Texture2D> changing = Texture2D::createWithPixels(8, 8, red.data(), 8);
        Texture2D* going = Texture2D::createWithPixels(8, 8, blue.data(), 8);
        going->retain();
        AutoreleasePool::getInstance().clear();  // `going` lives by its one reference now
        unsigned seed = 7;
        // A small generator kept local so its sequence restarts with each frame. It takes 16
        // middle bits of the state and scales them to 0 up to range; the unsigned product may wrap
        // freely.
        auto next = [&seed](float range) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xffff) / 65535.0f * range;
        };
        r->setClearColor(Color4B{30, 80, 130, 255});
        r->beginFrame();
        for (int i = 0; i < 400; ++i) {
            const AffineTransform at =
                turned(next(360), 1 + next(4), 1 + next(4), next(320), next(480));
            // The three remainders each pick 5 of the 400 steps and never the same one, which
            // leaves 385 turned quads. They are spread out so that other draws interrupt the run
            // of recorded fills again and again.
            if (i % 97 == 5) {
                r->drawSolidRect(AffineTransform::translation(next(300), next(460)), Size(40, 20),
                                 Color4B{250, 250, 0, 140}, BlendFunc::Normal);
            } else if (i % 89 == 7) {
                // Turned by the same kind of transform as the quads, but without a texture.
                r->drawSolidRect(at, Size(20, 12), Color4B{0, 250, 90, 200}, BlendFunc::Additive);
            } else if (i % 83 == 3) {
                r->drawQuad(AffineTransform::translation(next(300), next(460)),
                            quadOf(picture.get(), Rect(0, 0, 19, 11)));
            } else {
                // Multiples of 5 read the texture that is changed midway, other multiples of 7 the
                // one that is deleted; from then on those steps fall back to the pattern.
                Texture2D* t = i % 5 == 0                       ? changing.get()
                               : i % 7 == 0 && going != nullptr ? going
                                                                : picture.get();
                TexturedQuad q = quadOf(t, Rect(-9.5f, -5.5f, 19, 11));
                q.blend = i % 3 == 0 ? BlendFunc::Additive : BlendFunc::Normal;
                q.color = i % 4 == 0 ? Color4B{255, 180, 90, 200} : Color4B{255, 255, 255, 255};
                r->drawQuad(at, q);
            }
            // Step 150 is a multiple of 5, so the quad just drawn reads this texture. It and the
            // earlier ones must come out red, while those from step 155 on are green.
            if (i == 150) {
                // Twice: the allocator likely gives the second copy the memory of the pixels
                // quad 150 was drawn with, so a quad still reading them after the change shows.
                changing->initWithPixels(8, 8, blue.data(), 8);
                changing->initWithPixels(8, 8, green.data(), 8);
            }
            // Drops the last reference while quads that used the texture, such as the one of step
            // 238, are part of the unfinished frame. Clearing the pointer sends later steps to the
            // pattern.
            if (i == 250) {
                going->release();
                going = nullptr;
            }
        }
        r->endFrame();
        std::vector<Color4B> pixels;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 320; ++x) {
                pixels.push_back(r->readPixel(x, y));
            }
        }
        // Makes sure the scene tests the filler: most of the 385 turned quads must have gone
        // through it.
        EXPECT_GT(r->getFrameStats().directFills, 300);
        if (going != nullptr) {
            going->release();
        }
        return pixels;
    };
    // With 0 threads each quad is filled as it is drawn, which gives the pixels the banded runs
    // must match.
    const std::vector<Color4B> atOnce = frame(0);
    for (const int threads : {1, 3, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " fill threads");
        const std::vector<Color4B> banded = frame(threads);
        // Stops before the loop below could index past the end of the shorter list.
        ASSERT_EQ(banded.size(), atOnce.size());
        int differing = 0;
        for (size_t i = 0; i < banded.size(); ++i) {
            differing += banded[i] != atOnce[i];
        }
        EXPECT_EQ(differing, 0);
    }
}

// Repeats the colour checks of the straight quads for turned ones, which take the direct fill. The
// squares are centred on the origin, so each sampled point is the middle of its quad at any angle.
TEST_F(EngineGraphicsRenderer, RotatedQuadsKeepAdditiveBlendColourAndOpacity) {
    Texture2D* grey = solid(8, 8, Color4B{100, 100, 100, 255});
    Texture2D* white = solid(8, 8, Color4B{255, 255, 255, 255});
    renderer_->setClearColor(Color4B{50, 60, 70, 255});
    renderer_->beginFrame();
    TexturedQuad added = quadOf(grey, Rect(-5, -5, 10, 10));
    added.blend = BlendFunc::Additive;
    TexturedQuad tinted = quadOf(white, Rect(-5, -5, 10, 10));
    tinted.color = Color4B{255, 128, 0, 255};
    TexturedQuad half = quadOf(grey, Rect(-5, -5, 10, 10));
    half.color.a = 128;
    renderer_->drawQuad(turned(30, 1, 1, 20, 20), added);
    renderer_->drawQuad(turned(45, 1, 1, 50, 20), tinted);
    renderer_->drawQuad(turned(60, 1, 1, 80, 20), half);
    renderer_->endFrame();
    EXPECT_EQ(renderer_->getFrameStats().directFills, 3);
    // The same sums as for a straight additive quad: the grey of 100 added to 50, 60 and 70.
    EXPECT_EQ(at(*renderer_, 20, 20), Color4B(150, 160, 170, 255));
    EXPECT_EQ(at(*renderer_, 50, 20), Color4B(255, 128, 0, 255));
    Color4B mixed = at(*renderer_, 80, 20);
    // Grey at half opacity over the background again gives about 75 and 85.
    EXPECT_NEAR(mixed.r, 75, 2);
    EXPECT_NEAR(mixed.b, 85, 2);
    // A 10 x 10 square turned 30 degrees: its area, give or take the edge pixels.
    const int covered = graphics_test::countPixels(
        *renderer_, 0, 440, 35, 480, [](Color4B p) { return p == Color4B(150, 160, 170, 255); });
    EXPECT_NEAR(covered, 100, 14);
}

// The fill threads follow the cores the process may run on, not the machine's: pinned to one core
// the renderer fills on the calling thread.
TEST_F(EngineGraphicsRenderer, FillThreadsFollowTheCpuAffinity) {
    // Keeps the mask the test started with, to be put back in the last line.
    cpu_set_t saved;
    CPU_ZERO(&saved);
    // Process id 0 stands for the calling thread.
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    std::vector<int> allowed;
    // The allowed cores need not be numbered from 0 without gaps, so their numbers are collected
    // here and the masks below are built from them.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            allowed.push_back(cpu);
        }
    }
    // One core, two cores, and all that are allowed. On a machine that grants a single core the
    // two-core case is skipped rather than failed.
    for (const size_t pinned : {size_t{1}, size_t{2}, allowed.size()}) {
        if (pinned > allowed.size()) {
            continue;
        }
        SCOPED_TRACE(pinned);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (size_t i = 0; i < pinned; ++i) {
            CPU_SET(allowed[i], &set);
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof(set), &set), 0);
        // Created after the mask is set, so the count it picks is taken under that mask.
        auto renderer = SdlRenderer::createOffscreen(320, 480);
        ASSERT_NE(renderer, nullptr);
        // One thread for each allowed core, up to four: 1 core gives 1, 2 give 2, and 16 give 4.
        EXPECT_EQ(renderer->getFillThreads(), std::min<int>(4, static_cast<int>(pinned)));
    }
    // Without this the rest of the tests in the process would stay on the cores of the last mask.
    ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
}

}  // namespace
