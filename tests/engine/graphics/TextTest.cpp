#include "engine/graphics/FontFace.h"
#include "engine/graphics/FontLibrary.h"
#include "engine/graphics/TextRenderer.h"
#include "engine/graphics/Utf8.h"
#include "engine/services/FileUtils.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/TempFolder.h"

using namespace engine;

namespace {

uint8_t inkAt(const RenderedText& t, int x, int y) {
    return static_cast<uint8_t>(
        t.pixels[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)] >>
        24);
}

graphics_test::PixelBox inkBounds(const RenderedText& t) {
    return graphics_test::boundsOf(
        t.width, t.height, [&t](int x, int y) { return inkAt(t, x, y); },
        [](uint8_t a) { return a > 100; });
}

std::vector<uint8_t> inkOf(const RenderedText& t) {
    std::vector<uint8_t> v;
    for (uint32_t p : t.pixels) {
        v.push_back(static_cast<uint8_t>(p >> 24));
    }
    return v;
}

RenderedText render(const std::string& text, float size, const std::string& font = "Arial") {
    TextStyle style;
    style.fontName = font;
    style.fontSize = size;
    return renderText(text, style);
}

TEST(EngineGraphicsFonts, NamesResolveToTheGameFontsWithAJapaneseFallback) {
    EXPECT_EQ(FontLibrary::fileForName("Arial"), "LiberationSans-Regular.ttf");
    EXPECT_EQ(FontLibrary::fileForName("helvetica"), "LiberationSans-Regular.ttf");
    EXPECT_EQ(FontLibrary::fileForName("Unknown Family"), "LiberationSans-Regular.ttf");
    EXPECT_EQ(FontLibrary::fileForName("fonts/other.ttf"), "fonts/other.ttf");
    FontLibrary* fonts = FontLibrary::getInstance();
    const FontFace* arial = fonts->face("Arial");
    const FontFace* fallback = fonts->fallbackFace();
    ASSERT_TRUE(arial && fallback);
    EXPECT_FALSE(arial->hasGlyph(0x3042));  // あ: why the fallback exists
    EXPECT_TRUE(fallback->hasGlyph(0x3042));
    EXPECT_TRUE(fallback->hasGlyph(0x6f22));  // 漢
    // A font file that is not there falls back to the default face: text still shows.
    EXPECT_EQ(fonts->face("/no/such/font.ttf"), arial);
}

// A host that keeps its fonts in a folder of its own names it as a search path; a file that is not
// a font is refused, and the name falls back to the default face.
TEST(EngineGraphicsFonts, FontFilesComeFromTheSearchPaths) {
    testing_support::TempFolder folder("st-fonts");
    const std::string liberation = FileUtils::readFile(std::string(getenv("ST_ASSETS_DIR")) +
                                                       "/fonts/LiberationSans-Regular.ttf");
    ASSERT_FALSE(liberation.empty());
    folder.writeFile("HostFace.ttf", liberation);
    folder.writeFile("Broken.ttf", "not a font at all");
    FileUtils::getInstance()->addSearchPath(folder.path());
    FontLibrary* fonts = FontLibrary::getInstance();
    const FontFace* host = fonts->face("HostFace.ttf");
    ASSERT_NE(host, nullptr);
    EXPECT_NE(host, fonts->face("Arial"));  // its own face, read from the host's folder
    EXPECT_TRUE(host->hasGlyph('A'));
    EXPECT_EQ(fonts->face("Broken.ttf"), fonts->face("Arial"));
    FileUtils::destroyInstance();
}

// Sizes as FreeType (light hinting) gave them, measured once from the previous renderer: the
// game's layout was made with these, so the line skip, baseline and widths must not move.
TEST(EngineGraphicsText, MetricsAndWidthsMatchTheFreeTypeLayout) {
    struct Case {
        int size;
        int ascent, descent, lineSkip;          // Liberation Sans
        int score, hello, kerned;               // "Score 12345", "Hello, World!", "AV To"
        int jaAscent, jaLineSkip, kana, kanji;  // IPAGothic: "あいう", "漢字"
    };
    const Case cases[] = {
        {12, 11, -2, 14, 68, 68, 31, 11, 12, 36, 24},
        {13, 12, -2, 15, 73, 74, 33, 12, 13, 39, 26},
        {16, 15, -3, 19, 90, 91, 41, 15, 16, 48, 32},
        {18, 17, -3, 21, 102, 102, 46, 16, 18, 54, 36},
    };
    FontLibrary* fonts = FontLibrary::getInstance();
    const FontFace* arial = fonts->face("Arial");
    const FontFace* ipa = fonts->fallbackFace();
    ASSERT_TRUE(arial && ipa);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const FontFace::Metrics m = arial->metrics(c.size);
        EXPECT_EQ(m.ascent, c.ascent);
        EXPECT_EQ(m.descent, c.descent);
        EXPECT_EQ(m.lineSkip, c.lineSkip);
        EXPECT_EQ(ipa->metrics(c.size).ascent, c.jaAscent);
        EXPECT_EQ(ipa->metrics(c.size).lineSkip, c.jaLineSkip);
        const float size = static_cast<float>(c.size);
        EXPECT_EQ(render("Score 12345", size).width, c.score);
        EXPECT_EQ(render("Hello, World!", size).width, c.hello);
        EXPECT_EQ(render("AV To", size).width, c.kerned);
        EXPECT_EQ(render("\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86", size).width, c.kana);
        EXPECT_EQ(render("\xe6\xbc\xa2\xe5\xad\x97", size).width, c.kanji);
        // One line is one line skip high; two lines two.
        EXPECT_EQ(render("Score", size).height, c.lineSkip);
        EXPECT_EQ(render("Score\nScore", size).height, 2 * c.lineSkip);
    }
}

