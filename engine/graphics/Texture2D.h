#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

namespace engine {

class Texture2D;

class TextureBackend;

// The one renderer-side copy a texture has. Only the renderer that owns it reads or writes it:
// `generation` is the owner's context generation the handle belongs to, `version` the texture's
// version that was uploaded, `filter` the sampling last set on it.
struct TextureSlot {
    TextureBackend* owner = nullptr;
    uint64_t generation = 0;
    uint64_t version = 0;
    uintptr_t handle = 0;
    int filter = -1;
};

// A renderer that keeps its own copy of textures (an SDL texture, a GL name) implements this, as
// SDL keeps driver data per texture: the texture tells it when the copy must go.
class TextureBackend {
public:
    // The texture is going away or its pixels changed: free the copy the slot names (if it belongs
    // to the backend's live context). Called on the engine thread; may flush work that uses it.
    virtual void releaseTexture(const Texture2D& texture, const TextureSlot& slot) = 0;

protected:
    ~TextureBackend() = default;
};

// A decoded picture. The pixels stay in memory (ARGB8888, straight alpha) so that the GPU copy can
// be made for whichever renderer draws it and made again after a renderer is lost; sizes and pixels
// are real also when nothing is ever drawn (headless tests).
class Texture2D : public Ref {
public:
    // Decodes a PNG file's bytes; null when they are not a whole, valid PNG picture.
    static Texture2D* createWithData(const std::string& bytes);
    // Copies `width` x `height` ARGB8888 pixels (straight alpha, rows top down, `pitch` pixels
    // apart). Null for an empty size.
    static Texture2D* createWithPixels(int width, int height, const uint32_t* argb, int pitch);
    // Takes width * height ARGB8888 pixels (rows top down, no gap between rows).
    static Texture2D* createWithPixels(int width, int height, std::vector<uint32_t> argb);

    ~Texture2D() override;

    bool initWithData(const std::string& bytes);
    bool initWithPixels(int width, int height, const uint32_t* argb, int pitch);
    bool initWithPixels(int width, int height, std::vector<uint32_t> argb);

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
    // The decoded pixels (ARGB8888, straight alpha, rows top down, getPixelPitch() pixels apart),
    // kept for uploads; null before a successful init.
    const uint32_t* getPixels() const;
    int getPixelPitch() const;

    // Bumped by every successful init: a renderer whose copy has an older version uploads again.
    uint64_t getVersion() const { return version_; }

    // The renderer-side copy. A texture keeps one: drawing through another renderer replaces it.
    TextureSlot& backendSlot() const { return slot_; }
    // Asks the owner to free the copy, then empties the slot (made again on the next draw).
    void releaseBackendSlot() const;
    // Every texture forgets its copy for a backend that goes away, without asking it to free
    // anything (its context may be gone already).
    static void forgetBackend(const TextureBackend* backend);

protected:
    Texture2D();

private:
    std::vector<uint32_t> pixels_;  // ARGB8888, width_ per row
    int width_ = 0;
    int height_ = 0;
    bool opaque_ = false;
    bool antiAlias_ = true;
    std::string path_;
    uint64_t version_ = 0;
    mutable TextureSlot slot_;
    mutable std::map<std::array<int, 4>, bool> regionOpaque_;
};

}  // namespace engine
