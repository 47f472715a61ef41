#include "shell/GameApp.h"

#include <cstdlib>
#include <ctime>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/services/AudioEngine.h"
#include "net/SocketManager.h"
#include "promo/PromoInstall.h"
#include "shell/AppLog.h"
#include "shell/FormatText.h"
#include "shell/LaunchLayer.h"
#include "shell/Native.h"
#include "shell/QuitQuestion.h"
#include "shell/SceneHandOver.h"
#include "shell/TextureUpdateManager.h"

using engine::Director;

GameApp::GameApp() = default;

GameApp::~GameApp() {
    if (socketManager_ != nullptr) {
        socketManager_->release();
        socketManager_ = nullptr;
    }
}

GameApp* GameApp::GetInstance() {
    return dynamic_cast<GameApp*>(engine::Application::getInstance());
}

bool GameApp::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    // The drawing surface is the platform's: the run loop or the renderer entry gave it to the
    // director already. The whole design screen stays visible (show-all).
    director->setDesignResolutionSize(320, 480);
    director->setAnimationInterval(1.0 / 60);

    srand48(randomSeed_ ? *randomSeed_ : static_cast<long>(std::time(nullptr)));
    initRandom_ = static_cast<int>(lrand48() % 256);
    AppLog(FormatText("Init Random = %d", {initRandom_}));

    CreateSetting();
    CreateTextureUpdateManager();
    InitAppInfoDownloadManager();
    InitAdMediationManager();
    // The title's banner strip, recommendation and apps page.
    InstallPromoHooks();
    if (socketManager_ == nullptr) {
        socketManager_ = SocketManager::create(settings_);
    }

    if (engine::Scene* scene = LaunchLayer::scene()) {
        director->runWithScene(scene);
    }
    return true;
}

void GameApp::applicationDidEnterBackground() {
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    audio->stopAllEffects();
    Director::getInstance()->stopAnimation();
    musicWasPlaying_ = audio->isBackgroundMusicPlaying();
    if (musicWasPlaying_) {
        audio->pauseBackgroundMusic();
    }
}

void GameApp::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
    if (musicWasPlaying_) {
        // The engine call alone: the music setting was checked when the track started.
        engine::AudioEngine::getInstance()->resumeBackgroundMusic();
    }
    if (textureUpdateManager_ != nullptr) {
        textureUpdateManager_->Update();
    }
    ResetRollover();
}

void GameApp::SendScore(int score) {
    if (score > kMaxSentScore || socketManager_ == nullptr) {
        return;
    }
    socketManager_->SendScore(score);
    NativeReportScore(score);
}

void GameApp::SendAppIconClick(int screenType, int appNo) {
    if (socketManager_ != nullptr) {
        socketManager_->SendAppIconClick(screenType, appNo);
    }
}

bool GameApp::applicationShouldClose() {
    if (!IsRoundInProgress() || QuitQuestion::IsOpen()) {
        return true;
    }
    return !QuitQuestion::Open([] { Director::getInstance()->end(); }, true);
}

void GameApp::TouchCancel() {
    engine::Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return;
    }
    if (engine::Node* child = scene->getChildByTag(kTitleLayerTag)) {
        CancelTitleTouches(child);
    }
}
