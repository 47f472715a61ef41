/*
 * Makes an autoreleased record that keeps the caller's counter pointer, not a copy.
 */
#include "game/SupportInfoCountUp.h"

SupportInfoCountUp* SupportInfoCountUp::create(int target, int* value) {
    auto* record = new SupportInfoCountUp();
    record->target = target;
    record->value = value;
    record->autorelease();
    return record;
}
