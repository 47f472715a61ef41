#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

namespace engine {

// One finger. The director keeps one Touch object from the finger's begin to its end, so layers
// may remember a touch by pointer. Code may also make touches itself (to replay a gesture).
class Touch : public Ref {
public:
    static Touch* create();

    // Moves the touch to a screen point (design points, origin top left). The first call sets the
    // start and previous locations too.
    void setTouchInfo(int id, float x, float y);

    int getId() const { return id_; }
    // Screen points (origin top left, y down).
    Vec2 getLocationInView() const { return location_; }
    Vec2 getPreviousLocationInView() const { return previous_; }
    Vec2 getStartLocationInView() const { return start_; }
    // Layer points (origin bottom left, y up), converted by the director.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;

private:
    Touch() = default;
    int id_ = 0;
    bool started_ = false;
    Vec2 location_;
    Vec2 previous_;
    Vec2 start_;
};

// The touches of one event, in the order the platform reported them. Not owning: the director
// (or the code that made them) keeps the touches alive for the call.
using TouchSet = std::vector<Touch*>;

}  // namespace engine
