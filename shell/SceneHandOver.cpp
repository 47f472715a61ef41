// The shell's hand-overs to the title scene, in one place. Until the title screens exist the
// launch screen hands over to a plain scene that says "Title"; the title scene's issue replaces
// these two bodies with TitleLayer::scene() and the title layer's TouchCancel.

#include "shell/SceneHandOver.h"

#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Label.h"

engine::Scene* CreateTitleScene() {
    engine::Scene* scene = engine::Scene::create();
    engine::LayerColor* layer = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255));
    if (scene == nullptr || layer == nullptr) {
        return scene;
    }
    scene->addChild(layer, 0, kTitleLayerTag);
    if (engine::Label* label = engine::Label::create("Title", "Arial", 32)) {
        const engine::Size win = engine::Director::getInstance()->getWinSize();
        label->setColor(engine::Color3B::Black);
        label->setPosition(engine::Vec2(win.width / 2, win.height / 2));
        layer->addChild(label);
    }
    return scene;
}

void CancelTitleTouches(engine::Node*) {
    // The placeholder has no touches to cancel.
}
