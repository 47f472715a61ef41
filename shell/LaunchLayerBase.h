#pragma once

#include "shell/LayerBase.h"

class AppBase;

// The launch screen's sequence: the splash picture for 0.5 s, then the loading mark, a frame of
// preloading (tickStateCacheFile, which the game's LaunchLayer supplies), and a 0.5 s fade through
// white to the title scene one frame later.
class LaunchLayerBase : public LayerBase {
public:
    enum State : int {
        StateWaitSplash = 0,    // waiting for the splash delay; also after the hand-over
        StateFadeOutEnd = 1,    // show the loading mark
        StateCacheFile = 2,     // preload
        StateReplaceScene = 3,  // hand over to the title scene
    };
    static constexpr float kSplashDelay = 0.5f;
    static constexpr float kFadeDuration = 0.5f;

    // White opaque layer, the splash picture "Default.png" at the centre, the splash delay, the
    // frame update.
    bool init() override;
    void update(float dt) override;

    // End of the splash delay.
    void FadeOutEnd();
    // The base only moves on to the hand-over.
    virtual void tickStateCacheFile(float dt);

    int GetState() const { return state_; }

protected:
    LaunchLayerBase() = default;

    void tickStateFadeOutEnd(float dt);
    void tickStateReplaceScene(float dt);

    AppBase* app_ = nullptr;
    int state_ = StateWaitSplash;
};
