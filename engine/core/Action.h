#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

namespace engine {

class Node;

constexpr int kActionTagInvalid = -1;

// Something a node does over time. The action manager starts an action on its target
// (startWithTarget), steps it once a frame by the frame's dt until isDone(), then stops it.
// An action object runs on one target at a time.
class Action : public Ref {
public:
    virtual void startWithTarget(Node* target);
    // Advances by dt seconds of game time.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    // Detaches from the target; called when the action ends or is stopped.
    virtual void stop();

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    Node* target_ = nullptr;  // not retained: a node stops its actions before it goes

private:
    int tag_ = kActionTagInvalid;
};

// An action of known duration whose effect is a function of its progress t in [0, 1].
// Composite actions drive their parts through update(t), so time left over when one part ends
// carries into the next part.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    // Sets the effect for progress t (0 at the start, 1 at the end).
    virtual void update(float t) = 0;

protected:
    explicit FiniteTimeAction(float duration) : duration_(duration > 0.0f ? duration : 0.0f) {}
    float duration_;
};

// A time-based action: step(dt) adds dt to the elapsed time and applies its progress.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return timeReached(elapsed_, duration_); }
    double getElapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}
    double elapsed_ = 0.0;
};

// An action that happens at once: its first step applies it and it is done.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }

protected:
    ActionInstant() : FiniteTimeAction(0.0f) {}

private:
    bool done_ = false;
};

}  // namespace engine
