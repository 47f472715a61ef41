/*
 * Builds the small pictures and the engine state that the graphics tests share. A surface goes
 * through pngBytes into a file of the temporary folder, or through textureOf straight into a
 * texture. SetUp and TearDown bracket a test and drop the director, the texture cache and the file
 * utilities, so that the next test starts without them.
 */
#include "tests/engine/graphics/GraphicsFixture.h"

#include <SDL.h>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/graphics/PngEncoder.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"
#include "engine/services/FileUtils.h"
#include "tests/support/GameFonts.h"

namespace graphics_test {

namespace {
[[maybe_unused]] const bool gameFonts = testing_support::UseGameFonts();
}  // namespace

SDL_Surface* solidSurface(int w, int h, engine::Color4B c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    return s;
}

std::string pngBytes(SDL_Surface* surface) {
    // SDL gives the pitch in bytes, the encoder takes it in 32-bit pixels: 48 bytes are 12 pixels.
    return engine::encodePng(static_cast<const uint32_t*>(surface->pixels), surface->w, surface->h,
                             surface->pitch / 4);
}

engine::Texture2D* textureOf(SDL_Surface* surface) {
    if (surface == nullptr) {
        return nullptr;
    }
    engine::Texture2D* texture = engine::Texture2D::createWithPixels(
        surface->w, surface->h, static_cast<const uint32_t*>(surface->pixels), surface->pitch / 4);
    SDL_FreeSurface(surface);
    return texture;
}

void GraphicsTest::SetUp() {
    engine::Director::reset();
    engine::FileUtils::getInstance()->addSearchPath(resources_.path());
    renderer_ = engine::SdlRenderer::createOffscreen(320, 480);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
}

void GraphicsTest::TearDown() {
    engine::AutoreleasePool::getInstance().clear();
    engine::Director::reset();
    engine::TextureCache::destroyInstance();
    // Cleared a second time for whatever the two teardowns above put into the pool, while the
    // renderer still exists.
    engine::AutoreleasePool::getInstance().clear();
    renderer_.reset();
    engine::FileUtils::destroyInstance();
}

std::string GraphicsTest::writePng(const std::string& name, SDL_Surface* surface) {
    std::string path = resources_.writeFile(name, pngBytes(surface));
    return path;
}

}  // namespace graphics_test
