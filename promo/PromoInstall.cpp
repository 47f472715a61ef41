/*
 * Connects the title code to the promotion classes by filling one shared table of hooks with
 * lambdas that create the banner strip, the recommendation and the apps page and pass touches and
 * ticks on to them. None of the lambdas captures anything, so the table itself keeps no layer and
 * no app; the caller holds the pointers it gets back.
 */
#include "promo/PromoInstall.h"

#include "engine/core/Node.h"
#include "promo/AdLayer.h"
#include "promo/AdMediationManager.h"
#include "promo/RecommendLayer.h"
#include "promo/TitleNodeApps.h"
#include "shell/AppBase.h"
#include "title/PromoHooks.h"

void InstallPromoHooks() {
    PromoHooks& hooks = GetPromoHooks();
    hooks.addAdLayer = [](engine::Node* parent, int z) -> AdLayer* {
        AdLayer* layer = AdLayer::create();
        if (layer != nullptr && parent != nullptr) {
            parent->addChild(layer, z);
        }
        return layer;
    };
    // The forwarding hooks use the layer unchecked, so they need a non-null one; addAdLayer can
    // return null.
    hooks.adLayerSetShowAd = [](AdLayer* layer, bool show) { layer->SetShowAd(show); };
    hooks.adLayerIsShowAd = [](AdLayer* layer) { return layer->IsShowAd(); };
    hooks.adLayerToucheBegan = [](AdLayer* layer, const engine::Vec2& p) { layer->ToucheBegan(p); };
    hooks.adLayerToucheEnded = [](AdLayer* layer, const engine::Vec2& p) { layer->ToucheEnded(p); };

    // The app is looked up at each call, so the hooks can be installed before it exists; without
    // an app the type is 0.
    hooks.titleAdType = [] {
        AppBase* app = AppBase::GetInstance();
        return app != nullptr ? app->GetAdMediationManager()->GetTitleAdType() : 0;
    };
    hooks.addRecommendLayer = [](engine::Node* parent) -> RecommendLayer* {
        RecommendLayer* layer = RecommendLayer::create();
        if (layer != nullptr && parent != nullptr) {
            parent->addChild(layer);
        }
        return layer;
    };
    hooks.recommendLayerTick = [](RecommendLayer* layer, float dt) { layer->tick(dt); };
    hooks.recommendToucheBegan = [](RecommendLayer* layer, const engine::Vec2& p) {
        layer->ToucheBegan(p);
    };
    hooks.recommendToucheEnded = [](RecommendLayer* layer, const engine::Vec2& p) {
        layer->ToucheEnded(p);
    };

    hooks.createAppsPage = [](float listTop) { return TitleNodeApps::create(listTop); };
    hooks.asPage = [](TitleNodeApps* page) -> TitleNodeBase* { return page; };
    hooks.appsPageTick = [](TitleNodeApps* page, float dt) { page->tick(dt); };
}
