/*
 * Reads one TrueType face through stb_truetype and gives line metrics, pen distances and rendered
 * glyphs for it. create checks the bytes and fills an Impl before a FontFace exists, so the other
 * methods work on a face that has already been parsed. Measuring stays in 64-bit integers, with
 * 16.16 scales and 26.6 pixels; rasterising uses the same scale as a float. Rendered glyphs go
 * into one cache shared by the sizes of the face.
 */
#include "engine/graphics/FontFace.h"

#include <stb_truetype.h>

#include <cstdlib>

namespace engine {

namespace {

// FreeType's 16.16 fixed-point helpers, rounding as it does, so that sizes come out to the same
// whole pixels.
int64_t mulFix(int64_t a, int64_t b) {
    // The sign is taken off first so that halves round away from zero: 1 times 0x8000 gives 1 and
    // -1 times 0x8000 gives -1, where shifting the negative sum directly would give 0.
    const bool negative = (a < 0) != (b < 0);
    const int64_t c = (std::llabs(a) * std::llabs(b) + 0x8000) >> 16;
    return negative ? -c : c;
}

int64_t divFix(int64_t a, int64_t b) {
    return b == 0 ? 0x7fffffff : ((a << 16) + b / 2) / b;
}

// Rounds up, also below zero: 65 gives 2, 64 gives 1 and -65 gives -1.
int ceil26(int64_t v) {
    return static_cast<int>((v + 63) >> 6);
}

// Glyphs kept per face before the cache starts again; a screen's text needs a few hundred.
constexpr size_t kMaxCachedGlyphs = 4096;

}  // namespace

struct FontFace::Impl {
    // info points into these bytes, so they must live as long as it does and never change after
    // stbtt_InitFont.
    std::string bytes;
    stbtt_fontinfo info{};
    int unitsPerEm = 2048;
    int ascender = 0;
    int descender = 0;
    int lineGap = 0;

    // Font units to 26.6 pixels at a size: FreeType's y_scale for ppem, 16.16.
    int64_t scale(int pixelSize) const {
        // 16 pixels at 2048 units per em give (1024 << 16) / 2048 = 32768, half of 1/64 pixel per
        // unit.
        return divFix(static_cast<int64_t>(pixelSize) * 64, unitsPerEm);
    }
    // The same as a plain factor, font units to pixels, for the rasteriser.
    float pixelScale(int pixelSize) const {
        return static_cast<float>(static_cast<double>(scale(pixelSize)) / 65536.0 / 64.0);
    }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::create(std::string bytes) {
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(impl->bytes.data());
    if (impl->bytes.size() < 12) {
        return nullptr;
    }
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);  // the first face of a collection
    if (offset < 0 || stbtt_InitFont(&impl->info, data, offset) == 0 || impl->info.head == 0) {
        return nullptr;
    }
    // The units per em are the big-endian pair at bytes 18 and 19 of the head table, so 20 bytes
    // must be present.
    if (static_cast<size_t>(impl->info.head) + 20 > impl->bytes.size()) {
        return nullptr;
    }
    const unsigned char* head = data + impl->info.head;
    impl->unitsPerEm = (head[18] << 8) | head[19];
    if (impl->unitsPerEm <= 0) {
        return nullptr;
    }
    stbtt_GetFontVMetrics(&impl->info, &impl->ascender, &impl->descender, &impl->lineGap);
    return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

int FontFace::glyphIndex(char32_t codePoint) const {
    return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codePoint));
}

FontFace::Metrics FontFace::metrics(int pixelSize) const {
    const int64_t s = impl_->scale(pixelSize);
    Metrics m;
    m.ascent = ceil26(mulFix(impl_->ascender, s));
    m.descent = ceil26(mulFix(impl_->descender, s));
    // Rounded once from the whole span: scaled values 70 and -60 give ascent 2 and descent 0, but
    // height 3.
    m.height = ceil26(mulFix(impl_->ascender - impl_->descender, s));
    m.lineSkip = ceil26(mulFix(impl_->ascender - impl_->descender + impl_->lineGap, s));
    return m;
}

int32_t FontFace::advance(int glyph, int pixelSize) const {
    int width = 0;
    int bearing = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, glyph, &width, &bearing);
    return static_cast<int32_t>(mulFix(width, impl_->scale(pixelSize)));
}

int32_t FontFace::kerning(int left, int right, int pixelSize) const {
    const int64_t k = stbtt_GetGlyphKernAdvance(&impl_->info, left, right);
    if (k == 0) {
        return 0;
    }
    // Integer division truncates, so half an em is added away from zero to round to nearest.
    const int64_t scaled = k * pixelSize * 64;
    const int64_t em = impl_->unitsPerEm;
    return static_cast<int32_t>((scaled >= 0 ? scaled + em / 2 : scaled - em / 2) / em);
}

const FontFace::Glyph& FontFace::glyph(int index, int pixelSize) const {
    const auto key = std::make_pair(index, pixelSize);
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) {
        return found->second;
    }
    // Adding to a std::map leaves references to its entries valid, but this clear ends them: use a
    // returned glyph before asking for another.
    if (glyphs_.size() >= kMaxCachedGlyphs) {
        glyphs_.clear();
    }
    Glyph g;
    const float s = impl_->pixelScale(pixelSize);
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    stbtt_GetGlyphBitmapBox(&impl_->info, index, s, s, &x0, &y0, &x1, &y1);
    // A glyph without ink, such as a space, is cached as an empty picture.
    if (x1 > x0 && y1 > y0) {
        g.left = x0;
        g.top = y0;
        g.width = x1 - x0;
        g.height = y1 - y0;
        g.coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
        stbtt_MakeGlyphBitmap(&impl_->info, g.coverage.data(), g.width, g.height, g.width, s, s,
                              index);
    }
    return glyphs_.emplace(key, std::move(g)).first->second;
}

}  // namespace engine
