#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Types.h"

namespace engine {

enum class TextAlignment { Left, Center, Right };
enum class VerticalTextAlignment { Top, Center, Bottom };

struct TextStyle {
    std::string fontName = "Arial";
    float fontSize = 12;  // pixels of the rendered picture
    Size box{0, 0};       // pixels; a zero width means no box (no wrapping, picture fits the text)
    TextAlignment horizontal = TextAlignment::Left;
    VerticalTextAlignment vertical = VerticalTextAlignment::Top;
};

struct RenderedText {
    // width x height ARGB8888 pixels, rows top down: white ink, coverage in alpha. Empty when
    // nothing was rendered.
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool usedFallback = false;  // some glyph came from the fallback (Japanese) face
    int lineCount = 0;
};

// Lays out and renders UTF-8 text: '\n' breaks lines; with a box, lines wrap at spaces (or between
// any two CJK characters, or inside a word too long for a line) and the picture is the box, ink cut
// at its edges. Each character is drawn with the first face that has it: the named font, else the
// Japanese-capable fallback. Glyphs sit where FreeType with light hinting put them (pen advances
// unhinted, each glyph on the whole pixel at or left of its pen, kerning within a run of one face),
// so sizes and line breaks are those the game's layout was made with. No pixels when the font
// cannot be opened or the text is empty and there is no box.
RenderedText renderText(const std::string& utf8, const TextStyle& style);

}  // namespace engine
