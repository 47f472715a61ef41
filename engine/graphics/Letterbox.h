#pragma once

#include "engine/core/Types.h"

namespace engine {

// The show-all fit of the design screen into a window: uniform scale, centred, bars on the sides
// that are left over. All window values are in the window's own units (points for input, pixels
// for drawing: build one of each when they differ).
struct Letterbox {
    Letterbox() = default;
    Letterbox(Size design, float windowWidth, float windowHeight);

    // Window position (origin top left) to a design screen point (origin top left). Points on the
    // bars map outside 0..width / 0..height; clamp with clampToDesign when needed.
    Vec2 windowToDesign(float x, float y) const;
    // Design screen point (origin top left) to the window.
    Vec2 designToWindow(float x, float y) const;
    bool isInsideDesign(Vec2 designPoint) const;
    Vec2 clampToDesign(Vec2 designPoint) const;

    Size design{320, 480};
    float scale = 1;
    float offsetX = 0;  // width of the left bar
    float offsetY = 0;  // height of the top bar
};

}  // namespace engine
