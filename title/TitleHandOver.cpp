#include "title/TitleHandOver.h"

#include "title/PromoHooks.h"
#include "title/TitleNodeAvatarSetting.h"

#include "game/GameMainLayer.h"
#include "game/HowtoLayer.h"
#include "game/OptionLayer.h"
#include "game/StatusWindow.h"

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
// through the hooks the promotion library fills at launch; an empty hook is an absent piece.

AdLayer* AddAdLayer(engine::Node* parent, int z) {
    const PromoHooks& hooks = GetPromoHooks();
    return hooks.addAdLayer ? hooks.addAdLayer(parent, z) : nullptr;
}

void AdLayerSetShowAd(AdLayer* adLayer, bool show) {
    const PromoHooks& hooks = GetPromoHooks();
    if (adLayer != nullptr && hooks.adLayerSetShowAd) {
        hooks.adLayerSetShowAd(adLayer, show);
    }
}

bool AdLayerIsShowAd(AdLayer* adLayer) {
    const PromoHooks& hooks = GetPromoHooks();
    return adLayer != nullptr && hooks.adLayerIsShowAd && hooks.adLayerIsShowAd(adLayer);
}

void AdLayerToucheBegan(AdLayer* adLayer, const engine::Vec2& screenPoint) {
    const PromoHooks& hooks = GetPromoHooks();
    if (adLayer != nullptr && hooks.adLayerToucheBegan) {
        hooks.adLayerToucheBegan(adLayer, screenPoint);
    }
}

void AdLayerToucheEnded(AdLayer* adLayer, const engine::Vec2& screenPoint) {
    const PromoHooks& hooks = GetPromoHooks();
    if (adLayer != nullptr && hooks.adLayerToucheEnded) {
        hooks.adLayerToucheEnded(adLayer, screenPoint);
    }
}

int TitleAdType() {
    // Without ad settings, their default: the recommendation layer.
    const PromoHooks& hooks = GetPromoHooks();
    return hooks.titleAdType ? hooks.titleAdType() : 0;
}

RecommendLayer* AddRecommendLayer(engine::Node* parent) {
    const PromoHooks& hooks = GetPromoHooks();
    return hooks.addRecommendLayer ? hooks.addRecommendLayer(parent) : nullptr;
}

void RecommendLayerTick(RecommendLayer* layer, float dt) {
    const PromoHooks& hooks = GetPromoHooks();
    if (layer != nullptr && hooks.recommendLayerTick) {
        hooks.recommendLayerTick(layer, dt);
    }
}

void RecommendLayerToucheBegan(RecommendLayer* layer, const engine::Vec2& screenPoint) {
    const PromoHooks& hooks = GetPromoHooks();
    if (layer != nullptr && hooks.recommendToucheBegan) {
        hooks.recommendToucheBegan(layer, screenPoint);
    }
}

void RecommendLayerToucheEnded(RecommendLayer* layer, const engine::Vec2& screenPoint) {
    const PromoHooks& hooks = GetPromoHooks();
    if (layer != nullptr && hooks.recommendToucheEnded) {
        hooks.recommendToucheEnded(layer, screenPoint);
    }
}

TitleNodeApps* CreateAppsPage(float listTop) {
    const PromoHooks& hooks = GetPromoHooks();
    return hooks.createAppsPage ? hooks.createAppsPage(listTop) : nullptr;
}

TitleNodeBase* AsPage(TitleNodeApps* page) {
    const PromoHooks& hooks = GetPromoHooks();
    return page != nullptr && hooks.asPage ? hooks.asPage(page) : nullptr;
}

void AppsPageTick(TitleNodeApps* page, float dt) {
    const PromoHooks& hooks = GetPromoHooks();
    if (page != nullptr && hooks.appsPageTick) {
        hooks.appsPageTick(page, dt);
    }
}

TitleNodeBase* CreateAvatarSettingScreen(TitleNodeAvatarDelegate* delegate) {
    TitleNodeAvatarSetting* screen = TitleNodeAvatarSetting::create(delegate);
    screen->SetSendAvatarInfo();
    return screen;
}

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

}  // namespace title

PromoHooks& GetPromoHooks() {
    static PromoHooks hooks;
    return hooks;
}
