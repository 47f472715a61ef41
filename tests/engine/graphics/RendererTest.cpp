#include <SDL.h>

#include "engine/graphics/SdlRenderer.h"
#include "engine/graphics/Texture2D.h"
#include "engine/services/FileUtils.h"
#include "tests/engine/graphics/GraphicsFixture.h"

using namespace engine;
using graphics_test::GraphicsTest;

namespace {

class EngineGraphicsRenderer : public GraphicsTest {
protected:
    Texture2D* solid(int w, int h, Color4B c) {
        return Texture2D::createWithSurface(graphics_test::solidSurface(w, h, c));
    }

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
    return r.readPixel(x, 479 - yUp);
}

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
    EXPECT_EQ(at(*renderer_, 25, 5), Color4B(150, 160, 170, 255));
    Color4B mixed = at(*renderer_, 45, 5);
    EXPECT_NEAR(mixed.r, 75, 2);
    EXPECT_NEAR(mixed.b, 85, 2);
    EXPECT_EQ(at(*renderer_, 60, 5), Color4B(50, 60, 70, 255));
    // The opaque texture at full opacity took the copy path with blending off.
    EXPECT_EQ(renderer_->getFrameStats().copies, 3);
    EXPECT_EQ(renderer_->getFrameStats().opaqueCopies, 1);
}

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
    renderer_->drawQuad(rot, black);
    renderer_->endFrame();
    EXPECT_EQ(at(*renderer_, 5, 5), Color4B(0, 0, 0, 255));
    Color4B t = at(*renderer_, 25, 5);
    EXPECT_EQ(t.r, 255);
    EXPECT_NEAR(t.g, 128, 1);
    EXPECT_EQ(t.b, 0);
    EXPECT_EQ(at(*renderer_, 107, 100), Color4B(0, 0, 0, 255));
    EXPECT_EQ(renderer_->getFrameStats().geometries, 1);
}

TEST_F(EngineGraphicsRenderer, FlipAndSourceRectPickTheRightPixels) {
    // Left half red, right half green.
    SDL_Surface* s = graphics_test::solidSurface(8, 4, Color4B{255, 0, 0, 255});
    SDL_Rect right{4, 0, 4, 4};
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    Texture2D* t = Texture2D::createWithSurface(s);
    renderer_->beginFrame();
    TexturedQuad plain = quadOf(t, Rect(0, 0, 16, 8));
    TexturedQuad flipped = quadOf(t, Rect(0, 20, 16, 8));
    flipped.flipX = true;
    TexturedQuad greenOnly = quadOf(t, Rect(0, 40, 16, 8));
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
    EXPECT_EQ(wide->readPixel(100, 240), Color4B(0, 0, 0, 255));  // left bar
    EXPECT_EQ(wide->readPixel(600, 240), Color4B(0, 0, 0, 255));  // right bar
    EXPECT_TRUE(graphics_test::isRed(wide->readPixel(160, 0)));
    EXPECT_TRUE(graphics_test::isRed(wide->readPixel(479, 479)));
    EXPECT_FALSE(graphics_test::isRed(wide->readPixel(480, 240)));
}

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

TEST_F(EngineGraphicsRenderer, TextureOutlivesTheRendererThatDrewIt) {
    Texture2D* green = solid(4, 4, Color4B{0, 255, 0, 255});
    green->retain();
    for (int round = 0; round < 2; ++round) {
        auto r = SdlRenderer::createOffscreen(320, 480);
        r->beginFrame();
        r->drawQuad(AffineTransform::identity(), quadOf(green, Rect(0, 0, 8, 8)));
        r->endFrame();
        EXPECT_EQ(r->readPixel(4, 475), Color4B(0, 255, 0, 255));
    }  // each renderer takes its SDL textures with it; the next one makes its own
    renderer_->beginFrame();
    renderer_->drawQuad(AffineTransform::identity(), quadOf(green, Rect(0, 0, 8, 8)));
    renderer_->endFrame();
    EXPECT_EQ(at(*renderer_, 4, 4), Color4B(0, 255, 0, 255));
    green->release();
}

}  // namespace
