#include "game/DeveloperStart.h"

#include "engine/core/Director.h"
#include "game/GameMainLayer.h"

namespace game {

void StartPlaySceneOnFirstFrame() {
    // Queued functions run at the start of the first frame, after the launch handler made the
    // record the play scene reads.
    engine::Director::getInstance()->getScheduler()->performInEngineThread([] {
        if (engine::Scene* scene = GameMainLayer::scene()) {
            engine::Director::getInstance()->replaceScene(scene);
        }
    });
}

}  // namespace game
