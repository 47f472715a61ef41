#include "engine/graphics/Texture2D.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <unordered_set>

#include "engine/core/Director.h"

namespace engine {

namespace {

// Live textures, so that a renderer going away can make them drop their copies (SDL frees the
// SDL_Texture objects with the renderer; our pointers would dangle). Engine thread only.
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
    releaseRendererTexture();
    if (surface_ != nullptr)
        SDL_FreeSurface(surface_);
}

Texture2D* Texture2D::createWithData(const std::string& bytes) {
    auto* texture = new Texture2D();
    if (!texture->initWithData(bytes)) {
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

bool Texture2D::initWithData(const std::string& bytes) {
    if (bytes.empty())
        return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr)
        return false;
    SDL_Surface* decoded = IMG_Load_RW(rw, 1);
    return initWithSurface(decoded);
}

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
    releaseRendererTexture();
    if (surface_ != nullptr)
        SDL_FreeSurface(surface_);
    surface_ = converted;
    width_ = converted->w;
    height_ = converted->h;

    regionOpaque_.clear();
    opaque_ = isRegionOpaque(0, 0, width_, height_);
    return true;
}

bool Texture2D::isRegionOpaque(int x0, int y0, int w, int h) const {
    if (surface_ == nullptr)
        return false;
    std::array<int, 4> key{x0, y0, w, h};
    auto found = regionOpaque_.find(key);
    if (found != regionOpaque_.end())
        return found->second;
    int x1 = std::min(width_, x0 + w);
    int y1 = std::min(height_, y0 + h);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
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
    if (regionOpaque_.size() > 4096)
        regionOpaque_.clear();
    regionOpaque_[key] = opaque;
    return opaque;
}

float Texture2D::contentScaleFactor() {
    float k = Director::getInstance()->getContentScaleFactor();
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
    applyScaleMode();
}

void Texture2D::setAntiAliasTexParameters() {
    antiAlias_ = true;
    applyScaleMode();
}

void Texture2D::applyScaleMode() const {
    if (gpu_ != nullptr)
        SDL_SetTextureScaleMode(gpu_, antiAlias_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

Color4B Texture2D::getPixel(int x, int y) const {
    if (surface_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_)
        return Color4B{0, 0, 0, 0};
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) +
                                                      y * surface_->pitch);
    Uint32 p = row[x];
    return Color4B{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                   static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)};
}

SDL_Texture* Texture2D::textureFor(SDL_Renderer* renderer) const {
    if (surface_ == nullptr || renderer == nullptr)
        return nullptr;
    if (gpu_ != nullptr && gpuOwner_ == renderer)
        return gpu_;
    releaseRendererTexture();
    SDL_RendererInfo info;
    const bool software =
        SDL_GetRendererInfo(renderer, &info) == 0 && SDL_strcmp(info.name, "software") == 0;
    if (software) {
        // SDL's software triangle filler maps texture coordinate 1 to the last texel (u * (w - 1))
        // instead of the far edge (u * w). One transparent column and row more makes u = x / w
        // land on texel x exactly, as on the other renderers; the copy path addresses pixels and
        // never reaches the padding.
        SDL_Surface* padded = SDL_CreateRGBSurfaceWithFormat(0, width_ + 1, height_ + 1, 32,
                                                             SDL_PIXELFORMAT_ARGB8888);
        if (padded == nullptr)
            return nullptr;
        SDL_FillRect(padded, nullptr, 0);
        SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(surface_, nullptr, padded, nullptr);
        gpu_ = SDL_CreateTextureFromSurface(renderer, padded);
        SDL_FreeSurface(padded);
    } else {
        gpu_ = SDL_CreateTextureFromSurface(renderer, surface_);
    }
    if (gpu_ == nullptr)
        return nullptr;
    gpuOwner_ = renderer;
    applyScaleMode();
    return gpu_;
}

void Texture2D::releaseRendererTexture() const {
    if (gpu_ != nullptr)
        SDL_DestroyTexture(gpu_);
    gpu_ = nullptr;
    gpuOwner_ = nullptr;
}

void Texture2D::forgetRenderer(SDL_Renderer* renderer) {
    for (const Texture2D* texture : liveTextures()) {
        if (texture->gpuOwner_ == renderer)
            texture->releaseRendererTexture();
    }
}

}  // namespace engine
