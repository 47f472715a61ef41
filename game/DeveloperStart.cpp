#include "game/DeveloperStart.h"

#include "engine/core/Director.h"
#include "game/GameMainLayer.h"
#include "shell/AppBase.h"
#include "shell/LaunchLayer.h"

namespace game {

void StartPlaySceneOnFirstFrame() {
    // Queued functions run at the start of the first frame, after the launch handler made the
    // record the play scene reads.
    engine::Director::getInstance()->getScheduler()->performInEngineThread([] {
        LaunchLayer::CacheFiles(AppBase::GetInstance());  // as the skipped launch screen would
        if (engine::Scene* scene = GameMainLayer::scene()) {
            engine::Director::getInstance()->replaceScene(scene);
        }
    });
}

}  // namespace game
