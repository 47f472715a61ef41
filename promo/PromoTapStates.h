#pragma once

#include <functional>

// The states the recommendation and the apps page share: a wait before they are built
// (StateInitWait), idle, and after a tap the wait before the app's store page opens
// (StateWaitSendCommand). The owner ticks it and says when a tap was taken; engine thread only.
class PromoTapStates {
public:
    enum State : int {
        StateIdle = 0,
        StateInitWait = 1,
        StateWaitSendCommand = 2,
    };

    PromoTapStates(float buildWait, float storeWait);

    // One frame of dt. In StateInitWait, once the build wait has passed, build() is asked each
    // frame until it answers true, then the state is idle. In StateWaitSendCommand, once the
    // store wait has passed, open() runs and the state is idle again.
    void Tick(float dt, const std::function<bool()>& build, const std::function<void()>& open);
    // A tap was taken: the store wait starts.
    void StartStoreWait();

    State GetState() const { return state; }
    bool IsIdle() const { return state == StateIdle; }

private:
    // True once the wait has passed (a tenth of a millisecond early, for the float sum of frames).
    bool Waited(float dt, float wait);

    float buildWait;
    float storeWait;
    float elapsed = 0.0f;
    State state = StateInitWait;
};
