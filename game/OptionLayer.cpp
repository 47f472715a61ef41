/*
 * Lets the player flip two settings and writes them back on leaving. The init method keeps a
 * pointer to the application's settings object and copies both values as they stand at opening. A
 * press stores its target in pressedTarget, and the lift acts on that target. Flips change the
 * shared settings object at once, UpdateState redraws the buttons from it, and saving waits for
 * the close.
 */
#include "game/OptionLayer.h"

#include "engine/core/Director.h"
#include "game/GameShared.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"

namespace {

// Measured from the top left of the screen, covering 8 to 40 on both axes; test it with
// getLocationInView, not with layer points.
const engine::Rect kCloseArea(8, 8, 32, 32);
const engine::Rect kOnFrame(144, 0, 48, 48);
const engine::Rect kOffFrame(200, 0, 48, 48);

}  // namespace

engine::Scene* OptionLayer::scene() {
    return engine::Scene::createWithLayer<OptionLayer>();
}

OptionLayer* OptionLayer::create() {
    auto* layer = new OptionLayer();
    return engine::autoreleased(layer, layer->init());
}

bool OptionLayer::init() {
    if (!initWithColor(engine::Color4B(255, 255, 255, 255))) {
        return false;
    }
    setTouchEnabled(true);
    setKeypadEnabled(true);
    app = game::SharedApp();
    // Both touch handlers use app and settings without a null check, so init has to fail when
    // either is missing.
    settings = app != nullptr ? app->GetSetting() : nullptr;
    if (settings == nullptr) {
        return false;
    }
    initialMusic = settings->settingMusic;
    initialSound = settings->settingSound;

    if (engine::Sprite* picture = engine::Sprite::create("screen_option.png")) {
        picture->setPosition(160, 240);
        addChild(picture);
    }
    buttonBatch = engine::SpriteBatchNode::create("sea_otter.png", 10);
    if (buttonBatch == nullptr) {
        return false;
    }
    addChild(buttonBatch);
    engine::Director* director = engine::Director::getInstance();
    // The frame given here is only a starting value; UpdateState picks the real one once both
    // buttons exist.
    musicButton = engine::Sprite::createWithBatchNode(buttonBatch, kOnFrame);
    soundButton = engine::Sprite::createWithBatchNode(buttonBatch, kOnFrame);
    musicButton->setPosition(director->convertToGL(engine::Vec2(88, 124)));
    soundButton->setPosition(director->convertToGL(engine::Vec2(232, 124)));
    buttonBatch->addChild(musicButton);
    buttonBatch->addChild(soundButton);
    UpdateState();
    return true;
}

void OptionLayer::UpdateState() {
    musicButton->setTextureRect(settings->settingMusic ? kOnFrame : kOffFrame);
    soundButton->setTextureRect(settings->settingSound ? kOnFrame : kOffFrame);
}

void OptionLayer::onTouchesBegan(const engine::TouchSet& touches) {
    if (!touches.empty()) {
        TouchBegan(touches.front());
    }
}

void OptionLayer::onTouchesEnded(const engine::TouchSet& touches) {
    if (!touches.empty()) {
        TouchEnded(touches.front());
    }
}

void OptionLayer::TouchBegan(engine::Touch* touch) {
    if (!enabled) {
        return;
    }
    // The buttons are hit-tested in layer points, while the close area further down uses the
    // touch's view coordinates.
    const engine::Vec2 point = touch->getLocation();
    if (app->IsHit(musicButton, point)) {
        pressedTarget = PressedMusic;
    } else if (app->IsHit(soundButton, point)) {
        pressedTarget = PressedSound;
    } else if (kCloseArea.containsPoint(touch->getLocationInView())) {
        pressedTarget = PressedClose;
    }
    // A touch on nothing keeps the remembered target.
}

void OptionLayer::TouchEnded(engine::Touch* touch) {
    if (!enabled) {
        return;
    }
    const engine::Vec2 point = touch->getLocation();
    switch (pressedTarget) {
        case PressedMusic:
            // The lift must land on the same button too, so sliding off before lifting cancels the
            // flip.
            if (app->IsHit(musicButton, point)) {
                app->PlayEffectAsync("se00", false);
                settings->settingMusic = !settings->settingMusic;
                UpdateState();
            }
            break;
        case PressedSound:
            if (app->IsHit(soundButton, point)) {
                // Flipped first, so the click is heard only when sound has just come on.
                settings->settingSound = !settings->settingSound;
                app->PlayEffectAsync("se00", false);
                UpdateState();
            }
            break;
        // No position test here: once armed, the close happens wherever the finger lifts.
        case PressedClose:
            app->PlayEffectAsync("se00", false);
            // Compares values rather than counting flips, so switching music off and on again
            // causes no save.
            if (settings->settingMusic != initialMusic || settings->settingSound != initialSound) {
                settings->Save();
            }
            engine::Director::getInstance()->popScene();
            // Both touch handlers check this flag, so later touches on this layer can neither flip
            // a setting nor pop another scene.
            enabled = false;
            break;
        case PressedNone:
            break;
    }
}
