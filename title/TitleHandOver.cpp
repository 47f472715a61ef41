#include "title/TitleHandOver.h"

#include "game/GameMainLayer.h"
#include "game/HowtoLayer.h"
#include "game/OptionLayer.h"
#include "game/StatusWindow.h"
#include "shell/AppBase.h"
#include "title/PromoHooks.h"
#include "title/TitleNodeAvatarSetting.h"
#include "title/TitleShared.h"

namespace title {

engine::Scene* PlayScene() {
    return GameMainLayer::scene();
}

engine::Scene* OptionsScene() {
    return OptionLayer::scene();
}

engine::Scene* HowtoScene() {
    return HowtoLayer::scene();
}

// The promotion subsystem (banner layer, recommendation layer, other-apps page, ad settings):
// through the hooks the application object hands the title; without hooks every piece is absent.

namespace {

PromoHooks* Hooks() {
    AppBase* app = SharedApp();
    return app != nullptr ? app->GetPromoHooks() : nullptr;
}

}  // namespace

AdLayer* AddAdLayer(engine::Node* parent, int z) {
    PromoHooks* hooks = Hooks();
    return hooks != nullptr ? hooks->AddAdLayer(parent, z) : nullptr;
}

void AdLayerSetShowAd(AdLayer* adLayer, bool show) {
    PromoHooks* hooks = Hooks();
    if (adLayer != nullptr && hooks != nullptr) {
        hooks->AdLayerSetShowAd(adLayer, show);
    }
}

bool AdLayerIsShowAd(AdLayer* adLayer) {
    PromoHooks* hooks = Hooks();
    return adLayer != nullptr && hooks != nullptr && hooks->AdLayerIsShowAd(adLayer);
}

void AdLayerToucheBegan(AdLayer* adLayer, const engine::Vec2& screenPoint) {
    PromoHooks* hooks = Hooks();
    if (adLayer != nullptr && hooks != nullptr) {
        hooks->AdLayerToucheBegan(adLayer, screenPoint);
    }
}

void AdLayerToucheEnded(AdLayer* adLayer, const engine::Vec2& screenPoint) {
    PromoHooks* hooks = Hooks();
    if (adLayer != nullptr && hooks != nullptr) {
        hooks->AdLayerToucheEnded(adLayer, screenPoint);
    }
}

int TitleAdType() {
    // Without ad settings, their default: the recommendation layer.
    PromoHooks* hooks = Hooks();
    return hooks != nullptr ? hooks->TitleAdType() : 0;
}

RecommendLayer* AddRecommendLayer(engine::Node* parent) {
    PromoHooks* hooks = Hooks();
    return hooks != nullptr ? hooks->AddRecommendLayer(parent) : nullptr;
}

void RecommendLayerTick(RecommendLayer* layer, float dt) {
    PromoHooks* hooks = Hooks();
    if (layer != nullptr && hooks != nullptr) {
        hooks->RecommendLayerTick(layer, dt);
    }
}

void RecommendLayerToucheBegan(RecommendLayer* layer, const engine::Vec2& screenPoint) {
    PromoHooks* hooks = Hooks();
    if (layer != nullptr && hooks != nullptr) {
        hooks->RecommendLayerToucheBegan(layer, screenPoint);
    }
}

void RecommendLayerToucheEnded(RecommendLayer* layer, const engine::Vec2& screenPoint) {
    PromoHooks* hooks = Hooks();
    if (layer != nullptr && hooks != nullptr) {
        hooks->RecommendLayerToucheEnded(layer, screenPoint);
    }
}

TitleNodeApps* CreateAppsPage(float listTop) {
    PromoHooks* hooks = Hooks();
    return hooks != nullptr ? hooks->CreateAppsPage(listTop) : nullptr;
}

TitleNodeBase* AsPage(TitleNodeApps* page) {
    PromoHooks* hooks = Hooks();
    return page != nullptr && hooks != nullptr ? hooks->AsPage(page) : nullptr;
}

void AppsPageTick(TitleNodeApps* page, float dt) {
    PromoHooks* hooks = Hooks();
    if (page != nullptr && hooks != nullptr) {
        hooks->AppsPageTick(page, dt);
    }
}

TitleNodeBase* CreateAvatarSettingScreen(TitleNodeAvatarDelegate* delegate) {
    TitleNodeAvatarSetting* screen = TitleNodeAvatarSetting::create(delegate);
    screen->SetSendAvatarInfo();
    return screen;
}

StatusWindow* AddStatusWindow(engine::Node* parent) {
    StatusWindow* window = StatusWindow::create(true);
    // With a null parent the window is still returned, but it is attached to nothing.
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

}  // namespace title
