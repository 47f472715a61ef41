/*
 * Turns elapsed game time into changes on a node: position, scale, rotation, opacity, colour,
 * texture frame, visibility or a call-back. ActionManager calls startWithTarget(), which records
 * the node's present state, then step(), which turns the time into a progress that update()
 * applies through the node's setters. Sequence, Spawn, Repeat and the easing actions call update()
 * on their parts directly, so they must start and stop those parts themselves. A call-back can
 * stop an action in the middle of its own update; target_ is null from then on, which is why it is
 * tested before use.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/Actions.h"
#include "engine/core/Node.h"

namespace engine {

namespace {

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Rounds to the nearest value instead of cutting off: 0 to 255 at t = 0.5 is 127.5 and gives 128.
// The result fits a byte as long as t stays in [0, 1].
uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    return static_cast<uint8_t>(std::lround(lerp(static_cast<float>(a), static_cast<float>(b), t)));
}

// Repeat, RepeatForever and the easing create() calls return null for a null inner action;
// dropping nulls here lets a list hold such a result, and the duration helpers and constructors
// can then dereference every entry.
std::vector<FiniteTimeAction*> nonNull(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> out;
    std::copy_if(actions.begin(), actions.end(), std::back_inserter(out),
                 [](FiniteTimeAction* a) { return a != nullptr; });
    return out;
}

// Hands the creation reference to the autorelease pool. A caller that neither runs the action nor
// retains it loses it when the pool is cleared.
template <class T>
T* finish(T* action) {
    action->autorelease();
    return action;
}

}  // namespace

// --- bases --------------------------------------------------------------------------------

void Action::startWithTarget(Node* target) {
    target_ = target;
}
// A null target marks the action as free: ActionManager::addAction refuses one that still has a
// target, and the composites read null as "stopped from inside".
void Action::stop() {
    target_ = nullptr;
}

// Resetting the clock here lets the same object be run again after it has ended.
void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0;
}

void ActionInterval::step(float dt) {
    // With a duration of 0.5 s, a first step of 0.2 s gives progress 0.4. The finished case is
    // tested before the division, so the last update gets exactly 1 and a zero duration is not
    // divided by.
    elapsed_ += dt;
    // A round of a repeat may start a hair behind (a carry below zero): progress starts at 0.
    update(isDone() ? 1.0f : static_cast<float>(std::max(0.0, elapsed_ / duration_)));
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    // Set before update(), because a call-back may stop this action and run it again; setting it
    // afterwards would mark the new run as done before its first step.
    done_ = true;
    update(1.0f);
}

// --- interval actions ---------------------------------------------------------------------

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return finish(new MoveTo(duration, position));
}

// The start is read when the action starts, not when it is created, so inside a Sequence the move
// begins wherever the earlier parts left the node.
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    delta_ = end_ - start_;
}

void MoveTo::update(float t) {
    if (target_) {
        // At the end the stored target is used as it is, since start plus delta may miss it by a
        // float rounding.
        target_->setPosition(t >= 1.0f ? end_ : start_ + delta_ * t);
    }
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return finish(new MoveBy(duration, delta));
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

// Works from the recorded start, not the current position, so position changes made by others
// during the run are overwritten at the next update. Running the action again moves the node by
// another delta.
void MoveBy::update(float t) {
    if (target_) {
        target_->setPosition(start_ + delta_ * t);
    }
}

ScaleTo* ScaleTo::create(float duration, float scale) {
    return finish(new ScaleTo(duration, scale, scale));
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return finish(new ScaleTo(duration, scaleX, scaleY));
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_) {
        target_->setScaleX(t >= 1.0f ? endX_ : lerp(startX_, endX_, t));
        target_->setScaleY(t >= 1.0f ? endY_ : lerp(startY_, endY_, t));
    }
}

RotateTo* RotateTo::create(float duration, float degrees) {
    return finish(new RotateTo(duration, degrees));
}

// Both angles are first reduced to less than a full turn, then a difference above half a turn is
// swapped for the way round the other side. From 350 to 10 the difference is -340, which becomes
// +20, so the node turns forward by 20 degrees.
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = std::fmod(target->getRotation(), 360.0f);
    delta_ = std::fmod(end_, 360.0f) - start_;
    if (delta_ > 180.0f) {
        delta_ -= 360.0f;
    } else if (delta_ < -180.0f) {
        delta_ += 360.0f;
    }
}

void RotateTo::update(float t) {
    if (target_) {
        // The final value can differ from the requested angle by whole turns: the move from 350 to
        // 10 ends at 370.
        target_->setRotation(start_ + delta_ * t);
    }
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return finish(new FadeTo(duration, opacity));
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_) {
        target_->setOpacity(t >= 1.0f ? end_ : lerpByte(start_, end_, t));
    }
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    return finish(new TintTo(duration, color));
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}

void TintTo::update(float t) {
    if (target_) {
        target_->setColor(t >= 1.0f ? end_
                                    : Color3B{lerpByte(start_.r, end_.r, t),
                                              lerpByte(start_.g, end_.g, t),
                                              lerpByte(start_.b, end_.b, t)});
    }
}

DelayTime* DelayTime::create(float duration) {
    return finish(new DelayTime(duration));
}

// Only the duration matters: the action's own clock, or the composite that holds it, lets the time
// pass.
void DelayTime::update(float) {}

Animate* Animate::create(const std::vector<Rect>& frames, float delayPerFrame) {
    return finish(new Animate(frames, delayPerFrame));
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No frame has index -1, so the first update of each run sets a picture, even if the last run
    // ended on the same one.
    shown_ = -1;
}

void Animate::update(float t) {
    if (!target_ || frames_.empty()) {
        return;
    }
    const int n = static_cast<int>(frames_.size());
    // Frame i from i x delay on, with the clocks' tolerance, so that it shows in its own frame.
    const double delay = static_cast<double>(duration_) / n;
    // With four frames over 0.4 s the delay is 0.1 s: t = 0.5 gives index 2, and t = 1 would give
    // 4, which the minimum holds at 3. A zero duration goes straight to the last frame.
    const int index =
        delay > 0.0
            ? std::min(n - 1, static_cast<int>(
                                  (t * static_cast<double>(duration_) + kTimeTolerance) / delay))
            : n - 1;
    if (index != shown_) {
        shown_ = index;
        target_->setTextureRect(frames_[static_cast<size_t>(index)]);
    }
}

// --- composites ---------------------------------------------------------------------------

namespace {

float sumDurations(const std::vector<FiniteTimeAction*>& actions) {
    float total = 0.0f;
    for (FiniteTimeAction* a : actions) {
        total += a->getDuration();
    }
    return total;
}

float maxDuration(const std::vector<FiniteTimeAction*>& actions) {
    float longest = 0.0f;
    for (FiniteTimeAction* a : actions) {
        longest = std::max(longest, a->getDuration());
    }
    return longest;
}

}  // namespace

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return finish(new Sequence(nonNull(actions)));
}

// ends_ holds each part's end time counted from the start of the sequence: durations 0.5, 0 and 1
// give 0.5, 0.5 and 1.5.
Sequence::Sequence(const std::vector<FiniteTimeAction*>& actions)
    : ActionInterval(sumDurations(actions)) {
    double end = 0.0;
    for (FiniteTimeAction* a : actions) {
        actions_.emplace_back(a);
        end += a->getDuration();
        ends_.push_back(end);
    }
    // The last part also ends at t = 1, whatever the float sum of the duration came to.
}

// No part is started here; update() starts each one when its turn comes, so that it reads the
// node's state after the parts before it.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

// One call may finish several parts. With parts of 0.5 s and 1 s, a frame landing at 0.7 s gives
// the first its final update and stop, then starts the second at progress 0.2.
void Sequence::update(float t) {
    const double now = static_cast<double>(t) * duration_;
    while (current_ < actions_.size()) {
        FiniteTimeAction* part = actions_[current_].get();
        if (!currentStarted_) {
            part->startWithTarget(target_);
            currentStarted_ = true;
        }
        if (t >= 1.0f || timeReached(now, ends_[current_])) {
            part->update(1.0f);
            part->stop();
            ++current_;
            currentStarted_ = false;
            if (!target_) {
                return;  // the part stopped the whole sequence (removed its node)
            }
            continue;
        }
        // The division is by a non-zero duration: a zero-length part ends where the one before it
        // ended, so it was already finished above.
        const double start = ends_[current_] - part->getDuration();
        part->update(static_cast<float>((now - start) / part->getDuration()));
        return;
    }
}

// Only the current part can be running; earlier ones were stopped as they ended and later ones
// have not started.
void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size()) {
        actions_[current_]->stop();
        currentStarted_ = false;
    }
    ActionInterval::stop();
}

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return finish(new Spawn(nonNull(actions)));
}

Spawn::Spawn(const std::vector<FiniteTimeAction*>& actions) : ActionInterval(maxDuration(actions)) {
    for (FiniteTimeAction* a : actions) {
        actions_.emplace_back(a);
    }
}

// All parts start together, so each reads the node's state before any of them has changed it.
void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    for (auto& a : actions_) {
        a->startWithTarget(target);
    }
}

// Each part runs on its own duration: with parts of 0.5 s and 2 s, t = 0.25 is 0.5 s, which
// finishes the first and puts the second at 0.25.
void Spawn::update(float t) {
    const double now = static_cast<double>(t) * duration_;
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) {
            continue;
        }
        FiniteTimeAction* part = actions_[i].get();
        const float d = part->getDuration();
        if (t >= 1.0f || timeReached(now, d)) {
            // Marked before the update, so if the part stops this Spawn from inside, stop() passes
            // over it and the call below is left to stop it.
            finished_[i] = true;
            part->update(1.0f);
            part->stop();
        } else {
            part->update(static_cast<float>(now / d));
        }
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        // The size test covers a Spawn stopped before it was ever started, when finished_ has no
        // entries yet.
        if (i < finished_.size() && !finished_[i]) {
            finished_[i] = true;
            actions_[i]->stop();
        }
    }
    ActionInterval::stop();
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    return action ? finish(new Repeat(action, times)) : nullptr;
}

Repeat::Repeat(FiniteTimeAction* action, unsigned times)
    : ActionInterval(action->getDuration() * static_cast<float>(times)),
      inner_(action),
      times_(times) {}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    // With zero rounds the inner action is never started, and update() has nothing to run.
    if (times_ > 0) {
        inner_->startWithTarget(target);
    }
}

// With three rounds of 0.5 s, a frame landing at 1.1 s finishes the rounds ending at 0.5 and 1.0,
// then puts the third at (1.1 - 1.0) / 0.5 = 0.2.
void Repeat::update(float t) {
    const double d = inner_->getDuration();
    const double now = static_cast<double>(t) * duration_;
    // Finish every round whose end has passed, restarting the inner action for the next one.
    while (completed_ < times_ &&
           (t >= 1.0f || d <= 0.0 || timeReached(now, d * (completed_ + 1)))) {
        inner_->update(1.0f);
        inner_->stop();
        ++completed_;
        if (!target_) {
            return;
        }
        if (completed_ < times_) {
            inner_->startWithTarget(target_);
        }
        if (d <= 0.0 && t < 1.0f) {
            return;  // instant rounds: one per update
        }
    }
    if (completed_ < times_ && d > 0.0) {
        inner_->update(static_cast<float>((now - d * completed_) / d));
    }
}

void Repeat::stop() {
    if (completed_ < times_ && inner_->getTarget()) {
        inner_->stop();
    }
    ActionInterval::stop();
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return action ? finish(new RepeatForever(action)) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

// With an inner action of 0.5 s at 0.45 s, a step of 0.1 s ends the round 0.05 s over, and the
// next one starts at progress 0.1. A long frame can pass through several rounds in the loop.
void RepeatForever::step(float dt) {
    inner_->step(dt);
    // Carry the overshoot of each finished round into the next; a zero-length round runs once.
    while (target_ && inner_->isDone()) {
        // Signed: a round that counts as done a hair early lends that time to the next, so the
        // rounds keep to k x duration like Repeat and the selectors.
        const double overshoot = inner_->getElapsed() - inner_->getDuration();
        inner_->stop();
        if (!target_) {
            return;
        }
        inner_->startWithTarget(target_);
        // Without this return the loop would not end, since a zero-length round uses up none of
        // the overshoot.
        if (inner_->getDuration() <= kTimeTolerance) {
            return;  // a round that is over as it starts: one a frame
        }
        inner_->step(static_cast<float>(overshoot));
    }
}

void RepeatForever::stop() {
    if (inner_->getTarget()) {
        inner_->stop();
    }
    Action::stop();
}

// --- easing -------------------------------------------------------------------------------

EaseRateAction::EaseRateAction(ActionInterval* inner, float rate)
    : ActionInterval(inner->getDuration()), inner_(inner), rate_(rate) {}

// The inner action is started but never stepped: its progress comes from this action's clock, bent
// by the subclass's update().
void EaseRateAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void EaseRateAction::stop() {
    if (inner_->getTarget()) {
        inner_->stop();
    }
    ActionInterval::stop();
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    return action ? finish(new EaseIn(action, rate)) : nullptr;
}

// With rate 2, half the time gives a quarter of the way, so the motion starts slowly. Progress 1
// stays exactly 1, so the inner action still reaches its end value.
void EaseIn::update(float t) {
    inner_->update(std::pow(t, rate_));
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return action ? finish(new EaseOut(action, rate)) : nullptr;
}

// The inverse curve of EaseIn: with rate 2, a quarter of the time already gives half the way.
void EaseOut::update(float t) {
    inner_->update(std::pow(t, 1.0f / rate_));
}

// --- instant actions ----------------------------------------------------------------------

CallFunc* CallFunc::create(std::function<void()> fn) {
    return finish(new CallFunc(std::move(fn)));
}

void CallFunc::update(float) {
    // Calling an empty std::function throws, so an action made without a function does nothing.
    if (fn_) {
        fn_();
    }
}

Place* Place::create(const Vec2& position) {
    return finish(new Place(position));
}

void Place::update(float) {
    if (target_) {
        target_->setPosition(position_);
    }
}

Show* Show::create() {
    return finish(new Show);
}

void Show::update(float) {
    if (target_) {
        target_->setVisible(true);
    }
}

Hide* Hide::create() {
    return finish(new Hide);
}

void Hide::update(float) {
    if (target_) {
        target_->setVisible(false);
    }
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return finish(new RemoveSelf(cleanup));
}

void RemoveSelf::update(float) {
    if (target_) {
        // Removing the node may stop the composite this action is part of, so callers must look at
        // their target_ again after update() returns.
        target_->removeFromParentAndCleanup(cleanup_);
    }
}

}  // namespace engine
