#pragma once

#include "engine/core/Types.h"

namespace engine {
class Node;
}  // namespace engine

class AdLayer;
class RecommendLayer;
class TitleNodeApps;
class TitleNodeBase;

// What the title scene needs from the promotion layers and pages. The application object hands
// one to the title (AppBase::SetPromoHooks; GameApp gives the promotion library's at launch, a
// test may give a fake); the title never links the promotion code. Each call's default is the
// piece being absent: no layer or page, nothing done, the settings' default ad type. The hooks
// are reached only through title/TitleHandOver.cpp, which passes no null layer or page on.
// Engine thread only.
class PromoHooks {
public:
    virtual ~PromoHooks() = default;

    // The scroller's banner strip: made and added to parent at z; null when there is none.
    virtual AdLayer* AddAdLayer(engine::Node* parent, int z) { return nullptr; }
    virtual void AdLayerSetShowAd(AdLayer* layer, bool show) {}
    virtual bool AdLayerIsShowAd(AdLayer* layer) { return false; }
    // Screen points of touches in the bottom strip.
    virtual void AdLayerToucheBegan(AdLayer* layer, const engine::Vec2& screenPoint) {}
    virtual void AdLayerToucheEnded(AdLayer* layer, const engine::Vec2& screenPoint) {}

    // The ad settings' choice of cross-promotion on the title page (0 recommendation, 1 icon ad).
    virtual int TitleAdType() { return 0; }
    // The title page's recommendation: made and added to parent; null when there is none.
    virtual RecommendLayer* AddRecommendLayer(engine::Node* parent) { return nullptr; }
    virtual void RecommendLayerTick(RecommendLayer* layer, float dt) {}
    virtual void RecommendLayerToucheBegan(RecommendLayer* layer, const engine::Vec2& screenPoint) {
    }
    virtual void RecommendLayerToucheEnded(RecommendLayer* layer, const engine::Vec2& screenPoint) {
    }

    // The other-apps page with its list's top in screen points; null when there is none.
    virtual TitleNodeApps* CreateAppsPage(float listTop) { return nullptr; }
    // The page as the collection holds it (the title cannot see that it derives from the base).
    virtual TitleNodeBase* AsPage(TitleNodeApps* page) { return nullptr; }
    virtual void AppsPageTick(TitleNodeApps* page, float dt) {}
};
