/*
 * Shows one full-screen picture and leaves the scene after a touch that starts in the corner. The
 * init method needs a running application, which supplies the picture's name and later plays the
 * click. Touch handling works in two steps that share closeArmed: the press sets it, the lift
 * consumes it.
 */
#include "game/HowtoLayer.h"

#include <string>

#include "engine/core/Director.h"
#include "engine/graphics/Sprite.h"
#include "game/GameShared.h"
#include "shell/AppBase.h"

namespace {

// The close area in the top-left corner, in screen points.
const engine::Rect kCloseArea(8, 8, 32, 32);

}  // namespace

engine::Scene* HowtoLayer::scene() {
    return engine::Scene::createWithLayer<HowtoLayer>();
}

HowtoLayer* HowtoLayer::create() {
    auto* layer = new HowtoLayer();
    return engine::autoreleased(layer, layer->init());
}

bool HowtoLayer::init() {
    if (!initWithColor(engine::Color4B(255, 255, 255, 255))) {
        return false;
    }
    setTouchEnabled(true);
    setKeypadEnabled(true);
    app = game::SharedApp();
    if (app == nullptr) {
        return false;
    }
    // The picture is named by the host's text table, so each language has its own.
    std::string file;
    app->GetString("screenHowto", file);
    // A missing name or picture still leaves a working screen, blank but closable, because init
    // goes on to succeed.
    if (engine::Sprite* picture = file.empty() ? nullptr : engine::Sprite::create(file)) {
        picture->setPosition(160, 240);
        addChild(picture);
    }
    return true;
}

void HowtoLayer::onTouchesBegan(const engine::TouchSet& touches) {
    if (touches.empty()) {
        return;
    }
    if (kCloseArea.containsPoint(touches.front()->getLocationInView())) {
        closeArmed = 1;
    }
}

void HowtoLayer::onTouchesEnded(const engine::TouchSet& touches) {
    if (touches.empty() || closeArmed != 1) {
        return;
    }
    // Disarmed before the pop, so a further lift cannot pop a second scene.
    closeArmed = 0;
    app->PlayEffectAsync("se00", false);
    engine::Director::getInstance()->popScene();
}
