#pragma once

#include <functional>
#include <string>

#include "engine/core/Types.h"

namespace engine {

class Texture2D;

// One textured rectangle in a node's local space (points, origin bottom left).
struct TexturedQuad {
    const Texture2D* texture = nullptr;
    Rect source;                        // in texture pixels, origin top left of the picture
    Rect destination;                   // in the node's local points
    Color4B color{255, 255, 255, 255};  // multiplies the texture; a is the opacity
    BlendFunc blend = BlendFunc::Normal;
    bool flipX = false;
    bool flipY = false;
};

// What the scene graph draws through. Nodes call it from draw(); the Director calls
// beginFrame/endFrame around each visit. Every transform maps node-local points to the
// design screen (320 x 480 points, origin bottom left); the backend maps that to pixels.
// A null renderer on the Director means headless: nothing is drawn.
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;

    // A filled rectangle from the local origin to `size` (colour layers, transition overlays).
    virtual void drawSolidRect(const AffineTransform& nodeToWorld, Size size, Color4B color,
                               BlendFunc blend) = 0;

    // A part of a texture (sprites, nine-slice pieces, label text).
    virtual void drawQuad(const AffineTransform& nodeToWorld, const TexturedQuad& quad) = 0;

    // Output pixels per design point (the letterbox scale): labels render their text at it so that
    // it stays sharp in a large window.
    virtual float getPixelsPerPoint() const { return 1.0f; }

    // The rest have empty defaults, for renderers that only record calls (tests).

    // Drawn at the end of each frame above the scene (the edit box the keyboard is typing into).
    virtual void setOverlay(std::function<void(Renderer&)> overlay) {}

    // Output size in pixels, current as of the last beginFrame.
    virtual int getOutputWidth() const { return 0; }
    virtual int getOutputHeight() const { return 0; }
    // The pixel at output (x, y) from the top left of the last finished frame (alpha 255);
    // transparent black outside the output or where the backend cannot read back.
    virtual Color4B readPixel(int x, int y) const { return Color4B{0, 0, 0, 0}; }
    // Saves the last finished frame as PNG (a window renderer may save the next one instead).
    virtual bool saveFrame(const std::string& path) { return false; }

    // What the last frame drew. Each backend counts what it has: the SDL one its paths, the GL
    // one its quads and draw calls.
    struct FrameStats {
        int copies = 0;        // SDL: axis-aligned quads through the copy path
        int opaqueCopies = 0;  // SDL: of those, drawn with blending off
        int geometries = 0;    // SDL: rotated or skewed quads, drawn as two triangles
        int directFills = 0;   // SDL: of those, filled into the off-screen target directly
        int directCopies = 0;  // SDL: copies drawn into the off-screen target directly
        int fills = 0;         // solid rectangles
        int quads = 0;         // GL: quads queued (textured and solid)
        int drawCalls = 0;     // GL: glDrawElements issued
        int uploads = 0;       // GL: textures uploaded
    };
    virtual const FrameStats& getFrameStats() const {
        static const FrameStats none;
        return none;
    }
};

}  // namespace engine
