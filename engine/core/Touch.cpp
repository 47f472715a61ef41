/*
 * Keeps a finger's screen points and converts them through the director only when asked.
 */
#include "engine/core/Touch.h"

#include "engine/core/Director.h"

namespace engine {

Touch* Touch::create() {
    Touch* touch = new Touch;
    touch->autorelease();
    return touch;
}

void Touch::setTouchInfo(int id, float x, float y) {
    id_ = id;
    // Runs before location_ is overwritten: after calls at (10, 10) and (14, 10), previous_ is
    // (10, 10).
    previous_ = started_ ? location_ : Vec2(x, y);
    location_ = Vec2(x, y);
    if (!started_) {
        start_ = location_;
        started_ = true;
    }
}

Vec2 Touch::getLocation() const {
    return Director::getInstance()->convertToGL(location_);
}

Vec2 Touch::getPreviousLocation() const {
    return Director::getInstance()->convertToGL(previous_);
}

Vec2 Touch::getStartLocation() const {
    return Director::getInstance()->convertToGL(start_);
}

}  // namespace engine
