#pragma once

#include "shell/LaunchLayerBase.h"

namespace engine {
class Scene;
}

// The game's launch screen: preloads the play scene's sheets, its effects and its music.
class LaunchLayer : public LaunchLayerBase {
public:
    // A new scene holding one LaunchLayer (the launch handler's first scene).
    static engine::Scene* scene();
    static LaunchLayer* create();

    // Moves on to the hand-over, then in the same frame caches the files (CacheFiles).
    void tickStateCacheFile(float dt) override;

    // Loads "sea_otter.png" and "sea_otter2.png", preloads "se00".."se17" and "se50", and the
    // music "bgm1" (app may be null: pictures only). Also for starting a round without the
    // launch screen, so its first effects are not decoded mid-round.
    static void CacheFiles(AppBase* app);

protected:
    LaunchLayer() = default;
};
