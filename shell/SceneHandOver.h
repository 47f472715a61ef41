#pragma once

// The shell's hand-overs to screens built on it (the title scene). They go through
// SceneHandOver.cpp only, so that the shell's headers never include the screens above them.

namespace engine {
class Node;
class Scene;
}  // namespace engine

// The title scene the launch screen fades to.
engine::Scene* CreateTitleScene();
// Tag of the title layer in its scene.
inline constexpr int kTitleLayerTag = 1;
// GameApp::TouchCancel: `child` is the running scene's child with tag 1; when it is the title
// layer, its TouchCancel runs.
void CancelTitleTouches(engine::Node* child);
// True while the running scene plays a round that has not been recorded yet: quitting now loses
// it (the quit question says so, and the window's close button asks first).
bool IsRoundInProgress();
