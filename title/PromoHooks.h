#pragma once

#include <functional>

#include "engine/core/Types.h"

namespace engine {
class Node;
}  // namespace engine

class AdLayer;
class RecommendLayer;
class TitleNodeApps;
class TitleNodeBase;

// What the title scene needs from the promotion layers and pages, as hooks that the promotion
// library fills at launch (promo/PromoInstall.h) and tests may fill with fakes. The title never
// links the promotion code: an empty hook means the piece is absent, and TitleHandOver.cpp
// answers null (or the settings' default) for it.
struct PromoHooks {
    // The scroller's banner strip: made and added to parent at z; null when there is none.
    std::function<AdLayer*(engine::Node* parent, int z)> addAdLayer;
    std::function<void(AdLayer*, bool show)> adLayerSetShowAd;
    std::function<bool(AdLayer*)> adLayerIsShowAd;
    // Screen points of touches in the bottom strip.
    std::function<void(AdLayer*, const engine::Vec2& screenPoint)> adLayerToucheBegan;
    std::function<void(AdLayer*, const engine::Vec2& screenPoint)> adLayerToucheEnded;

    // The ad settings' choice of cross-promotion on the title page (0 recommendation, 1 icon ad).
    std::function<int()> titleAdType;
    // The title page's recommendation: made and added to parent; null when there is none.
    std::function<RecommendLayer*(engine::Node* parent)> addRecommendLayer;
    std::function<void(RecommendLayer*, float dt)> recommendLayerTick;
    std::function<void(RecommendLayer*, const engine::Vec2& screenPoint)> recommendToucheBegan;
    std::function<void(RecommendLayer*, const engine::Vec2& screenPoint)> recommendToucheEnded;

    // The other-apps page with its list's top in screen points; null when there is none.
    std::function<TitleNodeApps*(float listTop)> createAppsPage;
    // The page as the collection holds it (the title cannot see that it derives from the base).
    std::function<TitleNodeBase*(TitleNodeApps*)> asPage;
    std::function<void(TitleNodeApps*, float dt)> appsPageTick;
};

// The one set of hooks of the process. Engine thread only.
PromoHooks& GetPromoHooks();
