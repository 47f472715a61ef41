/*
 * Thin lookups of the running application under its two types, plus a point conversion through the
 * director, all holding no state.
 */
#include "game/GameShared.h"

#include "engine/core/Director.h"
#include "shell/AppBase.h"
#include "shell/GameApp.h"

namespace game {

AppBase* SharedApp() {
    return AppBase::GetInstance();
}

GameApp* SharedGameApp() {
    return GameApp::GetInstance();
}

engine::Vec2 ToLayer(const engine::Vec2& screenPoint) {
    return engine::Director::getInstance()->convertToGL(screenPoint);
}

}  // namespace game
