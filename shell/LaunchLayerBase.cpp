/*
 * Runs the launch screen as a small state machine: init starts a delay whose callback only sets
 * the state, and update then does one state's work per frame. Each step stores the next state
 * before it returns, so that state is handled on the following frame. An override of
 * tickStateCacheFile must also move the state on, or the preloading repeats every frame.
 */
#include "shell/LaunchLayerBase.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture2D.h"
#include "shell/AppBase.h"

using engine::Director;
using engine::Vec2;

bool LaunchLayerBase::init() {
    if (!initWithColor(engine::Color4B(255, 255, 255, 255))) {
        return false;
    }
    app_ = AppBase::GetInstance();
    state_ = StateWaitSplash;

    const engine::Size win = Director::getInstance()->getWinSize();
    engine::Sprite* splash = engine::Sprite::create("Default.png");
    // Without the splash picture the delay runs on the layer, so the screen still moves on.
    engine::Node* timer = this;
    if (splash != nullptr) {
        splash->setPosition(Vec2(win.width / 2, win.height / 2));
        addChild(splash);
        timer = splash;
    }
    timer->runAction(
        engine::Sequence::create({engine::DelayTime::create(kSplashDelay),
                                  engine::CallFunc::create([this] { FadeOutEnd(); })}));
    scheduleUpdate();
    return true;
}

void LaunchLayerBase::FadeOutEnd() {
    state_ = StateFadeOutEnd;
}

void LaunchLayerBase::update(float dt) {
    switch (static_cast<State>(state_)) {
        case StateWaitSplash:
            break;
        case StateFadeOutEnd:
            tickStateFadeOutEnd(dt);
            break;
        case StateCacheFile:
            tickStateCacheFile(dt);
            break;
        case StateReplaceScene:
            tickStateReplaceScene(dt);
            break;
    }
}

void LaunchLayerBase::tickStateFadeOutEnd(float) {
    if (engine::Sprite* loading = engine::Sprite::create("loading.png")) {
        loading->getTexture()->setAliasTexParameters();
        loading->setAnchorPoint(Vec2(0.0f, 1.0f));
        loading->setScale(2.0f);
        const engine::Size win = Director::getInstance()->getWinSize();
        // The point is measured from the top left, then its y is flipped: in a 320 x 480 window
        // (238, 460) becomes (238, 20).
        loading->setPosition(
            Director::getInstance()->convertToGL(Vec2(win.width - 82, win.height - 20)));
        addChild(loading);
    }
    // Preloading waits for the next update, so the mark can be drawn before the loading holds up a
    // frame.
    state_ = StateCacheFile;
}

void LaunchLayerBase::tickStateCacheFile(float) {
    state_ = StateReplaceScene;
}

void LaunchLayerBase::tickStateReplaceScene(float) {
    if (engine::Scene* title = app_ != nullptr ? app_->CreateTitleScene() : nullptr) {
        Director::getInstance()->replaceScene(title, kFadeDuration, engine::Color3B::White);
    }
    // Back to waiting, with or without a title scene, so updates during the fade do not create a
    // second one.
    state_ = StateWaitSplash;
}
