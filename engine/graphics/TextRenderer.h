#pragma once

#include <string>

#include "engine/core/Types.h"

struct SDL_Surface;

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
    SDL_Surface* surface = nullptr;  // owned by the caller; white ink, coverage in alpha
    bool usedFallback = false;       // some glyph came from the fallback (Japanese) face
    int lineCount = 0;
};

// Lays out and renders UTF-8 text: '\n' breaks lines; with a box, lines wrap at spaces (or between
// any two CJK characters, or inside a word too long for a line) and the picture is the box, ink cut
// at its edges. Each character is drawn with the first face that has it: the named font, else the
// Japanese-capable fallback. Null surface when the font cannot be opened or the text is empty and
// there is no box.
RenderedText renderText(const std::string& utf8, const TextStyle& style);

}  // namespace engine
