/*
 * Detaches an object's sprites from the scene when it dies, and derives a perspective scale from
 * height on the screen.
 */
#include "game/GameObjectBase.h"

#include "engine/core/Director.h"
#include "game/GameShared.h"

GameObjectBase::GameObjectBase() : app(game::SharedApp()) {}

GameObjectBase::~GameObjectBase() {
    if (sprite) {
        sprite->removeFromParentAndCleanup(true);
    }
    for (engine::Node* option : optionSprites) {
        option->removeFromParentAndCleanup(true);
    }
}

float GameObjectBase::GetScale(const engine::Vec2& layerPoint) {
    const engine::Vec2 screen = engine::Director::getInstance()->convertToUI(layerPoint);
    // Screen y 366 gives 1.5 squared, 2.25; y 122 gives 0.25, squared again to 0.0625.
    const float u = screen.y / 244.0f;
    float s = u * u;
    if (s < 1.0f) {
        s = s * s;
    }
    return s;
}
