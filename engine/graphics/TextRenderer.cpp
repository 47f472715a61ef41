/*
 * Turns UTF-8 text into a picture of white ink whose alpha is the glyph coverage. The text is
 * decoded once into code points; paragraphs are cut at newlines and wrapped into lines, which are
 * index ranges into that one vector. A line is split into runs of one face, and a run is laid out
 * into pixel columns. Measuring and drawing share the same run splitting and layout, so wrapping
 * and alignment work with the widths that are drawn; a change to either step must hold for both
 * uses.
 */
#include "engine/graphics/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/graphics/FontFace.h"
#include "engine/graphics/FontLibrary.h"
#include "engine/graphics/Utf8.h"

namespace engine {

namespace {

// The primary face must be set before any lookup, which renderText ensures by returning early; the
// fallback may be null.
struct Faces {
    const FontFace* primary = nullptr;
    const FontFace* fallback = nullptr;
    int pixelSize = 12;
};

// Hangul syllables (from 0xac00) lie outside these ranges, so Korean text wraps at spaces.
bool isBreakableCjk(char32_t cp) {
    return (cp >= 0x2e80 && cp <= 0x9fff) || (cp >= 0xf900 && cp <= 0xfaff) ||
           (cp >= 0xff00 && cp <= 0xffef);
}

// ASCII stays with the primary face without a glyph lookup, and a character that neither face has
// goes there too.
const FontFace* faceFor(const Faces& faces, char32_t cp) {
    if (faces.fallback == nullptr || cp < 0x80) {
        return faces.primary;
    }
    if (faces.primary->hasGlyph(cp)) {
        return faces.primary;
    }
    if (faces.fallback->hasGlyph(cp)) {
        return faces.fallback;
    }
    return faces.primary;
}

struct Run {
    const FontFace* face;
    std::vector<int> glyphs;
};

// A run ends where the face changes: if only the fallback has the middle one of three characters,
// they make three runs, with no kerning across the joins.
std::vector<Run> runsOf(const Faces& faces, const std::vector<char32_t>& cps, size_t begin,
                        size_t end) {
    std::vector<Run> runs;
    for (size_t i = begin; i < end; ++i) {
        const FontFace* face = faceFor(faces, cps[i]);
        if (runs.empty() || runs.back().face != face) {
            runs.push_back(Run{face, {}});
        }
        runs.back().glyphs.push_back(face->glyphIndex(cps[i]));
    }
    return runs;
}

// Where a run's glyphs go: each glyph's left column relative to the run's picture, and the
// picture's width. The pen moves in 1/64 pixel; a glyph starts at the whole pixel at or left of
// its pen plus its bearing; the picture spans from the leftmost ink (or the pen's start) to the
// rightmost ink (or the pen's end).
struct RunLayout {
    std::vector<int> columns;
    int width = 0;
};

RunLayout layoutRun(const Run& run, int pixelSize) {
    RunLayout out;
    int64_t pen = 0;
    int minX = 0;
    int maxX = 0;
    std::vector<int> at;
    at.reserve(run.glyphs.size());
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        const int g = run.glyphs[i];
        if (i > 0) {
            pen += run.face->kerning(run.glyphs[i - 1], g, pixelSize);
        }
        const FontFace::Glyph& glyph = run.face->glyph(g, pixelSize);
        // The shift rounds the pen down to a whole pixel: pen 100 is 1.56 pixels, so with a
        // bearing of 2 the glyph starts at column 3.
        const int x = static_cast<int>(pen >> 6) + glyph.left;
        at.push_back(x);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x + glyph.width);
        pen += run.face->advance(g, pixelSize);
        // Counting the pen's end gives a space its width although it has no ink.
        maxX = std::max(maxX, static_cast<int>(pen >> 6));
    }
    // Shifts the leftmost ink to column 0. With minX -2 and maxX 15, glyphs at -2 and 7 move to 0
    // and 9, and the width is 17.
    for (int x : at) {
        out.columns.push_back(x - minX);
    }
    out.width = maxX - minX;
    return out;
}

int widthOf(const Faces& faces, const std::vector<char32_t>& cps, size_t begin, size_t end) {
    int total = 0;
    for (const Run& run : runsOf(faces, cps, begin, end)) {
        total += layoutRun(run, faces.pixelSize).width;
    }
    return total;
}

struct Line {
    size_t begin;
    size_t end;
};

// Greedy wrapping of one paragraph [begin, end) into lines no wider than maxWidth.
void wrap(const Faces& faces, const std::vector<char32_t>& cps, size_t begin, size_t end,
          int maxWidth, std::vector<Line>& lines) {
    // Without a limit the paragraph is one line. An empty paragraph also adds a line, which keeps
    // blank lines in the height.
    if (maxWidth <= 0 || begin == end) {
        lines.push_back(Line{begin, end});
        return;
    }
    size_t start = begin;
    while (start < end) {
        size_t lastBreak = start;  // a line may end just before this index
        size_t i = start;
        for (; i < end; ++i) {
            // Noted before the width test, so the character that overflows can itself start the
            // next line. Requiring i > start keeps a break from producing a line with nothing
            // consumed.
            if (i > start &&
                (cps[i] == ' ' || isBreakableCjk(cps[i]) || isBreakableCjk(cps[i - 1]))) {
                lastBreak = i;
            }
            // Measured afresh from the line's start, because kerning, run joins and rounding mean
            // that widths of single characters do not add up.
            if (widthOf(faces, cps, start, i + 1) > maxWidth) {
                break;
            }
        }
        if (i == end) {
            lines.push_back(Line{start, end});
            return;
        }
        // With "ab cd" and room for three characters, 'c' overflows at 3 and the last break is 2,
        // so the line is [0, 2) and the next starts at 3, past the space. Without a break the word
        // is cut at i, but at least one character is taken, or a box narrower than a glyph would
        // loop forever.
        size_t cut = lastBreak > start ? lastBreak : std::max(i, start + 1);
        size_t lineEnd = cut;
        // Spaces at the cut belong to neither line, so they do not shift centred or right-aligned
        // text.
        while (lineEnd > start && cps[lineEnd - 1] == ' ') {
            --lineEnd;
        }
        lines.push_back(Line{start, lineEnd});
        start = cut;
        while (start < end && cps[start] == ' ') {
            ++start;
        }
    }
}

