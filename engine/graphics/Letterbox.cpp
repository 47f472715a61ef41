/*
 * Fits a design area into a window with one scale and maps points both ways through that scale and
 * the bar offsets.
 */
#include "engine/graphics/Letterbox.h"

#include <algorithm>

namespace engine {

Letterbox::Letterbox(Size designSize, float windowWidth, float windowHeight) : design(designSize) {
    // Leaves scale 1 and offsets 0, so windowToDesign never divides by zero here.
    if (design.width <= 0 || design.height <= 0 || windowWidth <= 0 || windowHeight <= 0) {
        return;
    }
    scale = std::min(windowWidth / design.width, windowHeight / design.height);
    // 320x480 in 640x1136 gives scale 2, offsetX 0 and offsetY 88.
    offsetX = (windowWidth - design.width * scale) / 2;
    offsetY = (windowHeight - design.height * scale) / 2;
}

Vec2 Letterbox::windowToDesign(float x, float y) const {
    return Vec2{(x - offsetX) / scale, (y - offsetY) / scale};
}

Vec2 Letterbox::designToWindow(float x, float y) const {
    return Vec2{offsetX + x * scale, offsetY + y * scale};
}

bool Letterbox::isInsideDesign(Vec2 p) const {
    return p.x >= 0 && p.y >= 0 && p.x <= design.width && p.y <= design.height;
}

Vec2 Letterbox::clampToDesign(Vec2 p) const {
    return Vec2{std::clamp(p.x, 0.0f, design.width), std::clamp(p.y, 0.0f, design.height)};
}

}  // namespace engine
