#pragma once

#include <array>
#include <map>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

// A decoded picture. The pixels stay in memory (ARGB8888, straight alpha) so that the GPU copy can
// be made for whichever renderer draws it and made again after a renderer is lost; sizes and pixels
// are real also when nothing is ever drawn (headless tests).
class Texture2D : public Ref {
public:
    // Decodes PNG (or any format SDL_image reads) from bytes; null when the bytes are not a
    // picture.
    static Texture2D* createWithData(const std::string& bytes);
    // Takes ownership of the surface (any format; converted). Null for a null surface.
    static Texture2D* createWithSurface(SDL_Surface* surface);

    ~Texture2D() override;

    bool initWithData(const std::string& bytes);
    bool initWithSurface(SDL_Surface* surface);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // The director's content scale factor (points to texture pixels), 1 when unset.
    static float contentScaleFactor();
    // Size in points: pixels divided by the director's content scale factor.
    Size getContentSize() const;
    Size getContentSizeInPixels() const;

    // Nearest-neighbour (alias) or linear (antialias) sampling when scaled.
    void setAliasTexParameters();
    void setAntiAliasTexParameters();
    bool isAntiAlias() const { return antiAlias_; }

    // True when every pixel has alpha 255: such pictures draw with blending off.
    bool isOpaque() const { return opaque_; }
    // True when every pixel of the region (pixels, origin top left; clipped to the picture) has
    // alpha 255. Remembered per region: sprites ask every frame.
    bool isRegionOpaque(int x, int y, int w, int h) const;

    // The file it was read from ("" for generated pictures); reload() reads it again.
    const std::string& getPath() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }

    // Pixel (x, y) from the top left, for tests and hit checks; transparent black outside.
    Color4B getPixel(int x, int y) const;
    SDL_Surface* getSurface() const { return surface_; }

    // The renderer-side copy for `renderer`, made on first use. A texture keeps one copy: drawing
    // through another renderer replaces it.
    SDL_Texture* textureFor(SDL_Renderer* renderer) const;
    // Drops the renderer-side copy (made again on the next draw).
    void releaseRendererTexture() const;
    // Every texture forgets its copies for a renderer that is about to be destroyed.
    static void forgetRenderer(SDL_Renderer* renderer);

protected:
    Texture2D();

private:
    void applyScaleMode() const;

    SDL_Surface* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool opaque_ = false;
    bool antiAlias_ = true;
    std::string path_;
    mutable SDL_Renderer* gpuOwner_ = nullptr;
    mutable SDL_Texture* gpu_ = nullptr;
    mutable std::map<std::array<int, 4>, bool> regionOpaque_;
};

}  // namespace engine
