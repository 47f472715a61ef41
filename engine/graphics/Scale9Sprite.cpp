/*
 * Draws a picture stretched to the node's content size while its corners keep their size, as long
 * as the target has room for them. The cap insets mark the stretchable centre and cut the picture
 * into three columns and three rows. draw works out the cuts anew on every call, so setters only
 * store values.
 */
#include "engine/graphics/Scale9Sprite.h"

#include <algorithm>

#include "engine/core/Renderer.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"

namespace engine {

// A null texture from the cache passes through and comes back as a null sprite.
Scale9Sprite* Scale9Sprite::create(const std::string& filename, const Rect& capInsets) {
    return createWithTexture(TextureCache::getInstance()->addImage(filename), capInsets);
}

Scale9Sprite* Scale9Sprite::createWithTexture(Texture2D* texture, const Rect& capInsets) {
    if (texture == nullptr) {
        return nullptr;
    }
    auto* sprite = new Scale9Sprite();
    return autoreleased(sprite, sprite->initWithTexture(texture, capInsets));
}

bool Scale9Sprite::initWithTexture(Texture2D* texture, const Rect& capInsets) {
    if (texture == nullptr || !Node::init()) {
        return false;
    }
    texture_ = texture;
    capInsets_ = capInsets;
    // Starts at the picture's own size; a later change of content size is what stretches it.
    setContentSize(texture->getContentSize());
    return true;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    capInsets_ = capInsets;
}

Rect Scale9Sprite::getEffectiveCapInsets() const {
    if (!texture_) {
        return Rect();
    }
    Size size = texture_->getContentSize();
    if (capInsets_.size.width > 0 && capInsets_.size.height > 0) {
        // Clipped to the picture.
        float x0 = std::clamp(capInsets_.getMinX(), 0.0f, size.width);
        float y0 = std::clamp(capInsets_.getMinY(), 0.0f, size.height);
        // The lower bound is x0, so the width cannot turn negative. An inset from 20 to 70 on a
        // picture 40 wide becomes 20 to 40.
        float x1 = std::clamp(capInsets_.getMaxX(), x0, size.width);
        float y1 = std::clamp(capInsets_.getMaxY(), y0, size.height);
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // Without a usable inset the middle third is the centre: a 30x60 picture gives a 10x20 centre
    // at (10, 20).
    return Rect(size.width / 3, size.height / 3, size.width / 3, size.height / 3);
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!texture_) {
        return;
    }
    const float k = Texture2D::contentScaleFactor();
    const Size picture = texture_->getContentSize();
    const Rect centre = getEffectiveCapInsets();
    const Size target = getContentSize();
    if (target.width <= 0 || target.height <= 0) {
        return;
    }

    // Source columns and rows (points, from the top left of the picture).
    const float sx[4] = {0, centre.getMinX(), centre.getMaxX(), picture.width};
    const float sy[4] = {0, centre.getMinY(), centre.getMaxY(), picture.height};
    float left = sx[1];
    float right = picture.width - sx[2];
    float top = sy[1];
    float bottom = picture.height - sy[2];
    // Borders wider than the target shrink in proportion: 20 and 20 in a width of 30 become 15
    // each, which leaves no middle column.
    if (left + right > target.width) {
        float f = target.width / (left + right);
        left *= f;
        right *= f;
    }
    if (top + bottom > target.height) {
        float f = target.height / (top + bottom);
        top *= f;
        bottom *= f;
    }
    // Destination columns (x from the left) and rows (y from the top, converted below).
    const float dx[4] = {0, left, target.width - right, target.width};
    const float dyTop[4] = {0, top, target.height - bottom, target.height};

    TexturedQuad quad;
    quad.texture = texture_.get();
    quad.color = Color4B(getColor(), getOpacity());
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            float w = dx[col + 1] - dx[col];
            float h = dyTop[row + 1] - dyTop[row];
            float sw = sx[col + 1] - sx[col];
            float sh = sy[row + 1] - sy[row];
            // Skips cells that have no area in the picture or on the target, such as that middle
            // column.
            if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) {
                continue;
            }
            quad.source = Rect(sx[col] * k, sy[row] * k, sw * k, sh * k);
            // Rows are counted from the top but destinations from the bottom, so the cell's lower
            // edge, dyTop[row + 1], gives its y.
            quad.destination = Rect(dx[col], target.height - dyTop[row + 1], w, h);
            renderer.drawQuad(nodeToWorld, quad);
        }
    }
}

}  // namespace engine
