#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Touch.h"
#include "engine/core/Types.h"

class AppBase;
class CSettings;
class TitleNodeBase;

namespace engine {
class Node;
class Sprite;
class SpriteBatchNode;
}  // namespace engine

// Small helpers shared by the title pages.
namespace title {

// The application object through the engine's shared-application accessor; null when none runs.
AppBase* SharedApp();
// Its player record; null when no application runs.
CSettings* SharedSettings();

// Screen point (origin top left) to layer point (origin bottom left).
engine::Vec2 ToLayer(const engine::Vec2& screenPoint);

// A frame of the batch node's texture at a screen point, added to the batch node. Null (and
// nothing added) without a batch node.
engine::Sprite* AddFrame(engine::SpriteBatchNode* batch, const engine::Rect& frame,
                         const engine::Vec2& screenPoint, int z = 0);

// Where the set's first touch is, in screen points and in layer points ((0, 0) for an empty set).
engine::Vec2 ScreenPoint(const engine::TouchSet& touches);
engine::Vec2 LayerPoint(const engine::TouchSet& touches);

// The host's localized text for key ("" when it has none).
std::string LocalizedText(const std::string& key);

// A page turn: where one page goes (its x; it keeps its y).
struct PageMove {
    TitleNodeBase* page;
    float x;
};
// Moves the pages together over `duration` seconds; `done` runs once, as the first page's move
// ends (nothing runs for no pages).
void MovePages(const std::vector<PageMove>& moves, float duration, std::function<void()> done);

}  // namespace title