// Ink sits on the primary face's baseline, in every face: the bottom of 'H' and of a kana on the
// same row, the descender of 'g' below it.
TEST(EngineGraphicsText, EveryFaceSitsOnOneBaseline) {
    RenderedText latin = render("H", 16);
    RenderedText mixed = render("H\xe3\x83\xad", 16);  // H and katakana ro (flat bottom)
    RenderedText g = render("g", 16);
    ASSERT_FALSE(latin.pixels.empty() || mixed.pixels.empty() || g.pixels.empty());
    const int baseline = FontLibrary::getInstance()->face("Arial")->metrics(16).ascent;
    EXPECT_EQ(inkBounds(latin).maxY, baseline - 1);
    EXPECT_NEAR(inkBounds(mixed).maxY, baseline - 1, 1);
    EXPECT_GT(inkBounds(g).maxY, baseline + 1);
    // White ink; coverage only in alpha, with soft edges.
    bool soft = false;
    for (uint32_t p : latin.pixels) {
        EXPECT_EQ(p & 0x00ffffffu, 0x00ffffffu);
        soft = soft || ((p >> 24) > 0 && (p >> 24) < 255);
    }
    EXPECT_TRUE(soft);
}

TEST(EngineGraphicsText, JapaneseDrawsRealGlyphsFromTheFallbackFace) {
    TextStyle style;
    style.fontSize = 24;
    RenderedText a = renderText("\xe3\x81\x82", style);     // あ
    RenderedText i = renderText("\xe3\x81\x84", style);     // い
    RenderedText tofu = renderText("\xee\x80\x80", style);  // U+E000: no face has it: notdef box
    ASSERT_FALSE(a.pixels.empty() || i.pixels.empty() || tofu.pixels.empty());
    EXPECT_TRUE(a.usedFallback);
    EXPECT_FALSE(tofu.usedFallback);
    EXPECT_GT(inkBounds(a).width(), 10);
    EXPECT_NE(inkOf(a), inkOf(i));
    // A glyph, not the empty box every missing character shares.
    bool sameSize = a.width == tofu.width && a.height == tofu.height;
    EXPECT_TRUE(!sameSize || inkOf(a) != inkOf(tofu));

    RenderedText mixed =
        renderText("Score \xe3\x82\xb9\xe3\x82\xb3\xe3\x82\xa2 1", style);  // Latin, katakana
    ASSERT_FALSE(mixed.pixels.empty());
    EXPECT_TRUE(mixed.usedFallback);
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
        SCOPED_TRACE(static_cast<int>(c.h) * 10 + static_cast<int>(c.v));
        TextStyle style;
        style.fontSize = 16;
        style.box = Size(200, 80);
        style.horizontal = c.h;
        style.vertical = c.v;
        RenderedText t = renderText("HH", style);
        ASSERT_FALSE(t.pixels.empty());
        EXPECT_EQ(t.width, 200);
        EXPECT_EQ(t.height, 80);
        auto b = inkBounds(t);
        ASSERT_GT(b.width(), 0);
        EXPECT_EQ(b.minX < 6, c.left);
        EXPECT_EQ(b.maxX > 200 - 7, c.right);
        EXPECT_EQ(b.minY < 8, c.top);
        EXPECT_EQ(b.maxY > 80 - 9, c.bottom);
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
    RenderedText unboxed = renderText(text, style);
    ASSERT_FALSE(unboxed.pixels.empty());
    EXPECT_EQ(unboxed.lineCount, 1);
    EXPECT_GT(unboxed.width, 300);

    style.box = Size(120, 40);
    RenderedText boxed = renderText(text, style);
    ASSERT_FALSE(boxed.pixels.empty());
    EXPECT_GT(boxed.lineCount, 3);  // more lines than fit: the rest is cut
    EXPECT_EQ(boxed.width, 120);
    EXPECT_EQ(boxed.height, 40);
    EXPECT_LE(inkBounds(boxed).maxX, 119);

    // Japanese has no spaces: it breaks between characters.
    RenderedText jp = renderText(
        "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a\xe3\x81\x8b\xe3\x81\x8d", [] {
            TextStyle s;
            s.fontSize = 16;
            s.box = Size(50, 0);
            return s;
        }());
    ASSERT_FALSE(jp.pixels.empty());
    EXPECT_GE(jp.lineCount, 3);
    EXPECT_EQ(jp.width, 50);

    // A word wider than the box is broken inside.
    style.box = Size(30, 100);
    RenderedText word = renderText("WWWWWWWW", style);
    EXPECT_GE(word.lineCount, 2);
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
