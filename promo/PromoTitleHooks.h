#pragma once

#include "title/PromoHooks.h"

// The title's promotion pieces from this library: the banner strip (AdLayer), the recommendation
// (RecommendLayer), the apps page (TitleNodeApps) and the ad settings' title ad type. Holds no
// state of its own; GameApp owns one and hands it to the title at launch.
class PromoTitleHooks : public PromoHooks {
public:
    AdLayer* AddAdLayer(engine::Node* parent, int z) override;
    void AdLayerSetShowAd(AdLayer* layer, bool show) override;
    bool AdLayerIsShowAd(AdLayer* layer) override;
    void AdLayerToucheBegan(AdLayer* layer, const engine::Vec2& screenPoint) override;
    void AdLayerToucheEnded(AdLayer* layer, const engine::Vec2& screenPoint) override;

    int TitleAdType() override;
    RecommendLayer* AddRecommendLayer(engine::Node* parent) override;
    void RecommendLayerTick(RecommendLayer* layer, float dt) override;
    void RecommendLayerToucheBegan(RecommendLayer* layer, const engine::Vec2& screenPoint) override;
    void RecommendLayerToucheEnded(RecommendLayer* layer, const engine::Vec2& screenPoint) override;

    TitleNodeApps* CreateAppsPage(float listTop) override;
    TitleNodeBase* AsPage(TitleNodeApps* page) override;
    void AppsPageTick(TitleNodeApps* page, float dt) override;
};
