/*
 * Creates sprites and turns their state into one textured quad per draw. The factories allocate,
 * run an init method and pass its result to autoreleased; file variants first get the texture from
 * the cache, and every init path ends in initWithTexture, which stores the texture and rectangle.
 * Drawing reads that state afresh each time, so later changes need no further step.
 */
#include "engine/graphics/Sprite.h"

#include "engine/core/Renderer.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"

namespace engine {

// Defined here, where Texture2D.h is included, because the header only forward-declares the type
// that texture_ refers to.
Sprite::Sprite() = default;
Sprite::~Sprite() = default;

Sprite* Sprite::create(const std::string& filename) {
    auto* sprite = new Sprite();
    return autoreleased(sprite, sprite->initWithFile(filename));
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    auto* sprite = new Sprite();
    return autoreleased(sprite, sprite->initWithFile(filename, rect));
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (texture == nullptr) {
        return nullptr;
    }
    Size size = texture->getContentSize();
    return createWithTexture(texture, Rect(0, 0, size.width, size.height));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    if (texture == nullptr) {
        return nullptr;
    }
    auto* sprite = new Sprite();
    return autoreleased(sprite, sprite->initWithTexture(texture, rect));
}

Sprite* Sprite::createWithBatchNode(SpriteBatchNode* batch, const Rect& rect) {
    return batch == nullptr ? nullptr : createWithTexture(batch->getTexture(), rect);
}

bool Sprite::init() {
    // An empty rectangle goes with the null texture, so draw returns at its first check until both
    // have been set.
    return initWithTexture(nullptr, Rect());
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (texture == nullptr) {
        return false;
    }
    Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (texture == nullptr) {
        return false;
    }
    // This call is virtual, so a subclass that overrides initWithTexture also receives rectangles
    // given with a file name.
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    if (!Node::init()) {
        return false;
    }
    texture_ = texture;
    // Not the virtual setTextureRect: a subclass that converts rectangles in both would convert
    // this one twice.
    applyTextureRect(rect);
    return true;
}

void Sprite::setTextureRect(const Rect& rect) {
    applyTextureRect(rect);
}

void Sprite::applyTextureRect(const Rect& rect) {
    textureRect_ = rect;
    setContentSize(rect.size);
}

void Sprite::setTexture(Texture2D* texture) {
    texture_ = texture;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!texture_ || textureRect_.size.width <= 0 || textureRect_.size.height <= 0) {
        return;
    }
    // Only the source rectangle is converted from points to texture pixels: with k = 2, (10, 5,
    // 20, 20) reads (20, 10, 40, 40), while the destination stays 20 by 20.
    const float k = Texture2D::contentScaleFactor();
    TexturedQuad quad;
    quad.texture = texture_.get();
    quad.source = Rect(textureRect_.origin.x * k, textureRect_.origin.y * k,
                       textureRect_.size.width * k, textureRect_.size.height * k);
    // Uses the content size, not the texture rectangle, so setting a different content size
    // afterwards stretches the picture.
    quad.destination = Rect(Vec2(0, 0), getContentSize());
    quad.color = Color4B(getColor(), getOpacity());
    quad.blend = blend_;
    quad.flipX = flipX_;
    quad.flipY = flipY_;
    renderer.drawQuad(nodeToWorld, quad);
}

}  // namespace engine
