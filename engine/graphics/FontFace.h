#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// One TrueType face, read from its file's bytes (our own font assets: trusted input). Sizes are
// pixels per em; metrics are measured the way FreeType gives them (whole pixels, rounded up from
// the face's horizontal header), and advances are unhinted, in 1/64 pixel, so that text keeps the
// widths, baselines and line skips it had under FreeType with light hinting. Engine thread only.
class FontFace {
public:
    struct Metrics {
        int ascent = 0;    // baseline to the top of the line, pixels
        int descent = 0;   // baseline to the bottom, pixels (negative: below the baseline)
        int height = 0;    // ascent - descent
        int lineSkip = 0;  // baseline to baseline
    };
    // A glyph's coverage picture: `width` x `height` bytes (0 none, 255 full), placed `left`
    // pixels right of the pen and `top` pixels below the baseline (negative: above it).
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        std::vector<uint8_t> coverage;
    };

    // Null when the bytes are not a font stb_truetype can read.
    static std::unique_ptr<FontFace> create(std::string bytes);
    ~FontFace();

    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // 0 (the missing-glyph box) when the face has no glyph for the character.
    int glyphIndex(char32_t codePoint) const;
    bool hasGlyph(char32_t codePoint) const { return glyphIndex(codePoint) != 0; }

    Metrics metrics(int pixelSize) const;
    // Pen advance of a glyph, 1/64 pixel.
    int32_t advance(int glyph, int pixelSize) const;
    // Kerning between two glyphs side by side, 1/64 pixel (0 when the face has none).
    int32_t kerning(int left, int right, int pixelSize) const;
    // The rendered glyph, kept for the next use.
    const Glyph& glyph(int glyph, int pixelSize) const;

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
    mutable std::map<std::pair<int, int>, Glyph> glyphs_;
};

}  // namespace engine
