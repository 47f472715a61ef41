/*
 * Keeps a decoded picture in memory as tightly packed ARGB pixels, together with one slot for the
 * copy a renderer made of it. The create functions and the other init overloads all end in the
 * initWithPixels that takes a vector, which drops the renderer copy, swaps the pixels, raises the
 * version and works out opacity. A registry of live textures lets a renderer that goes away clear
 * the slots it owned. Queries read the stored pixels and need no renderer.
 */
#include "engine/graphics/Texture2D.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "engine/core/Director.h"
#include "engine/graphics/PngDecoder.h"

namespace engine {

namespace {

// Live textures, so that a renderer going away can make them drop their copies (SDL frees its
// textures with the renderer, a lost GL context its names: the handles would dangle). Engine
// thread only.
std::unordered_set<const Texture2D*>& liveTextures() {
    // Plain pointers that hold no reference: the constructor adds and the destructor removes them,
    // so an entry never outlives its texture.
    static std::unordered_set<const Texture2D*> set;
    return set;
}

}  // namespace

Texture2D::Texture2D() {
    liveTextures().insert(this);
}

Texture2D::~Texture2D() {
    liveTextures().erase(this);
    // Done in the destructor's body, while the members still exist, because the owner is handed
    // this texture.
    releaseBackendSlot();
}

// A failed texture is deleted directly, as it has not been autoreleased yet. A returned one must
// be retained by a caller that wants to keep it.
Texture2D* Texture2D::createWithData(const std::string& bytes) {
    auto* texture = new Texture2D();
    if (!texture->initWithData(bytes)) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithPixels(int width, int height, const uint32_t* argb, int pitch) {
    auto* texture = new Texture2D();
    if (!texture->initWithPixels(width, height, argb, pitch)) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithPixels(int width, int height, std::vector<uint32_t> argb) {
    auto* texture = new Texture2D();
    if (!texture->initWithPixels(width, height, std::move(argb))) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

bool Texture2D::initWithPixels(int width, int height, const uint32_t* argb, int pitch) {
    if (width <= 0 || height <= 0 || argb == nullptr || pitch < width) {
        return false;
    }
    std::vector<uint32_t> copy(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Closes the gap between source rows: with width 3 and pitch 4, row 1 is read from offset
        // 4 and written to offset 3.
        std::copy_n(argb + static_cast<size_t>(y) * static_cast<size_t>(pitch), width,
                    copy.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
    }
    return initWithPixels(width, height, std::move(copy));
}

bool Texture2D::initWithData(const std::string& bytes) {
    PngImage image;
    // Decoding goes into a local image, so bytes that fail to decode leave the current pixels,
    // version and slot as they were.
    if (!decodePng(bytes, image)) {
        return false;
    }
    std::vector<uint32_t> argb(static_cast<size_t>(image.width) *
                               static_cast<size_t>(image.height));
    const uint8_t* in = image.rgba.data();
    for (uint32_t& p : argb) {
        // Reorders R, G, B, A bytes into one ARGB word: 10 20 30 ff (hex) becomes 0xff102030.
        p = (uint32_t{in[3]} << 24) | (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
        in += 4;
    }
    return initWithPixels(image.width, image.height, std::move(argb));
}

bool Texture2D::initWithPixels(int width, int height, std::vector<uint32_t> argb) {
    if (width <= 0 || height <= 0 ||
        argb.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return false;
    }
    // Comes after the checks, so a rejected call changes nothing, and before the swap, so the
    // owner can finish work with the old picture.
    releaseBackendSlot();
    pixels_ = std::move(argb);
    ++version_;
    width_ = width;
    height_ = height;

    // Must precede the query below, which would otherwise return the answer remembered for the old
    // pixels.
    regionOpaque_.clear();
    opaque_ = isRegionOpaque(0, 0, width_, height_);
    return true;
}

bool Texture2D::isRegionOpaque(int x0, int y0, int w, int h) const {
    if (pixels_.empty()) {
        return false;
    }
    // The key is the region as asked for, before clipping, so a repeated question is answered
    // without a scan.
    std::array<int, 4> key{x0, y0, w, h};
    auto found = regionOpaque_.find(key);
    if (found != regionOpaque_.end()) {
        return found->second;
    }
    // The far edges are taken before x0 and y0 are clamped. In a picture 4 wide, x0 = -1 with w =
    // 3 ends at 2; clamping first would give 3. A region wholly outside is reported as not opaque.
    int x1 = std::min(width_, x0 + w);
    int y1 = std::min(height_, y0 + h);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    bool opaque = x0 < x1 && y0 < y1;
    for (int y = y0; y < y1 && opaque; ++y) {
        const uint32_t* row = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        for (int x = x0; x < x1; ++x) {
            if ((row[x] >> 24) != 0xff) {
                opaque = false;
                break;
            }
        }
    }
    // Bounds the memory used by changing regions; dropped answers are simply scanned again.
    if (regionOpaque_.size() > 4096) {
        regionOpaque_.clear();
    }
    regionOpaque_[key] = opaque;
    return opaque;
}

float Texture2D::contentScaleFactor() {
    float k = Director::getInstance()->getContentScaleFactor();
    // A factor of zero or less becomes 1, which keeps getContentSize from dividing by zero.
    return k > 0 ? k : 1.0f;
}

Size Texture2D::getContentSize() const {
    const float k = contentScaleFactor();
    return Size{width_ / k, height_ / k};
}

Size Texture2D::getContentSizeInPixels() const {
    return Size{static_cast<float>(width_), static_cast<float>(height_)};
}

void Texture2D::setAliasTexParameters() {
    // Changes the flag alone: the version stays, so the pixels need no new upload.
    antiAlias_ = false;
}

void Texture2D::setAntiAliasTexParameters() {
    antiAlias_ = true;
}

Color4B Texture2D::getPixel(int x, int y) const {
    if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) {
        return Color4B{0, 0, 0, 0};
    }
    const uint32_t p =
        pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    return Color4B{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                   static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)};
}

const uint32_t* Texture2D::getPixels() const {
    return pixels_.empty() ? nullptr : pixels_.data();
}

int Texture2D::getPixelPitch() const {
    return width_;
}

void Texture2D::releaseBackendSlot() const {
    // The slot is emptied before the owner is called, so a nested call finds no owner and cannot
    // free the same handle twice.
    TextureSlot slot = slot_;
    slot_ = TextureSlot{};
    if (slot.owner != nullptr) {
        slot.owner->releaseTexture(*this, slot);
    }
}

void Texture2D::forgetBackend(const TextureBackend* backend) {
    for (const Texture2D* texture : liveTextures()) {
        if (texture->slot_.owner == backend) {
            texture->slot_ = TextureSlot{};
        }
    }
}

}  // namespace engine
