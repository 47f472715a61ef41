#pragma once

namespace game {

// The desktop runner's `--start play`: once the application has launched, the first frame
// replaces the launch screen with a play scene. Call before the run loop starts.
void StartPlaySceneOnFirstFrame();

}  // namespace game
