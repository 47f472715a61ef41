/*
 * Tests font lookup, text drawing and the UTF-8 helpers without a scene or renderer. Text goes
 * through renderText into an SDL surface, and the helpers below read that surface's alpha as ink,
 * either as bounds for checking layout or as a list for comparing glyphs. The font tests look at
 * which face serves a name or character, the text tests at alignment, wrapping and fallback, and
 * the UTF-8 test at cutting between whole characters.
 */
#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/graphics/FontLibrary.h"
#include "engine/graphics/TextRenderer.h"
#include "engine/graphics/Utf8.h"
#include "tests/engine/graphics/GraphicsFixture.h"

using namespace engine;

namespace {

// Reads the top byte of a 32-bit pixel, so the surface must use a format that keeps alpha there.
// The row offset is added in bytes, before the cast, because pitch is a byte count and may include
// padding.
Uint8 inkAt(SDL_Surface* s, int x, int y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    return static_cast<Uint8>(row[x] >> 24);
}

// Counts only alpha above 100, so faint smoothed edges do not widen the bounds.
graphics_test::PixelBox inkBounds(SDL_Surface* s) {
    return graphics_test::boundsOf(
        s->w, s->h, [s](int x, int y) { return inkAt(s, x, y); }, [](Uint8 a) { return a > 100; });
}

// Flattens the alpha row by row. The result carries no width or height, so comparing two lists
// means something only when the surfaces have the same size.
std::vector<Uint8> inkOf(SDL_Surface* s) {
    std::vector<Uint8> v;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            v.push_back(inkAt(s, x, y));
    return v;
}

// Frees the rendered surface at the end of the test, also when an ASSERT leaves early. Do not copy
// one: both copies would free the same surface.
struct Owned {
    RenderedText text;
    ~Owned() {
        if (text.surface)
            SDL_FreeSurface(text.surface);
    }
};

TEST(EngineGraphicsFonts, ArialResolvesToMetricCompatibleFaceWithJapaneseFallback) {
    FontLibrary* fonts = FontLibrary::getInstance();
    std::string arial = fonts->resolveFile("Arial");
    EXPECT_NE(arial.find("LiberationSans"), std::string::npos) << arial;
    EXPECT_FALSE(fonts->fallbackFile().empty());
    TTF_Font* arialFace = fonts->font("Arial", 16);
    TTF_Font* fallbackFace = fonts->fallbackFont(16);
    ASSERT_TRUE(arialFace && fallbackFace);
    EXPECT_FALSE(TTF_GlyphIsProvided32(arialFace, 0x3042));  // あ: why the fallback exists
    EXPECT_TRUE(TTF_GlyphIsProvided32(fallbackFace, 0x3042));
    EXPECT_TRUE(TTF_GlyphIsProvided32(fallbackFace, 0x6f22));  // 漢
    // A font file that is not there falls back to the default face: text still shows.
    EXPECT_NE(fonts->font("/no/such/font.ttf", 16), nullptr);
}

// Two kana must differ from each other and from the box drawn for a missing character; otherwise
// the fallback could be drawing that box for both.
TEST(EngineGraphicsText, JapaneseDrawsRealGlyphsFromTheFallbackFace) {
    TextStyle style;
    style.fontSize = 24;
    Owned a{renderText("\xe3\x81\x82", style)};     // あ
    Owned i{renderText("\xe3\x81\x84", style)};     // い
    Owned tofu{renderText("\xee\x80\x80", style)};  // U+E000: no face has it: the notdef box
    ASSERT_TRUE(a.text.surface && i.text.surface && tofu.text.surface);
    EXPECT_TRUE(a.text.usedFallback);
    // Falling back counts only when the other face has the glyph, so this character does not set
    // the flag.
    EXPECT_FALSE(tofu.text.usedFallback);
    EXPECT_GT(inkBounds(a.text.surface).width(), 10);
    EXPECT_NE(inkOf(a.text.surface), inkOf(i.text.surface));
    // A glyph, not the empty box every missing character shares.
    bool sameSize =
        a.text.surface->w == tofu.text.surface->w && a.text.surface->h == tofu.text.surface->h;
    // Different sizes already prove different pictures, so the ink is compared only when the sizes
    // match.
    EXPECT_TRUE(!sameSize || inkOf(a.text.surface) != inkOf(tofu.text.surface));

    Owned mixed{
        renderText("Score \xe3\x82\xb9\xe3\x82\xb3\xe3\x82\xa2 1", style)};  // Latin and katakana
    ASSERT_NE(mixed.text.surface, nullptr);
    EXPECT_TRUE(mixed.text.usedFallback);
}

TEST(EngineGraphicsText, BoxAlignmentPutsInkWhereExpected) {
    struct Case {
        TextAlignment h;
        VerticalTextAlignment v;
        bool left, right, top, bottom;  // which box edges the ink must hug (within 6 px)
    };
    const Case cases[] = {
        {TextAlignment::Left, VerticalTextAlignment::Top, true, false, true, false},
        {TextAlignment::Right, VerticalTextAlignment::Bottom, false, true, false, true},
        {TextAlignment::Center, VerticalTextAlignment::Center, false, false, false, false},
        {TextAlignment::Right, VerticalTextAlignment::Top, false, true, true, false},
    };
    for (const Case& c : cases) {
        // Joins both alignments into one number, so a failure names its case.
        SCOPED_TRACE(static_cast<int>(c.h) * 10 + static_cast<int>(c.v));
        TextStyle style;
        style.fontSize = 16;
        style.box = Size(200, 80);
        style.horizontal = c.h;
        style.vertical = c.v;
        Owned t{renderText("HH", style)};
        ASSERT_NE(t.text.surface, nullptr);
        EXPECT_EQ(t.text.surface->w, 200);
        EXPECT_EQ(t.text.surface->h, 80);
        auto b = inkBounds(t.text.surface);
        ASSERT_GT(b.width(), 0);
        // Comparing with == checks both ways: the ink must touch the edges marked true and stay
        // away from those marked false.
        EXPECT_EQ(b.minX < 6, c.left);
        EXPECT_EQ(b.maxX > 200 - 7, c.right);
        // The vertical margins are a little wider because a line of text has space above and below
        // its capitals.
        EXPECT_EQ(b.minY < 8, c.top);
        EXPECT_EQ(b.maxY > 80 - 9, c.bottom);
        // Centring is checked only on an axis where no edge is expected; the middle of the 200 x
        // 80 box is (100, 40).
        if (!c.left && !c.right) {
            EXPECT_NEAR((b.minX + b.maxX) / 2.0, 100, 3);
        }
        if (!c.top && !c.bottom) {
            EXPECT_NEAR((b.minY + b.maxY) / 2.0, 40, 4);
        }
    }
}

TEST(EngineGraphicsText, WrapsInsideTheBoxAndCutsAtItsEdge) {
    TextStyle style;
    style.fontSize = 16;
    const std::string text = "the quick brown fox jumps over the lazy dog again and again";
    Owned unboxed{renderText(text, style)};
    ASSERT_NE(unboxed.text.surface, nullptr);
    // With no box set, the text stays on one line however wide it gets.
    EXPECT_EQ(unboxed.text.lineCount, 1);
    EXPECT_GT(unboxed.text.surface->w, 300);

    style.box = Size(120, 40);
    Owned boxed{renderText(text, style)};
    ASSERT_NE(boxed.text.surface, nullptr);
    EXPECT_GT(boxed.text.lineCount, 3);  // more lines than fit: the rest is cut
    EXPECT_EQ(boxed.text.surface->w, 120);
    EXPECT_EQ(boxed.text.surface->h, 40);
    EXPECT_LE(inkBounds(boxed.text.surface).maxX, 119);

    // Japanese has no spaces: it breaks between characters.
    Owned jp{renderText(
        "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a\xe3\x81\x8b\xe3\x81\x8d", [] {
            TextStyle s;
            s.fontSize = 16;
            // A height of 0 gives a width to wrap at but no fixed height. About three characters
            // of size 16 fit in 50 pixels, so seven need at least three lines.
            s.box = Size(50, 0);
            return s;
        }())};
    ASSERT_NE(jp.text.surface, nullptr);
    EXPECT_GE(jp.text.lineCount, 3);
    EXPECT_EQ(jp.text.surface->w, 50);

    // A word wider than the box is broken inside.
    style.box = Size(30, 100);
    Owned word{renderText("WWWWWWWW", style)};
    EXPECT_GE(word.text.lineCount, 2);
}

TEST(EngineGraphicsUtf8, CountsTruncatesAndDropsWholeCharacters) {
    const std::string jp =
        "a\xe3\x81\x82\xf0\x9f\x90\x9a";  // "a", あ (3 bytes), shell emoji (4 bytes)
    // 1 + 3 + 4 = 8 bytes, but 3 characters.
    EXPECT_EQ(utf8::length(jp), 3u);
    EXPECT_EQ(utf8::truncate(jp, 2), "a\xe3\x81\x82");
    EXPECT_EQ(utf8::dropLast(jp), "a\xe3\x81\x82");
    EXPECT_EQ(utf8::dropLast(utf8::dropLast(jp)), "a");
    EXPECT_EQ(utf8::dropLast(""), "");
    // Malformed bytes count one each and are never read past.
    const std::string bad = "x\xe3\x81";  // cut sequence
    EXPECT_EQ(utf8::length(bad), 3u);
    EXPECT_EQ(utf8::decode(bad).size(), 3u);
    // Only one of the two stray bytes goes, matching the way length counts them.
    EXPECT_EQ(utf8::dropLast(bad), "x\xe3");
    // Decoding and encoding the full range of 3 characters must return the same bytes.
    EXPECT_EQ(utf8::encode(utf8::decode(jp), 0, 3), jp);
}

}  // namespace
