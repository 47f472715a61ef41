/*
 * Builds a node that holds one texture and a capacity value, and refuses a null texture both
 * before allocating and again at init.
 */
#include "engine/graphics/SpriteBatchNode.h"

#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TextureCache.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(const std::string& filename, size_t capacity) {
    // A null from addImage needs no check here, since createWithTexture turns it into a null
    // result.
    return createWithTexture(TextureCache::getInstance()->addImage(filename), capacity);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, size_t capacity) {
    if (texture == nullptr) {
        return nullptr;
    }
    auto* batch = new SpriteBatchNode();
    return autoreleased(batch, batch->initWithTexture(texture, capacity));
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, size_t capacity) {
    if (texture == nullptr || !Node::init()) {
        return false;
    }
    texture_ = texture;
    capacity_ = capacity;
    return true;
}

}  // namespace engine
