#include "game/SupportInfoCountUp.h"

SupportInfoCountUp* SupportInfoCountUp::create(int target, int* value, ValueSprite* display) {
    auto* record = new SupportInfoCountUp();
    record->target = target;
    record->value = value;
    record->display = display;
    record->autorelease();
    return record;
}
