/*
 * Turns UTF-8 text into one ARGB8888 surface with SDL_ttf. The text is decoded to code points, cut
 * into paragraphs at newlines and wrapped into lines, which are index ranges over that one array,
 * so the array must not change while they are in use. Each line is then split into runs of a
 * single font face. Measuring and drawing use the same split, so the widths behind the alignment
 * agree with the steps of the pen.
 */
#include "engine/graphics/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/graphics/FontLibrary.h"
#include "engine/graphics/Utf8.h"

namespace engine {

namespace {

struct Faces {
    TTF_Font* primary = nullptr;
    TTF_Font* fallback = nullptr;
};

bool isBreakableCjk(char32_t cp) {
    return (cp >= 0x2e80 && cp <= 0x9fff) || (cp >= 0xf900 && cp <= 0xfaff) ||
           (cp >= 0xff00 && cp <= 0xffef);
}

// ASCII goes to the primary face without a glyph lookup. A character that neither face has also
// ends up there. The primary must not be null: renderText returns before calling this otherwise.
TTF_Font* faceFor(const Faces& faces, char32_t cp) {
    if (faces.fallback == nullptr || cp < 0x80)
        return faces.primary;
    if (TTF_GlyphIsProvided32(faces.primary, cp))
        return faces.primary;
    if (TTF_GlyphIsProvided32(faces.fallback, cp))
        return faces.fallback;
    return faces.primary;
}

struct Run {
    TTF_Font* face;
    std::string text;
};

// Joins neighbouring characters of one face, so SDL_ttf handles them as one string. If only the
// fallback has kana, "ab", two kana and "c" give three runs. An empty range gives none, so a blank
// line measures 0 and draws nothing.
std::vector<Run> runsOf(const Faces& faces, const std::vector<char32_t>& cps, size_t begin,
                        size_t end) {
    std::vector<Run> runs;
    for (size_t i = begin; i < end; ++i) {
        TTF_Font* face = faceFor(faces, cps[i]);
        if (runs.empty() || runs.back().face != face)
            runs.push_back(Run{face, std::string()});
        runs.back().text += utf8::encode(cps[i]);
    }
    return runs;
}

int widthOf(const Faces& faces, const std::vector<char32_t>& cps, size_t begin, size_t end) {
    int total = 0;
    for (const Run& run : runsOf(faces, cps, begin, end)) {
        int w = 0;
        int h = 0;
        // A run that cannot be measured counts as zero width.
        if (TTF_SizeUTF8(run.face, run.text.c_str(), &w, &h) == 0)
            total += w;
    }
    return total;
}

// A half-open range of code point indices, not of UTF-8 bytes. Blank lines have begin == end.
struct Line {
    size_t begin;
    size_t end;
};

// Greedy wrapping of one paragraph [begin, end) into lines no wider than maxWidth.
void wrap(const Faces& faces, const std::vector<char32_t>& cps, size_t begin, size_t end,
          int maxWidth, std::vector<Line>& lines) {
    // An empty paragraph still adds a line, so blank lines count towards the height and lineCount.
    if (maxWidth <= 0 || begin == end) {
        lines.push_back(Line{begin, end});
        return;
    }
    size_t start = begin;
    while (start < end) {
        size_t lastBreak = start;  // a line may end just before this index
        size_t i = start;
        for (; i < end; ++i) {
            // Tested before the width, so the character that overflows can itself be the break.
            // With room for two equal-width characters, "ab cd" overflows at the space, index 2,
            // and is cut right there.
            if (i > start &&
                (cps[i] == ' ' || isBreakableCjk(cps[i]) || isBreakableCjk(cps[i - 1])))
                lastBreak = i;
            // Measures the whole prefix again, because kerning can make a run's width differ from
            // the sum of its glyphs.
            if (widthOf(faces, cps, start, i + 1) > maxWidth)
                break;
        }
        if (i == end) {
            lines.push_back(Line{start, end});
            return;
        }
        // Without a break the word is cut before the character that overflowed. The start + 1
        // takes at least one character even if it alone is too wide; otherwise the loop would
        // never advance.
        size_t cut = lastBreak > start ? lastBreak : std::max(i, start + 1);
        size_t lineEnd = cut;
        while (lineEnd > start && cps[lineEnd - 1] == ' ')
            --lineEnd;
        lines.push_back(Line{start, lineEnd});
        start = cut;
        // Spaces at a wrap belong to neither line. If only spaces remain, the loop ends without
        // adding an empty line.
        while (start < end && cps[start] == ' ')
            ++start;
    }
}

// White ink: coverage is the alpha. Overlapping glyph edges keep the larger coverage.
void blitInk(SDL_Surface* src, SDL_Surface* dst, int dx, int dy) {
    for (int y = 0; y < src->h; ++y) {
        int ty = dy + y;
        if (ty < 0 || ty >= dst->h)
            continue;
        // The pitch counts bytes, so the row address is worked out on a byte pointer before the
        // cast to pixels.
        const auto* srow = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) +
                                                           y * src->pitch);
        auto* drow = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + ty * dst->pitch);
        for (int x = 0; x < src->w; ++x) {
            int tx = dx + x;
            if (tx < 0 || tx >= dst->w)
                continue;
            Uint32 a = srow[x] >> 24;
            Uint32 old = drow[tx] >> 24;
            if (a > old)
                drow[tx] = (a << 24) | 0x00ffffffu;
        }
    }
}

}  // namespace

