#include "game/GameShared.h"

#include "shell/AppBase.h"
#include "shell/GameApp.h"

namespace game {

AppBase* SharedApp() {
    return AppBase::GetInstance();
}

GameApp* SharedGameApp() {
    return GameApp::GetInstance();
}

}  // namespace game
