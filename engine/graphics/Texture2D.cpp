/*
 * Keeps a decoded picture in memory as ARGB8888 and in step with the copy a renderer makes of it.
 * The create and init functions all lead to initWithSurface, which converts the pixels, drops the
 * old renderer copy, raises the version and works out the opacity. Each texture is in a shared set
 * from construction to destruction, and forgetBackend walks that set when a renderer goes away.
 * Created textures are autoreleased, so a caller that keeps one must retain it.
 */
#include "engine/graphics/Texture2D.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <unordered_set>

#include "engine/core/Director.h"

namespace engine {

namespace {

// Live textures, so that a renderer going away can make them drop their copies (SDL frees its
// textures with the renderer, a lost GL context its names: the handles would dangle). Engine
// thread only.
std::unordered_set<const Texture2D*>& liveTextures() {
    static std::unordered_set<const Texture2D*> set;
    return set;
}

}  // namespace

Texture2D::Texture2D() {
    liveTextures().insert(this);
}

Texture2D::~Texture2D() {
    liveTextures().erase(this);
    // Comes before the surface is freed, because the owner is handed this texture and may still
    // flush work that uses it.
    releaseBackendSlot();
    if (surface_ != nullptr)
        SDL_FreeSurface(surface_);
}

Texture2D* Texture2D::createWithData(const std::string& bytes) {
    auto* texture = new Texture2D();
    if (!texture->initWithData(bytes)) {
        // A plain delete is right only because autorelease has not run yet; the pool would
        // otherwise keep a dangling pointer.
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithSurface(SDL_Surface* surface) {
    auto* texture = new Texture2D();
    if (!texture->initWithSurface(surface)) {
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

bool Texture2D::initWithPixels(int width, int height, const uint32_t* argb, int pitch) {
    // The pitch is in pixels, not bytes, and a row cannot be shorter than the width copied from
    // it.
    if (width <= 0 || height <= 0 || argb == nullptr || pitch < width)
        return false;
    SDL_Surface* copy =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (copy == nullptr)
        return false;
    // Copied row by row because the strides differ: the source steps in pixels, the SDL surface in
    // bytes with possible padding.
    for (int y = 0; y < height; ++y)
        std::copy_n(
            argb + static_cast<size_t>(y) * static_cast<size_t>(pitch), width,
            reinterpret_cast<uint32_t*>(static_cast<Uint8*>(copy->pixels) + y * copy->pitch));
    return initWithSurface(copy);
}

bool Texture2D::initWithData(const std::string& bytes) {
    if (bytes.empty())
        return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr)
        return false;
    // The 1 makes SDL_image close the stream, also on failure. The stream reads the bytes in
    // place, so they must live until decoding ends. A null result is turned down by
    // initWithSurface.
    SDL_Surface* decoded = IMG_Load_RW(rw, 1);
    return initWithSurface(decoded);
}

// Takes over the surface on every path, failures included, so the caller must not free it
// afterwards. A failed call leaves the present pixels, version and renderer copy as they were;
// reloading in the cache depends on this.
bool Texture2D::initWithSurface(SDL_Surface* surface) {
    if (surface == nullptr)
        return false;
    SDL_Surface* converted = surface;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        if (converted == nullptr)
            return false;
    }
    if (converted->w <= 0 || converted->h <= 0) {
        SDL_FreeSurface(converted);
        return false;
    }
    releaseBackendSlot();
    if (surface_ != nullptr)
        SDL_FreeSurface(surface_);
    surface_ = converted;
    ++version_;
    width_ = converted->w;
    height_ = converted->h;

    // Remembered answers describe the old pixels. They must go before the call below, which would
    // otherwise find a stale entry, and the new sizes must be set by then because it clips to
    // them.
    regionOpaque_.clear();
    opaque_ = isRegionOpaque(0, 0, width_, height_);
    return true;
}

bool Texture2D::isRegionOpaque(int x0, int y0, int w, int h) const {
    if (surface_ == nullptr)
        return false;
    // The key is the region as asked, taken before clipping changes x0 and y0, so the same
    // question finds its answer again.
    std::array<int, 4> key{x0, y0, w, h};
    auto found = regionOpaque_.find(key);
    if (found != regionOpaque_.end())
        return found->second;
    int x1 = std::min(width_, x0 + w);
    int y1 = std::min(height_, y0 + h);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    // A region with no pixel inside the picture is not opaque. In a picture 10 wide, x0 = 8 and w
    // = 4 check columns 8 and 9.
    bool opaque = x0 < x1 && y0 < y1;
    for (int y = y0; y < y1 && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch);
        for (int x = x0; x < x1; ++x) {
            if ((row[x] >> 24) != 0xff) {
                opaque = false;
                break;
            }
        }
    }
    // Bounds the memory used when regions keep changing; dropped answers are simply worked out
    // again.
    if (regionOpaque_.size() > 4096)
        regionOpaque_.clear();
    regionOpaque_[key] = opaque;
    return opaque;
}

float Texture2D::contentScaleFactor() {
    float k = Director::getInstance()->getContentScaleFactor();
    // Keeps getContentSize from dividing by zero. At a factor of 2, 200 pixels are 100 points.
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
    antiAlias_ = false;
}

void Texture2D::setAntiAliasTexParameters() {
    antiAlias_ = true;
}

Color4B Texture2D::getPixel(int x, int y) const {
    if (surface_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_)
        return Color4B{0, 0, 0, 0};
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) +
                                                      y * surface_->pitch);
    Uint32 p = row[x];
    // The casts keep the low byte of each shift: 0x80ff0000 gives red 255, green 0, blue 0, alpha
    // 128.
    return Color4B{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                   static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)};
}

const uint32_t* Texture2D::getPixels() const {
    return surface_ == nullptr ? nullptr : static_cast<const uint32_t*>(surface_->pixels);
}

int Texture2D::getPixelPitch() const {
    return surface_ == nullptr ? 0 : surface_->pitch / 4;
}

void Texture2D::releaseBackendSlot() const {
    // The slot is emptied before the owner is called, so a nested call finds nothing to free a
    // second time. The owner works from the copy.
    TextureSlot slot = slot_;
    slot_ = TextureSlot{};
    if (slot.owner != nullptr)
        slot.owner->releaseTexture(*this, slot);
}

void Texture2D::forgetBackend(const TextureBackend* backend) {
    for (const Texture2D* texture : liveTextures()) {
        // An emptied slot has no owner, so the texture's destructor later makes no call into the
        // backend that is gone.
        if (texture->slot_.owner == backend)
            texture->slot_ = TextureSlot{};
    }
}

}  // namespace engine
