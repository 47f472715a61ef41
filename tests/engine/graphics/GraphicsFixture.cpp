/*
 * Makes solid-colour surfaces and PNG data for graphics tests, and brackets each test with a reset
 * director and an off-screen renderer of 320 by 480. SetUp puts the resource folder on the search
 * path, so that a picture stored through writePng can be loaded by its bare name. TearDown resets
 * the director and drops the texture cache before it releases the renderer.
 */
#include "tests/engine/graphics/GraphicsFixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <sstream>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/graphics/TextureCache.h"
#include "engine/services/FileUtils.h"
#include "tests/support/FontsAtExit.h"

namespace graphics_test {

namespace {
[[maybe_unused]] const bool fontsClosedAtExit = testing_support::CloseFontsAtExit();
}  // namespace

SDL_Surface* solidSurface(int w, int h, engine::Color4B c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    return s;
}

std::string pngBytes(SDL_Surface* surface) {
    testing_support::TempFolder folder("st-png");
    std::string path = folder.path() + "p.png";
    IMG_SavePNG(surface, path.c_str());
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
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
    // A second clear, so that whatever the two calls above left in the pool goes while the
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
