#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Renderer.h"
#include "engine/graphics/Letterbox.h"
#include "engine/graphics/Texture2D.h"

namespace engine {

// The OpenGL ES 2.0 backend. It draws into whatever context is current when its calls run: the
// Android host's, the desktop window's or a headless EGL one; showing the frame (a buffer swap)
// is the caller's. The design screen is letterboxed (show-all) with the viewport and scissor.
//
// Quads are queued into one vertex buffer and drawn with one glDrawElements per run of quads that
// share a texture and blend: it is flushed when either changes, when the buffer is full, at
// endFrame and flush(), and before a queued texture's pixels or sampling change. Textures keep
// straight alpha: normal is glBlendFuncSeparate(SRC_ALPHA, ONE_MINUS_SRC_ALPHA, ONE,
// ONE_MINUS_SRC_ALPHA), additive (SRC_ALPHA, ONE, ZERO, ONE), the sums of the SDL backend.
// Axis-aligned quads are snapped to whole pixels and rotated ones have their corners truncated to
// whole pixels, as the SDL backend does, so both draw the same pixels within a small tolerance.
//
// A lost context: contextLost() forgets every name (never a glDelete on a dead context);
// contextRestored() on the new current context rebuilds programs and buffers and bumps the
// generation, so each texture is uploaded again from its kept pixels when next drawn.
class GlRenderer : public Renderer, private TextureBackend {
public:
    // On the current context; null when none is current or the programs do not build.
    static std::unique_ptr<GlRenderer> create(int widthPixels, int heightPixels,
                                              Size design = {320, 480});
    // Frees its names when the context it made them on is alive and current; otherwise forgets
    // them (the same numbers on another context are that context's objects).
    ~GlRenderer() override;

    // The drawing surface's size in pixels (a resized window or surface).
    void setOutputSize(int widthPixels, int heightPixels);
    void contextLost();
    // On the new current context; false when the programs do not build (nothing is drawn then).
    bool contextRestored();
    // Bumped by every contextRestored.
    uint64_t getGeneration() const { return generation_; }
    bool isContextAlive() const { return alive_; }

    void beginFrame() override;
    void endFrame() override;
    void drawSolidRect(const AffineTransform& nodeToWorld, Size size, Color4B color,
                       BlendFunc blend) override;
    void drawQuad(const AffineTransform& nodeToWorld, const TexturedQuad& quad) override;
    float getPixelsPerPoint() const override { return letterbox_.scale; }
    void setOverlay(std::function<void(Renderer&)> overlay) override {
        overlay_ = std::move(overlay);
    }
    int getOutputWidth() const override { return outputWidth_; }
    int getOutputHeight() const override { return outputHeight_; }
    // From the framebuffer of the current context, read once per frame on first use: call before
    // the caller swaps buffers (off-screen contexts keep it).
    Color4B readPixel(int x, int y) const override;
    bool saveFrame(const std::string& path) override;
    // Quads, fills, draw calls and uploads of the last frame.
    const FrameStats& getFrameStats() const override { return stats_; }

    // Draws what is queued now.
    void flush();
    // Hands the frame to the driver and waits until it is drawn. An off-screen context has no
    // buffer swap to pace it: without this a software rasteriser queues every frame (memory
    // grows with the frames run).
    void finishFrame();

    // GL_RENDERER of the current context ("" without one).
    static std::string currentRendererString();
    // Whether a GL_RENDERER string names a software rasteriser (llvmpipe, softpipe, swrast,
    // SwiftShader, ...): our own software renderer beats those by far on the CPU.
    static bool isSoftwareRasterizer(const std::string& rendererString);
    void setClearColor(Color4B color) { clearColor_ = color; }
    const Letterbox& getLetterbox() const { return letterbox_; }

    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

private:
    struct Vertex {
        float x, y;  // clip space
        float u, v;
        uint8_t r, g, b, a;
    };
    enum class Kind { Textured, Solid };

    GlRenderer(int widthPixels, int heightPixels, Size design);
    void releaseTexture(const Texture2D& texture, const TextureSlot& slot) override;
    // The context its names belong to is the current one.
    bool onOwnContext() const;
    bool buildObjects();
    // Draws invisible quads in every program, blend and filter the game uses, once per context:
    // drivers that compile a shader variant on first use (Mesa's llvmpipe: 25-50 ms) then do it
    // before the first frame rather than at a round's first explosion.
    void warmUp();
    // The texture's name on this context, uploaded when missing or stale; 0 on failure.
    unsigned textureName(const Texture2D& texture);
    void queue(Kind kind, unsigned texture, BlendFunc blend, const Vertex (&quad)[4]);
    // The design point local under t as a clip-space vertex, on the SDL backend's pixels: copies
    // (axis-aligned) have their edges rounded, triangles their corners truncated.
    Vertex vertexAt(const AffineTransform& t, bool axisAligned, Vec2 local, float u, float v,
                    Color4B c) const;
    const std::vector<uint32_t>& frame() const;

    Size design_;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    Letterbox letterbox_;
    Color4B clearColor_{0, 0, 0, 255};
    std::function<void(Renderer&)> overlay_;
    FrameStats stats_;
    bool inOverlay_ = false;

    bool alive_ = false;
    void* context_ = nullptr;  // the EGLContext its names were made on
    bool warmedUp_ = false;
    uint64_t generation_ = 1;
    unsigned programs_[2] = {0, 0};  // by Kind
    int samplerLocation_ = -1;
    unsigned vertexBuffer_ = 0;
    unsigned indexBuffer_ = 0;
    std::unordered_set<unsigned> names_;  // textures made on the live context

    // The batch being built: one kind, texture and blend.
    std::vector<Vertex> vertices_;
    Kind batchKind_ = Kind::Solid;
    unsigned batchTexture_ = 0;
    BlendFunc batchBlend_ = BlendFunc::Normal;
    // GL state as last set, so that a run of batches sets only what changes.
    int boundProgram_ = -1;
    int boundTexture_ = -1;
    int boundBlend_ = -1;

    mutable std::vector<uint32_t> frame_;  // ARGB rows top down; empty until read
    mutable bool frameRead_ = false;
};

}  // namespace engine
