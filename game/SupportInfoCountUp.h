#pragma once

#include "engine/core/Ref.h"

class ValueSprite;

// One pending addition of the support screen: `target` units go one at a time into `*value`,
// whose HUD display is `display`. The counter and the display belong to the play scene.
class SupportInfoCountUp : public engine::Ref {
public:
    static SupportInfoCountUp* create(int target, int* value, ValueSprite* display);

    int current = 0;
    int target = 0;
    int* value = nullptr;
    ValueSprite* display = nullptr;

private:
    SupportInfoCountUp() = default;
};
