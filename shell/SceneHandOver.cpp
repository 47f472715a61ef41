// The shell's hand-overs to the title scene, in one place.

#include "shell/SceneHandOver.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/GameMainLayer.h"
#include "title/TitleLayer.h"

engine::Scene* CreateTitleScene() {
    return TitleLayer::scene();
}

// dynamic_cast gives null for a null child or another node type, so both are ignored.
void CancelTitleTouches(engine::Node* child) {
    if (auto* title = dynamic_cast<TitleLayer*>(child)) {
        title->TouchCancel();
    }
}

bool IsRoundInProgress() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return false;
    }
    // The first GameMainLayer among the children decides, and later ones are not looked at. A
    // scene without one falls through to false.
    for (engine::Node* child : scene->getChildren()) {
        if (auto* play = dynamic_cast<GameMainLayer*>(child)) {
            return play->GetState() != GameMainLayer::StateNone && !play->IsRoundOver();
        }
    }
    return false;
}
