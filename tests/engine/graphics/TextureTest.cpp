/*
 * Tests decoding of image files into textures and the cache that shares them. Most tests write a
 * PNG from a solid surface, load it by name through the TextureCache and check pixels, pointers or
 * reference counts. The cache is a singleton keyed by full path, and a reload changes its textures
 * in place, so pointers taken earlier stay valid.
 */
#include <SDL.h>

#include "engine/core/AutoreleasePool.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"
#include "tests/engine/graphics/GraphicsFixture.h"

using namespace engine;
using graphics_test::GraphicsTest;

namespace {

class EngineGraphicsTexture : public GraphicsTest {};

TEST_F(EngineGraphicsTexture, DecodesRealSizesAndPixelsHeadless) {
    SDL_Surface* s = graphics_test::solidSurface(7, 5, Color4B{10, 20, 30, 255});
    // The last pixel of the 7 x 5 image is the only one that is not opaque.
    SDL_Rect corner{6, 4, 1, 1};
    SDL_FillRect(s, &corner, SDL_MapRGBA(s->format, 200, 100, 50, 128));
    writePng("pic.png", s);
    SDL_FreeSurface(s);

    Texture2D* t = TextureCache::getInstance()->addImage("pic.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelsWide(), 7);
    EXPECT_EQ(t->getPixelsHigh(), 5);
    EXPECT_EQ(t->getContentSize(), Size(7, 5));
    EXPECT_EQ(t->getPixel(0, 0), Color4B(10, 20, 30, 255));
    EXPECT_EQ(t->getPixel(6, 4), Color4B(200, 100, 50, 128));
    EXPECT_FALSE(t->isOpaque());
    // Six columns, 0 to 5, stop just short of the translucent pixel at (6, 4); the 2 x 2 region
    // checked next includes it.
    EXPECT_TRUE(t->isRegionOpaque(0, 0, 6, 5));
    EXPECT_FALSE(t->isRegionOpaque(5, 3, 2, 2));
}

TEST_F(EngineGraphicsTexture, MissingOrDamagedFilesGiveNullAndCacheNothing) {
    SDL_Surface* s = graphics_test::solidSurface(16, 16, Color4B{255, 0, 0, 255});
    std::string png = graphics_test::pngBytes(s);
    SDL_FreeSurface(s);
    // Half the file keeps a valid beginning, so the failure comes only when the image data runs
    // out.
    resources_.writeFile("truncated.png", png.substr(0, png.size() / 2));
    resources_.writeFile("garbage.png", std::string("\x89PNG\r\n\x1a\nnot really a picture", 28));
    resources_.writeFile("empty.png", "");

    for (const char* name : {"nothing-here.png", "truncated.png", "garbage.png", "empty.png", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TextureCache::getInstance()->addImage(name), nullptr);
    }
    // A failed load must leave no entry behind, or later requests would find it instead of trying
    // the file again.
    EXPECT_EQ(TextureCache::getInstance()->size(), 0u);
    // 40 bytes hold the 8-byte signature and the 25-byte header chunk, but no complete image data.
    EXPECT_EQ(Texture2D::createWithData(png.substr(0, 40)), nullptr);
}

TEST_F(EngineGraphicsTexture, CacheKeysByFullPathAndHoldsOneReference) {
    SDL_Surface* s = graphics_test::solidSurface(4, 4, Color4B{0, 255, 0, 255});
    std::string full = writePng("green.png", s);
    SDL_FreeSurface(s);

    TextureCache* cache = TextureCache::getInstance();
    Texture2D* byName = cache->addImage("green.png");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(cache->addImage(full), byName);
    EXPECT_EQ(cache->textureForKey("green.png"), byName);
    // Drops the references waiting in the pool, so that the count below is the cache's own.
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(byName->getReferenceCount(), 1u);

    byName->retain();  // a screen still using it keeps it alive after removal
    // The count goes from 2 to 1: the cache gives up its reference and the one retained above
    // remains until release.
    cache->removeTexture(byName);
    EXPECT_EQ(cache->textureForKey(full), nullptr);
    EXPECT_EQ(byName->getReferenceCount(), 1u);
    byName->release();
    EXPECT_NE(cache->addImage("green.png"), nullptr);  // decoded afresh
    // Removal by short name works as well, although the entry is stored under the full path.
    cache->removeTextureForKey("green.png");
    EXPECT_EQ(cache->size(), 0u);
}

TEST_F(EngineGraphicsTexture, ReloadReadsFilesAgainAndKeepsPixelsOfBrokenOnes) {
    SDL_Surface* blue = graphics_test::solidSurface(2, 2, Color4B{0, 0, 255, 255});
    SDL_Surface* red = graphics_test::solidSurface(3, 3, Color4B{255, 0, 0, 255});
    writePng("a.png", blue);
    writePng("b.png", blue);
    TextureCache* cache = TextureCache::getInstance();
    Texture2D* a = cache->addImage("a.png");
    Texture2D* b = cache->addImage("b.png");
    ASSERT_TRUE(a && b);
    a->setAliasTexParameters();

    writePng("a.png", red);
    resources_.writeFile("b.png", "broken");
    // Here a.png has become a 3 x 3 red image and b.png is no longer an image. The first texture
    // takes the new size and pixels; the second keeps its old ones.
    cache->reloadAllTextures();
    EXPECT_EQ(a->getPixelsWide(), 3);
    EXPECT_EQ(a->getPixel(1, 1), Color4B(255, 0, 0, 255));
    EXPECT_FALSE(a->isAntiAlias());  // parameters survive a reload
    EXPECT_EQ(b->getPixelsWide(), 2);
    EXPECT_EQ(b->getPixel(0, 0), Color4B(0, 0, 255, 255));
    // Freed only now, because blue was written twice and red was needed for the rewrite.
    SDL_FreeSurface(blue);
    SDL_FreeSurface(red);
}

}  // namespace
