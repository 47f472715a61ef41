/*
 * Drives the shared director by hand: tests advance it frame by frame and pass touches and the
 * back key straight to its handlers. Construction and destruction both reset the director and the
 * notification center, so scenes and observers do not carry over from one test to the next.
 */
#include "tests/support/HeadlessDirector.h"

#include "engine/core/NotificationCenter.h"

namespace testing_support {

HeadlessDirector::HeadlessDirector() {
    engine::Director::reset();
    engine::NotificationCenter::destroyInstance();
}

HeadlessDirector::~HeadlessDirector() {
    engine::Director::reset();
    engine::NotificationCenter::destroyInstance();
}

void HeadlessDirector::run(engine::Scene* scene) {
    director().runWithScene(scene);
}

void HeadlessDirector::step(float dt) {
    director().step(dt);
}

void HeadlessDirector::stepFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        director().step(dt);
    }
}

// Rounds to the nearest whole number of frames: 3 seconds at 0.25 give 12. Without the added 0.5f,
// a quotient just below a whole number would lose a frame.
int HeadlessDirector::stepFor(float seconds, float dt) {
    int frames = 0;
    // Counted in frames, not by summing floats, so the count does not drift.
    const int wanted = static_cast<int>(seconds / dt + 0.5f);
    for (; frames < wanted; ++frames) {
        director().step(dt);
    }
    return frames;
}

// The condition is tested before each frame and once more after the last, so one that already
// holds costs no frame and one met by the final frame still counts.
bool HeadlessDirector::stepUntil(const std::function<bool()>& pred, float seconds, float dt) {
    const int frames = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < frames; ++i) {
        if (pred()) {
            return true;
        }
        director().step(dt);
    }
    return pred();
}

namespace {

using Handler = void (engine::Director::*)(int, const int[], const float[], const float[]);

// Splits the fingers into the parallel arrays the handlers take, where one index means the same
// finger in all three. They go in as a single call, so the director sees one event with several
// touches.
void feed(Handler handler, const std::vector<HeadlessDirector::Finger>& fingers) {
    std::vector<int> ids;
    std::vector<float> xs, ys;
    for (const auto& f : fingers) {
        ids.push_back(f.id);
        xs.push_back(f.x);
        ys.push_back(f.y);
    }
    (engine::Director::getInstance()->*handler)(static_cast<int>(fingers.size()), ids.data(),
                                                xs.data(), ys.data());
}

}  // namespace

void HeadlessDirector::touchesBegin(const std::vector<Finger>& fingers) {
    feed(&engine::Director::handleTouchesBegin, fingers);
}

void HeadlessDirector::touchesMove(const std::vector<Finger>& fingers) {
    feed(&engine::Director::handleTouchesMove, fingers);
}

void HeadlessDirector::touchesEnd(const std::vector<Finger>& fingers) {
    feed(&engine::Director::handleTouchesEnd, fingers);
}

void HeadlessDirector::touchesCancel(const std::vector<Finger>& fingers) {
    feed(&engine::Director::handleTouchesCancel, fingers);
}

// The addresses of the parameters serve as arrays of one element, valid only during the call.
void HeadlessDirector::touchBegin(int id, float x, float y) {
    director().handleTouchesBegin(1, &id, &x, &y);
}

void HeadlessDirector::touchMove(int id, float x, float y) {
    director().handleTouchesMove(1, &id, &x, &y);
}

void HeadlessDirector::touchEnd(int id, float x, float y) {
    director().handleTouchesEnd(1, &id, &x, &y);
}

void HeadlessDirector::touchCancel(int id, float x, float y) {
    director().handleTouchesCancel(1, &id, &x, &y);
}

// No frame runs between the two calls, so no scene update happens while the finger is down.
void HeadlessDirector::tap(int id, float x, float y) {
    touchBegin(id, x, y);
    touchEnd(id, x, y);
}

void HeadlessDirector::backKey() {
    director().handleBackKey();
}

}  // namespace testing_support
