#pragma once

#include "engine/core/Types.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

class AdLayer;
class RecommendLayer;
class StatusWindow;
class TitleNodeApps;
class TitleNodeAvatarDelegate;
class TitleNodeBase;

// Where the title scene meets code that builds on it or beside it: the play scene it starts, the
// screens it pushes, the promotion layers and pages it holds, and the pieces of other subsystems it
// shows. Each is one function here, defined in TitleHandOver.cpp only, so that no title header
// includes them and each hand-over can be followed to one line. A piece that is not in the build
// answers null (a scene, a layer) and its calls do nothing; the callers treat null as "absent".
namespace title {

// Scenes: the play scene (the start area) and the pushed options and how-to screens.
engine::Scene* PlayScene();
engine::Scene* OptionsScene();
engine::Scene* HowtoScene();

// The banner ad layer of the scroller, added to parent at z; null without one.
AdLayer* AddAdLayer(engine::Node* parent, int z);
void AdLayerSetShowAd(AdLayer* adLayer, bool show);
bool AdLayerIsShowAd(AdLayer* adLayer);
// Screen points of touches in the bottom strip.
void AdLayerToucheBegan(AdLayer* adLayer, const engine::Vec2& screenPoint);
void AdLayerToucheEnded(AdLayer* adLayer, const engine::Vec2& screenPoint);

// The ad settings' choice of cross-promotion on the title page: 0 the recommendation layer,
// 1 a native icon ad, other values neither.
int TitleAdType();
// The recommendation layer added to parent; null without one.
RecommendLayer* AddRecommendLayer(engine::Node* parent);
void RecommendLayerTick(RecommendLayer* layer, float dt);
void RecommendLayerToucheBegan(RecommendLayer* layer, const engine::Vec2& screenPoint);
void RecommendLayerToucheEnded(RecommendLayer* layer, const engine::Vec2& screenPoint);

// The other-apps page of the page collection; null without one.
TitleNodeApps* CreateAppsPage(float listTop);
TitleNodeBase* AsPage(TitleNodeApps* page);
void AppsPageTick(TitleNodeApps* page, float dt);

// The avatar setting screen opened over the title page for a player without a nickname; its OK
// sends the avatar info even when nothing was edited.
TitleNodeBase* CreateAvatarSettingScreen(TitleNodeAvatarDelegate* delegate);

// The status window of the status page (title mode), added to parent; null without one.
StatusWindow* AddStatusWindow(engine::Node* parent);
void StatusWindowTick(StatusWindow* window, float dt);
void StatusWindowUpdateAvatarInfo(StatusWindow* window);

}  // namespace title
