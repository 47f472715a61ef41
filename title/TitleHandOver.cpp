#include "title/TitleHandOver.h"

// Pieces not in the build yet answer null here; each is the one line to change when it lands.

namespace title {

engine::Scene* PlayScene() {
    return nullptr;  // hand-over: GameMainLayer::scene()
}

engine::Scene* OptionsScene() {
    return nullptr;  // hand-over: OptionLayer::scene()
}

engine::Scene* HowtoScene() {
    return nullptr;  // hand-over: HowtoLayer::scene()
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

TitleNodeBase* CreateAvatarSettingScreen(TitleNodeAvatarDelegate*) {
    // hand-over: TitleNodeAvatarSetting with the delegate, then its SetSendAvatarInfo()
    return nullptr;
}

StatusWindow* AddStatusWindow(engine::Node*) {
    return nullptr;  // hand-over: StatusWindow::create(true), added to the parent
}

void StatusWindowTick(StatusWindow*, float) {}

void StatusWindowUpdateAvatarInfo(StatusWindow*) {}

}  // namespace title
