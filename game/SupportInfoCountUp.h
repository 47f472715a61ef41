#pragma once

#include "engine/core/Ref.h"

// One pending addition of the support screen: `target` units go one at a time into `*value`, a
// counter of the play scene (whose displays it refreshes after each unit).
class SupportInfoCountUp : public engine::Ref {
public:
    static SupportInfoCountUp* create(int target, int* value);

    int current = 0;
    int target = 0;
    int* value = nullptr;

private:
    SupportInfoCountUp() = default;
};
