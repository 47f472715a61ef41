/*
 * Forwards the title's promotion calls to the banner, recommendation and apps page, so that the
 * title can hold these objects as pointers without knowing their classes. The title creates a
 * piece through one hook and passes the same pointer back for its ticks and touches. The
 * forwarding methods use that pointer unchecked, so a null result from a create call must not be
 * handed back.
 */
#include "promo/PromoTitleHooks.h"

#include "engine/core/Node.h"
#include "promo/AdLayer.h"
#include "promo/AdMediationManager.h"
#include "promo/RecommendLayer.h"
#include "promo/TitleNodeApps.h"
#include "shell/AppBase.h"

AdLayer* PromoTitleHooks::AddAdLayer(engine::Node* parent, int z) {
    AdLayer* layer = AdLayer::create();
    if (layer != nullptr && parent != nullptr) {
        parent->addChild(layer, z);
    }
    return layer;
}

void PromoTitleHooks::AdLayerSetShowAd(AdLayer* layer, bool show) {
    layer->SetShowAd(show);
}

bool PromoTitleHooks::AdLayerIsShowAd(AdLayer* layer) {
    return layer->IsShowAd();
}

void PromoTitleHooks::AdLayerToucheBegan(AdLayer* layer, const engine::Vec2& screenPoint) {
    layer->ToucheBegan(screenPoint);
}

void PromoTitleHooks::AdLayerToucheEnded(AdLayer* layer, const engine::Vec2& screenPoint) {
    layer->ToucheEnded(screenPoint);
}

int PromoTitleHooks::TitleAdType() {
    // Without an app or a mediation manager the type falls back to 0.
    AppBase* app = AppBase::GetInstance();
    AdMediationManager* manager = app != nullptr ? app->GetAdMediationManager() : nullptr;
    return manager != nullptr ? manager->GetTitleAdType() : 0;
}

RecommendLayer* PromoTitleHooks::AddRecommendLayer(engine::Node* parent) {
    RecommendLayer* layer = RecommendLayer::create();
    // The layer comes back autoreleased, so with a null parent the caller has to retain it to keep
    // it.
    if (layer != nullptr && parent != nullptr) {
        parent->addChild(layer);
    }
    return layer;
}

void PromoTitleHooks::RecommendLayerTick(RecommendLayer* layer, float dt) {
    layer->tick(dt);
}

void PromoTitleHooks::RecommendLayerToucheBegan(RecommendLayer* layer,
                                                const engine::Vec2& screenPoint) {
    layer->ToucheBegan(screenPoint);
}

void PromoTitleHooks::RecommendLayerToucheEnded(RecommendLayer* layer,
                                                const engine::Vec2& screenPoint) {
    layer->ToucheEnded(screenPoint);
}

TitleNodeApps* PromoTitleHooks::CreateAppsPage(float listTop) {
    return TitleNodeApps::create(listTop);
}

TitleNodeBase* PromoTitleHooks::AsPage(TitleNodeApps* page) {
    // The upcast needs the full class definition, which is included here.
    return page;
}

void PromoTitleHooks::AppsPageTick(TitleNodeApps* page, float dt) {
    page->tick(dt);
}
