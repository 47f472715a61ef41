#include "title/TitleHandOver.h"

// Pieces not in the build yet answer null here; each is the one line to change when it lands.
// The gameplay pieces come with the game library (ST_TITLE_WITH_GAME, set by title/CMakeLists.txt
// when it is in the build).

#if ST_TITLE_WITH_GAME
#include "game/GameMainLayer.h"
#include "game/HowtoLayer.h"
#include "game/OptionLayer.h"
#include "game/StatusWindow.h"
#endif

#include "title/TitleNodeAvatarSetting.h"

namespace title {

engine::Scene* PlayScene() {
#if ST_TITLE_WITH_GAME
    return GameMainLayer::scene();
#else
    return nullptr;
#endif
}

engine::Scene* OptionsScene() {
#if ST_TITLE_WITH_GAME
    return OptionLayer::scene();
#else
    return nullptr;
#endif
}

engine::Scene* HowtoScene() {
#if ST_TITLE_WITH_GAME
    return HowtoLayer::scene();
#else
    return nullptr;
#endif
}

// The promotion subsystem (banner layer, recommendation layer, other-apps page, ad settings).

AdLayer* AddAdLayer(engine::Node*, int) {
    return nullptr;  // hand-over: AdLayer::create(), added to the parent at z
}

void AdLayerSetShowAd(AdLayer*, bool) {}

bool AdLayerIsShowAd(AdLayer*) {
    return false;
}

void AdLayerToucheBegan(AdLayer*, const engine::Vec2&) {}

void AdLayerToucheEnded(AdLayer*, const engine::Vec2&) {}

int TitleAdType() {
    // The ad settings' default: the recommendation layer (absent until it is built).
    return 0;
}

RecommendLayer* AddRecommendLayer(engine::Node*) {
    return nullptr;  // hand-over: RecommendLayer::create(), added to the parent
}

void RecommendLayerTick(RecommendLayer*, float) {}

void RecommendLayerToucheBegan(RecommendLayer*, const engine::Vec2&) {}

void RecommendLayerToucheEnded(RecommendLayer*, const engine::Vec2&) {}

TitleNodeApps* CreateAppsPage(float) {
    return nullptr;  // hand-over: TitleNodeApps::create(listTop)
}

TitleNodeBase* AsPage(TitleNodeApps*) {
    return nullptr;
}

void AppsPageTick(TitleNodeApps*, float) {}

TitleNodeBase* CreateAvatarSettingScreen(TitleNodeAvatarDelegate* delegate) {
    TitleNodeAvatarSetting* screen = TitleNodeAvatarSetting::create(delegate);
    screen->SetSendAvatarInfo();
    return screen;
}

#if ST_TITLE_WITH_GAME

StatusWindow* AddStatusWindow(engine::Node* parent) {
    StatusWindow* window = StatusWindow::create(true);
    if (window != nullptr && parent != nullptr) {
        parent->addChild(window);
    }
    return window;
}

void StatusWindowTick(StatusWindow* window, float dt) {
    if (window != nullptr) {
        window->tick(dt);
    }
}

void StatusWindowUpdateAvatarInfo(StatusWindow* window) {
    if (window != nullptr) {
        window->UpdateAvatarInfo();
    }
}

#else

StatusWindow* AddStatusWindow(engine::Node*) {
    return nullptr;
}

void StatusWindowTick(StatusWindow*, float) {}

void StatusWindowUpdateAvatarInfo(StatusWindow*) {}

#endif

}  // namespace title
