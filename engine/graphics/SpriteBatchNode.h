#pragma once

#include <string>

#include "engine/core/Node.h"

namespace engine {

class Texture2D;

// A parent for sprites that share one texture. It draws nothing itself; its children draw in
// their z order (ties in order of insertion). The capacity is a hint for the child list.
class SpriteBatchNode : public Node {
public:
    // Null when the file is missing or not a picture.
    static SpriteBatchNode* create(const std::string& filename, size_t capacity = 29);
    static SpriteBatchNode* createWithTexture(Texture2D* texture, size_t capacity = 29);

    bool initWithTexture(Texture2D* texture, size_t capacity);
    Texture2D* getTexture() const { return texture_.get(); }
    size_t getCapacity() const { return capacity_; }

protected:
    SpriteBatchNode() = default;

private:
    RefPtr<Texture2D> texture_;
    size_t capacity_ = 0;
};

}  // namespace engine
