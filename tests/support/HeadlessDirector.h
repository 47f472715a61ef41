#pragma once

#include <functional>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Types.h"

namespace testing_support {

// Drives the engine without a window: a fresh director on construction and destruction, frames
// stepped by a given dt, input fed by screen point (design points, origin top left).
class HeadlessDirector {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    HeadlessDirector();
    ~HeadlessDirector();
    HeadlessDirector(const HeadlessDirector&) = delete;
    HeadlessDirector& operator=(const HeadlessDirector&) = delete;

    engine::Director& director() { return *engine::Director::getInstance(); }

    // Runs `scene` as the first scene (entered at once).
    void run(engine::Scene* scene);
    void step(float dt = kFrame);
    void stepFrames(int frames, float dt = kFrame);
    // Steps whole frames of dt until at least `seconds` have passed; returns the frames stepped.
    int stepFor(float seconds, float dt = kFrame);
    // Steps frames of dt until pred() holds, for at most `seconds`: whether it came to hold.
    bool stepUntil(const std::function<bool()>& pred, float seconds, float dt = kFrame);

    // One finger of a multi-touch event.
    struct Finger {
        int id;
        float x, y;
    };
    // One event carrying several touches (a set of more than one).
    void touchesBegin(const std::vector<Finger>& fingers);
    void touchesMove(const std::vector<Finger>& fingers);
    void touchesEnd(const std::vector<Finger>& fingers);
    void touchesCancel(const std::vector<Finger>& fingers);

    void touchBegin(int id, float x, float y);
    void touchMove(int id, float x, float y);
    void touchEnd(int id, float x, float y);
    void touchCancel(int id, float x, float y);
    // A tap: begin and end at one point.
    void tap(int id, float x, float y);
    void backKey();
};

}  // namespace testing_support
