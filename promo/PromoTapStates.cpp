/*
 * Runs the build wait and the store wait on one shared elapsed counter, which Waited advances.
 */
#include "promo/PromoTapStates.h"

PromoTapStates::PromoTapStates(float buildWait, float storeWait)
    : buildWait(buildWait), storeWait(storeWait) {}

void PromoTapStates::Tick(float dt, const std::function<bool()>& build,
                          const std::function<void()>& open) {
    switch (state) {
        case StateIdle:
            break;
        case StateInitWait:
            if (Waited(dt, buildWait) && build()) {
                state = StateIdle;
            }
            break;
        case StateWaitSendCommand:
            if (Waited(dt, storeWait)) {
                open();
                state = StateIdle;
            }
            break;
    }
}

void PromoTapStates::StartStoreWait() {
    // After the build wait elapsed is already large, so without this reset the store would open on
    // the next tick.
    elapsed = 0.0f;
    state = StateWaitSendCommand;
}

bool PromoTapStates::Waited(float dt, float wait) {
    elapsed += dt;
    return elapsed >= wait - 1e-4f;
}
