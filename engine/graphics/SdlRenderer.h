#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Renderer.h"
#include "engine/core/WorkerPool.h"
#include "engine/graphics/Letterbox.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TriangleFiller.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Window;

namespace engine {

// The SDL2 backend. Window mode draws into a window's renderer; off-screen mode draws with the
// software renderer into a surface, so any frame can be read back or saved as PNG with no display.
// The design screen is letterboxed (show-all) into the output: black bars, drawing clipped to the
// design area.
//
// Axis-aligned quads go through SDL_RenderCopy (fast; blending off for opaque pixels at full
// opacity); rotated or skewed ones through SDL_RenderGeometry, except off-screen, where the
// renderer fills their two triangles into the target itself (TriangleFiller: the same pixels as
// SDL's software triangles, several times faster). Textures keep straight alpha, so the
// engine's normal blend (src alpha, one minus src alpha) is SDL_BLENDMODE_BLEND and its additive
// blend (one, one over premultiplied colour) is SDL_BLENDMODE_ADD (src alpha, one over straight
// colour): the same result, and supported by every SDL backend including the software one.
class SdlRenderer : public Renderer, private TextureBackend {
public:
    // A renderer for the window (accelerated when possible, else software). Null on failure.
    static std::unique_ptr<SdlRenderer> createForWindow(SDL_Window* window, bool vsync,
                                                        Size design = {320, 480});
    // An off-screen target of the given pixel size. Null on failure.
    static std::unique_ptr<SdlRenderer> createOffscreen(int widthPixels, int heightPixels,
                                                        Size design = {320, 480});
    ~SdlRenderer() override;

    void beginFrame() override;
    void endFrame() override;
    void drawSolidRect(const AffineTransform& nodeToWorld, Size size, Color4B color,
                       BlendFunc blend) override;
    void drawQuad(const AffineTransform& nodeToWorld, const TexturedQuad& quad) override;
    float getPixelsPerPoint() const override { return letterbox_.scale; }

    SDL_Renderer* getSdlRenderer() const { return renderer_; }
    bool isOffscreen() const { return target_ != nullptr; }
    // Output pixel size and the design screen's place in it (current as of the last beginFrame).
    int getOutputWidth() const override { return outputWidth_; }
    int getOutputHeight() const override { return outputHeight_; }
    const Letterbox& getLetterbox() const { return letterbox_; }

    void setClearColor(Color4B color) { clearColor_ = color; }
    // Off-screen, rotated and skewed quads are filled by the renderer itself (the default) or, when
    // off, handed to SDL_RenderGeometry, and unscaled axis-aligned ones copied by the renderer
    // itself (SpanBlitter) or handed to SDL_RenderCopy: the same pixels, slower (tests compare).
    void setDirectFills(bool on) { directFills_ = on; }
    // Off-screen, the quads the renderer fills itself are recorded and filled together when
    // anything else must see the target (endFrame, readPixel, saveFrame, anything SDL or the
    // span blitter draws, a texture in use changing or going), split into bands of rows over
    // `threads` threads (this one included; default: the cores the process may run on, at most
    // 4, so one when pinned to one core). Every band takes the recorded quads in order, so each
    // pixel gets the same pixels as filling each quad at once, which 0 does (no recording).
    // Drawing into getSdlRenderer() directly during a frame must call flushFills() first.
    void setFillThreads(int threads);
    int getFillThreads() const { return fillThreads_; }
    void flushFills() const;

    // Off-screen: the pixel at output (x, y) from the top left, after endFrame.
    Color4B readPixel(int x, int y) const override;
    // Saves the last finished frame as PNG. Off-screen: any time after endFrame. Window mode: the
    // next frame is saved in its endFrame (before it is shown); returns true when requested.
    bool saveFrame(const std::string& path) override;

    void setOverlay(std::function<void(Renderer&)> overlay) override {
        overlay_ = std::move(overlay);
    }

    // By path: copies, opaque copies, geometries, direct fills and copies, fills (tests check
    // that opaque sprites take the copy path).
    const FrameStats& getFrameStats() const override { return stats_; }

    // This renderer's copy of the texture, made on first use and again after its pixels changed.
    // The software renderer's copy has one transparent column and row more (see drawQuad).
    SDL_Texture* textureFor(const Texture2D& texture);

    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

private:
    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, Size design);
    void releaseTexture(const Texture2D& texture, const TextureSlot& slot) override;
    void updateOutputSize();
    // Off-screen: fills the quad's two triangles (0 1 2, 0 2 3) into the target as SDL's software
    // renderer would; false when it cannot (then SDL_RenderGeometry draws it).
    // `copyWide` x `copyHigh`: the size of the renderer's copy of the picture.
    bool fillDirectly(const Texture2D& picture, const SDL_Vertex (&v)[4], int copyWide,
                      int copyHigh, bool additive);
    // Off-screen: an unflipped copy of `src` to the output pixels (x, y, w, h) drawn into the
    // target as SDL's surface blit would (scaled ones only when wholly visible); false when it
    // cannot (then SDL draws it). `blendMode` is an SDL_BlendMode.
    bool copyDirectly(const Texture2D& picture, const SDL_Rect& src, int x, int y, int w, int h,
                      int blendMode, Color4B color);

    // A quad recorded for the filler (triangles 0 1 2 and 0 2 3), its clip cut to its own
    // bounding pixels: the filler draws the same there.
    struct RecordedFill {
        TriangleFiller::Texels texels;
        TriangleFiller::Vertex v[4];
        Color4B color;
        bool additive;
        int clipX0, clipY0, clipX1, clipY1;
    };
    void fillBand(int top, int bottom) const;
    // On a GPU-backed SDL renderer, draws invisible copies, triangles and fills in both blends
    // and both filters once: drivers that compile a shader variant on first use (Mesa's
    // llvmpipe: 25-50 ms) do it before the first frame rather than mid-round.
    void warmUp();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* target_ = nullptr;  // off-screen only
    Size design_;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    Letterbox letterbox_;
    struct {
        int x = 0, y = 0, w = 0, h = 0;
    } clip_;  // the design area in pixels, as last set on the SDL renderer
    Color4B clearColor_{0, 0, 0, 255};
    std::function<void(Renderer&)> overlay_;
    std::string pendingScreenshot_;
    FrameStats stats_;
    bool inOverlay_ = false;
    bool directFills_ = true;
    bool warmedUp_ = false;
    int fillThreads_ = 1;
    mutable std::vector<RecordedFill> recorded_;
    mutable int64_t recordedArea_ = 0;  // the recorded quads' bounding pixels, summed
    mutable int recordedTop_ = 0, recordedBottom_ = 0;
    mutable std::unique_ptr<WorkerPool> pool_;
};

}  // namespace engine