// White ink: coverage is the alpha. Overlapping glyph edges keep the larger coverage.
void drawGlyph(const FontFace::Glyph& glyph, RenderedText& out, int dx, int dy) {
    for (int y = 0; y < glyph.height; ++y) {
        const int ty = dy + y;
        if (ty < 0 || ty >= out.height) {
            continue;
        }
        const uint8_t* src = glyph.coverage.data() + static_cast<size_t>(y) * glyph.width;
        uint32_t* dst = out.pixels.data() + static_cast<size_t>(ty) * out.width;
        for (int x = 0; x < glyph.width; ++x) {
            const int tx = dx + x;
            if (tx < 0 || tx >= out.width) {
                continue;
            }
            const uint32_t a = src[x];
            // Comparing alpha is enough, since the colour bits are white in every pixel from the
            // initial fill on.
            if (a > (dst[tx] >> 24)) {
                dst[tx] = (a << 24) | 0x00ffffffu;
            }
        }
    }
}

}  // namespace

RenderedText renderText(const std::string& text, const TextStyle& style) {
    RenderedText out;
    FontLibrary* library = FontLibrary::getInstance();
    Faces faces;
    // Rounded to whole pixels and at least 1: 11.5 becomes 12, 0.3 becomes 1.
    faces.pixelSize = std::max(1, static_cast<int>(std::lround(style.fontSize)));
    faces.primary = library->face(style.fontName);
    if (faces.primary == nullptr) {
        return out;
    }
    faces.fallback = library->fallbackFace();

    const bool boxed = style.box.width > 0;
    const int boxWidth = static_cast<int>(std::lround(style.box.width));
    std::vector<char32_t> cps = utf8::decode(text);
    std::vector<Line> lines;
    size_t paragraph = 0;
    // Running one step past the last character closes the final paragraph; "a\n" therefore gives
    // two lines, the second empty.
    for (size_t i = 0; i <= cps.size(); ++i) {
        if (i == cps.size() || cps[i] == '\n') {
            size_t end = i;
            // Drops the '\r' of a "\r\n" pair; the first test keeps the look back inside this
            // paragraph.
            if (end > paragraph && cps[end - 1] == '\r') {
                --end;
            }
            wrap(faces, cps, paragraph, end, boxed ? boxWidth : 0, lines);
            paragraph = i + 1;
        }
    }

    // Line spacing comes from the primary face alone, so fallback characters do not change it.
    const FontFace::Metrics metrics = faces.primary->metrics(faces.pixelSize);
    std::vector<int> widths;
    int textWidth = 0;
    for (const Line& line : lines) {
        widths.push_back(widthOf(faces, cps, line.begin, line.end));
        textWidth = std::max(textWidth, widths.back());
    }
    const int textHeight = static_cast<int>(lines.size()) * metrics.lineSkip;
    // Empty text in a box goes on and yields a fully transparent picture with a line count of 1.
    if (!boxed && cps.empty()) {
        return out;
    }
    out.width = boxed ? boxWidth : std::max(1, textWidth);
    out.height = boxed && style.box.height > 0 ? static_cast<int>(std::lround(style.box.height))
                                               : std::max(1, textHeight);
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height),
                      0x00ffffffu);

    // Text taller than the box gives a negative top (height 20, text 30, centred: -5); drawGlyph
    // skips the rows outside.
    int top = 0;
    if (style.vertical == VerticalTextAlignment::Center) {
        top = (out.height - textHeight) / 2;
    }
    if (style.vertical == VerticalTextAlignment::Bottom) {
        top = out.height - textHeight;
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        int x = 0;
        if (style.horizontal == TextAlignment::Center) {
            x = (out.width - widths[n]) / 2;
        }
        if (style.horizontal == TextAlignment::Right) {
            x = out.width - widths[n];
        }
        // Every run sits on the primary face's baseline.
        const int baseline = top + static_cast<int>(n) * metrics.lineSkip + metrics.ascent;
        for (const Run& run : runsOf(faces, cps, lines[n].begin, lines[n].end)) {
            if (run.face == faces.fallback) {
                out.usedFallback = true;
            }
            const RunLayout layout = layoutRun(run, faces.pixelSize);
            for (size_t i = 0; i < run.glyphs.size(); ++i) {
                const FontFace::Glyph& glyph = run.face->glyph(run.glyphs[i], faces.pixelSize);
                // The glyph's top is added to the baseline in rows counted downwards, so ink above
                // the baseline has a negative top.
                drawGlyph(glyph, out, x + layout.columns[i], baseline + glyph.top);
            }
            x += layout.width;
        }
    }
    out.lineCount = static_cast<int>(lines.size());
    return out;
}

}  // namespace engine
