#include "game/GameShared.h"

#include "engine/platform/Application.h"
#include "shell/AppBase.h"
#include "shell/GameApp.h"

namespace game {

AppBase* SharedApp() {
    return dynamic_cast<AppBase*>(engine::Application::getInstance());
}

GameApp* SharedGameApp() {
    return dynamic_cast<GameApp*>(engine::Application::getInstance());
}

}  // namespace game
