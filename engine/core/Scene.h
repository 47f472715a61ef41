#pragma once

#include <cstdint>

#include "engine/core/Node.h"

namespace engine {

// The root of a screen: window-sized, placed by its bottom-left corner. The director runs one
// scene at a time (plus the pushed ones below it).
class Scene : public Node {
public:
    static Scene* create();
    // A new scene holding one new layer made by LayerType::create(); null when either cannot be
    // made.
    template <class LayerType>
    static Scene* createWithLayer() {
        Scene* scene = create();
        LayerType* layer = LayerType::create();
        if (scene == nullptr || layer == nullptr) {
            return nullptr;
        }
        scene->addChild(layer);
        return scene;
    }
    bool init() override;

    // Unique per scene object, so touches can remember which scene they began in.
    uint64_t getSerial() const { return serial_; }

protected:
    Scene();

private:
    uint64_t serial_;
};

}  // namespace engine
