/*
 * Bridges game code to the engine and shell singletons, and keeps no state itself.
 */
#include "game/GameShared.h"

#include "engine/core/Director.h"
#include "shell/AppBase.h"

namespace game {

AppBase* SharedApp() {
    return AppBase::GetInstance();
}

engine::Vec2 ToLayer(const engine::Vec2& screenPoint) {
    return engine::Director::getInstance()->convertToGL(screenPoint);
}

}  // namespace game
