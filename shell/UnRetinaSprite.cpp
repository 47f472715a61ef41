/*
 * Converts between image pixels and the engine's points at the sprite's virtual setters and
 * getters. Rectangles are divided by the content scale on the way in and scales are multiplied by
 * it, so the two cancel out in the drawn size; the getters do the reverse. Callers therefore read
 * back the values they set.
 */
#include "shell/UnRetinaSprite.h"

#include "engine/core/Director.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"

using engine::Rect;

namespace {

Rect Scaled(const Rect& r, float factor) {
    return Rect(r.origin.x * factor, r.origin.y * factor, r.size.width * factor,
                r.size.height * factor);
}

}  // namespace

// The factor is read once, so rectangle and scale keep using the same value for the sprite's whole
// life.
UnRetinaSprite::UnRetinaSprite()
    : contentScale_(engine::Director::getInstance()->getContentScaleFactor()) {
    // The factor is a divisor below, so zero or a negative value falls back to 1.
    if (contentScale_ <= 0.0f) {
        contentScale_ = 1.0f;
    }
}

UnRetinaSprite::~UnRetinaSprite() = default;

UnRetinaSprite* UnRetinaSprite::create(const std::string& filename, const Rect& pixelRect) {
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(filename);
    return createWithTexture(texture, pixelRect);
}

UnRetinaSprite* UnRetinaSprite::createWithTexture(engine::Texture2D* texture,
                                                  const Rect& pixelRect) {
    if (texture == nullptr) {
        return nullptr;
    }
    auto* sprite = new UnRetinaSprite;
    return engine::autoreleased(sprite, sprite->initWithTexture(texture, pixelRect));
}

bool UnRetinaSprite::initWithTexture(engine::Texture2D* texture, const Rect& pixelRect) {
    // The engine sprite's init sets the rectangle without the virtual setter, so it is divided
    // once, here.
    if (!engine::Sprite::initWithTexture(texture, Scaled(pixelRect, 1.0f / contentScale_))) {
        return false;
    }
    // Goes through the override: with a factor of 2 the engine scale becomes 2, which makes up for
    // the halved rectangle.
    setScale(1.0f);
    return true;
}

void UnRetinaSprite::setTextureRect(const Rect& pixelRect) {
    engine::Sprite::setTextureRect(Scaled(pixelRect, 1.0f / contentScale_));
}

Rect UnRetinaSprite::getTextureRect() const {
    return Scaled(engine::Sprite::getTextureRect(), contentScale_);
}

void UnRetinaSprite::setScale(float scale) {
    engine::Sprite::setScale(scale * contentScale_);
}

void UnRetinaSprite::setScaleX(float scaleX) {
    engine::Sprite::setScaleX(scaleX * contentScale_);
}

void UnRetinaSprite::setScaleY(float scaleY) {
    engine::Sprite::setScaleY(scaleY * contentScale_);
}

float UnRetinaSprite::getScale() const {
    return engine::Sprite::getScale() / contentScale_;
}

float UnRetinaSprite::getScaleX() const {
    return engine::Sprite::getScaleX() / contentScale_;
}

float UnRetinaSprite::getScaleY() const {
    return engine::Sprite::getScaleY() / contentScale_;
}
