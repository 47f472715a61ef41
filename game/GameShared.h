#pragma once

#include "engine/core/Types.h"

class AppBase;

namespace game {

// The application object through the engine's shared-application accessor; null when none runs.
AppBase* SharedApp();
// A point on the screen (origin top left) in the layers' coordinates (origin bottom left).
engine::Vec2 ToLayer(const engine::Vec2& screenPoint);

}  // namespace game
