#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Types.h"
#include "engine/graphics/SdlRenderer.h"
#include "tests/support/TempFolder.h"

struct SDL_Surface;
namespace engine {
class Texture2D;
}

namespace graphics_test {

// A solid picture (ARGB) of the given size; the caller owns it.
SDL_Surface* solidSurface(int w, int h, engine::Color4B color);
// PNG bytes of an ARGB8888 surface (the surface is not freed).
std::string pngBytes(SDL_Surface* surface);
// A texture with an ARGB8888 surface's pixels (autoreleased); the surface is freed.
engine::Texture2D* textureOf(SDL_Surface* surface);

// Counts the output pixels, within [x0, x1) x [y0, y1), for which pred holds.
template <class Pred>
int countPixels(const engine::SdlRenderer& r, int x0, int y0, int x1, int y1, Pred pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (pred(r.readPixel(x, y))) {
                ++n;
            }
        }
    }
    return n;
}

// Bounding box of the pixels for which pred holds; width 0 when none.
struct PixelBox {
    int minX = 0, minY = 0, maxX = -1, maxY = -1;
    int width() const { return maxX - minX + 1; }
    int height() const { return maxY - minY + 1; }
};
template <class Get, class Pred>
PixelBox boundsOf(int w, int h, Get get, Pred pred) {
    PixelBox box{w, h, -1, -1};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (pred(get(x, y))) {
                box.minX = std::min(box.minX, x);
                box.minY = std::min(box.minY, y);
                box.maxX = std::max(box.maxX, x);
                box.maxY = std::max(box.maxY, y);
            }
        }
    }
    if (box.maxX < 0) {
        box = PixelBox{};
    }
    return box;
}

inline bool isRed(engine::Color4B c) {
    return c.r > 200 && c.g < 40 && c.b < 40;
}

// Clean engine state for each test: a temporary resource folder on the search path, an off-screen
// renderer of the design size, and the shared caches dropped afterwards.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a PNG into the resource folder and returns its full path.
    std::string writePng(const std::string& name, SDL_Surface* surface);

    testing_support::TempFolder resources_{"st-gfx"};
    std::unique_ptr<engine::SdlRenderer> renderer_;
};

}  // namespace graphics_test
