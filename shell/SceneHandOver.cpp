// The shell's hand-overs to the title scene, in one place.

#include "shell/SceneHandOver.h"

#include "engine/core/Scene.h"
#include "title/TitleLayer.h"

engine::Scene* CreateTitleScene() {
    return TitleLayer::scene();
}

void CancelTitleTouches(engine::Node* child) {
    if (auto* title = dynamic_cast<TitleLayer*>(child)) {
        title->TouchCancel();
    }
}
