/*
 * Starts the game and turns platform events into steps of the engine and the managers. The
 * constructor makes the promotion managers and title hooks; the launch then prepares the director,
 * the random generator and the remaining managers before it runs the first scene. Going to the
 * background and coming back are a pair that share musicWasPlaying_. Closing and touch cancelling
 * look at the director's running scene each time, so no pointer to a screen is kept here.
 */
#include "shell/GameApp.h"

#include <cstdlib>
#include <ctime>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/services/AudioEngine.h"
#include "game/GameMainLayer.h"
#include "net/SocketManager.h"
#include "promo/AdMediationManager.h"
#include "promo/CAppInfoDownloadManager.h"
#include "promo/PromoTitleHooks.h"
#include "shell/AppLog.h"
#include "shell/FormatText.h"
#include "shell/LaunchLayer.h"
#include "shell/Native.h"
#include "shell/QuitQuestion.h"
#include "shell/TextureUpdateManager.h"
#include "title/TitleLayer.h"

using engine::Director;

namespace {
// Tag of the title layer in its scene.
constexpr int kTitleLayerTag = 1;
}  // namespace

GameApp::GameApp() : titlePromotion_(std::make_unique<PromoTitleHooks>()) {
    appInfoDownloadManager_ = new CAppInfoDownloadManager;
    adMediationManager_ = new AdMediationManager;
}

GameApp::~GameApp() {
    // The promotion managers go last, after the record and the texture update manager.
    ReleaseOwned();
    appInfoDownloadManager_->release();
    appInfoDownloadManager_ = nullptr;
    adMediationManager_->release();
    adMediationManager_ = nullptr;
}

// The cast gives null both when no application exists and when the running one is of another type.
GameApp* GameApp::GetInstance() {
    return dynamic_cast<GameApp*>(engine::Application::getInstance());
}

void GameApp::InstallTitlePromotion() {
    // The hooks are handed over as a bare pointer; titlePromotion_ keeps the ownership, so they
    // live only as long as this object.
    SetPromoHooks(titlePromotion_.get());
}

bool GameApp::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    // The drawing surface is the platform's: the run loop or the renderer entry gave it to the
    // director already. The whole design screen stays visible (show-all).
    director->setDesignResolutionSize(320, 480);
    director->setAnimationInterval(1.0 / 60);

    srand48(randomSeed_ ? *randomSeed_ : static_cast<long>(std::time(nullptr)));
    // lrand48 is never negative, so the remainder lies in 0 to 255 (a draw of 1000 gives 232) and
    // cannot be mistaken for the -1 that stands before the launch.
    initRandom_ = static_cast<int>(lrand48() % 256);
    AppLog(FormatText("Init Random = %d", {initRandom_}));

    // Must come before the socket manager is made, which is given settings_.
    CreateSetting();
    CreateTextureUpdateManager();
    appInfoDownloadManager_->Init();
    adMediationManager_->Init();
    // The title's banner strip, recommendation and apps page.
    InstallTitlePromotion();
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
    // Read before the pause and set again on every trip to the background, so music that was
    // already silent is not started on return.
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

engine::Scene* GameApp::CreateTitleScene() {
    return TitleLayer::scene();
}

void GameApp::TickAppManagers(float dt) {
    adMediationManager_->tick(dt);
    appInfoDownloadManager_->tick(dt);
}

void GameApp::RotateAdMediation(AdRotation how) {
    switch (how) {
        case AdRotation::Next:
            adMediationManager_->RotateAd();
            break;
        case AdRotation::Popup:
            adMediationManager_->RotateAdPopup();
            break;
        case AdRotation::Random:
            adMediationManager_->RotateAdRandom(true);
            break;
    }
}

bool GameApp::IsRoundInProgress() {
    engine::Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return false;
    }
    for (engine::Node* child : scene->getChildren()) {
        // Only direct children of the scene are searched, and the first GameMainLayer found
        // decides the answer.
        if (auto* play = dynamic_cast<GameMainLayer*>(child)) {
            return play->GetState() != GameMainLayer::StateNone && !play->IsRoundOver();
        }
    }
    return false;
}

bool GameApp::applicationShouldClose() {
    if (!IsRoundInProgress() || QuitQuestion::IsOpen()) {
        return true;
    }
    // The result is turned round: a question that opened returns false here and keeps the game
    // running, while one that could not open lets the close go ahead.
    return !QuitQuestion::Open([] { Director::getInstance()->end(); }, true);
}

void GameApp::TouchCancel() {
    engine::Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return;
    }
    // The cast matters because another scene may use tag 1 for a different node; that gives null
    // and nothing is cancelled.
    if (auto* title = dynamic_cast<TitleLayer*>(scene->getChildByTag(kTitleLayerTag))) {
        title->TouchCancel();
    }
}