RenderedText renderText(const std::string& text, const TextStyle& style) {
    RenderedText out;
    // Halves round away from zero, so 12.5 asks for 13 pixels; 0.3 would round to 0 and is raised
    // to 1.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(style.fontSize)));
    FontLibrary* library = FontLibrary::getInstance();
    Faces faces;
    faces.primary = library->font(style.fontName, pixelSize);
    if (faces.primary == nullptr)
        faces.primary = library->font("sans-serif", pixelSize);
    if (faces.primary == nullptr)
        return out;
    faces.fallback = library->fallbackFont(pixelSize);

    const bool boxed = style.box.width > 0;
    const int boxWidth = static_cast<int>(std::lround(style.box.width));
    std::vector<char32_t> cps = utf8::decode(text);
    std::vector<Line> lines;
    size_t paragraph = 0;
    // Runs one past the last character so that the final paragraph is closed too. "a\n" gives two
    // lines and empty text gives one blank line.
    for (size_t i = 0; i <= cps.size(); ++i) {
        if (i == cps.size() || cps[i] == '\n') {
            size_t end = i;
            // Drops the '\r' of a Windows line end so that it is neither measured nor drawn.
            if (end > paragraph && cps[end - 1] == '\r')
                --end;
            wrap(faces, cps, paragraph, end, boxed ? boxWidth : 0, lines);
            paragraph = i + 1;
        }
    }

    // Spacing comes from the primary face alone, so fallback characters do not change the distance
    // between lines.
    const int lineSkip = TTF_FontLineSkip(faces.primary);
    const int ascent = TTF_FontAscent(faces.primary);
    std::vector<int> widths;
    int textWidth = 0;
    for (const Line& line : lines) {
        widths.push_back(widthOf(faces, cps, line.begin, line.end));
        textWidth = std::max(textWidth, widths.back());
    }
    const int textHeight = static_cast<int>(lines.size()) * lineSkip;
    // Only text without any characters stops here. A lone "\n" without a box goes on and gives a
    // clear picture one pixel wide and two line skips high.
    if (!boxed && cps.empty())
        return out;
    const int width = boxed ? boxWidth : std::max(1, textWidth);
    const int height = boxed && style.box.height > 0
                           ? static_cast<int>(std::lround(style.box.height))
                           : std::max(1, textHeight);

    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr)
        return out;
    // Clear white rather than clear black: linear sampling mixes in the colour of transparent
    // neighbours, and black would darken the glyph edges.
    SDL_FillRect(surface, nullptr, 0x00ffffffu);

    int top = 0;
    // Text taller than the box gives a negative top: height 20 with 48 of text starts at -14, and
    // blitInk cuts the rows outside.
    if (style.vertical == VerticalTextAlignment::Center)
        top = (height - textHeight) / 2;
    if (style.vertical == VerticalTextAlignment::Bottom)
        top = height - textHeight;
    const SDL_Color white{255, 255, 255, 255};
    for (size_t n = 0; n < lines.size(); ++n) {
        int x = 0;
        if (style.horizontal == TextAlignment::Center)
            x = (width - widths[n]) / 2;
        if (style.horizontal == TextAlignment::Right)
            x = width - widths[n];
        const int lineTop = top + static_cast<int>(n) * lineSkip;
        for (const Run& run : runsOf(faces, cps, lines[n].begin, lines[n].end)) {
            int w = 0;
            int h = 0;
            TTF_SizeUTF8(run.face, run.text.c_str(), &w, &h);
            // A missing fallback never matches, since the runs then hold only the non-null primary
            // face.
            if (run.face == faces.fallback)
                out.usedFallback = true;
            SDL_Surface* ink = TTF_RenderUTF8_Blended(run.face, run.text.c_str(), white);
            if (ink != nullptr) {
                // Conversion makes a second surface, so both are freed below; without it argb and
                // ink are the same surface, freed once.
                SDL_Surface* argb =
                    ink->format->format == SDL_PIXELFORMAT_ARGB8888
                        ? ink
                        : SDL_ConvertSurfaceFormat(ink, SDL_PIXELFORMAT_ARGB8888, 0);
                if (argb != nullptr) {
                    // Runs of another face sit on the primary face's baseline.
                    blitInk(argb, surface, x, lineTop + ascent - TTF_FontAscent(run.face));
                    if (argb != ink)
                        SDL_FreeSurface(argb);
                }
                SDL_FreeSurface(ink);
            }
            // Advances by the measured width, the same value widthOf summed, even when the run
            // could not be rendered.
            x += w;
        }
    }
    out.surface = surface;
    out.lineCount = static_cast<int>(lines.size());
    return out;
}

}  // namespace engine
