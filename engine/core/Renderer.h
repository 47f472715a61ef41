#pragma once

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
};

}  // namespace engine
