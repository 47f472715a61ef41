#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

// A scheduled method: any Ref subclass's `void method(float dt)`.
using SEL_SCHEDULE = void (Ref::*)(float);

// Repeat count meaning "until unscheduled".
constexpr unsigned kRepeatForever = UINT_MAX;

// Runs the game's timed callbacks on the game clock. Each frame (Director::step) runs, in order:
//   1. per-frame updates, by priority (lower first), ties in order of registration;
//   2. interval selectors, in order of registration.
// The scheduler retains every target it holds. Scheduling and unscheduling are safe from inside
// any callback: an entry unscheduled during the frame is never called again (not even later in
// that frame); an entry scheduled during the frame first runs in the next frame.
class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Per-frame update of `target`: `fn(dt)` once a frame. A target has at most one; scheduling
    // it again changes only its priority.
    void scheduleUpdate(Ref* target, int priority, bool paused, std::function<void(float)> fn);
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        scheduleUpdate(target, priority, paused, [target](float dt) { target->update(dt); });
    }
    void unscheduleUpdate(Ref* target);

    // Calls (target->*selector)(elapsed) every `interval` seconds of game time (0: every frame),
    // the first time after `delay` seconds if delay > 0, and then `repeat` more times
    // (kRepeatForever: until unscheduled). The argument is the time since the previous call.
    // The phase is kept: a frame that passes a due time carries the overshoot into the next
    // interval (calls at delay + k x interval, whatever the frame length), at most one call a
    // frame; intervals a long frame skipped whole are dropped, not caught up.
    // Scheduling a selector that is already scheduled on the target changes only its interval.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned repeat, float delay,
                  bool paused);
    template <class T>
    void schedule(void (T::*method)(float), T* target, float interval = 0.0f,
                  unsigned repeat = kRepeatForever, float delay = 0.0f, bool paused = false) {
        schedule(static_cast<SEL_SCHEDULE>(method), target, interval, repeat, delay, paused);
    }
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    template <class T>
    void unschedule(void (T::*method)(float), T* target) {
        unschedule(static_cast<SEL_SCHEDULE>(method), target);
    }
    bool isScheduled(SEL_SCHEDULE selector, const Ref* target) const;
    bool isUpdateScheduled(const Ref* target) const;

    // Drops the update and every selector of the target (releasing it).
    void unscheduleAllForTarget(Ref* target);
    void unscheduleAll();

    // A paused target's callbacks are skipped (their time does not advance) until resumed.
    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(const Ref* target) const;

    // Thread-safe: `fn` runs on the engine thread at the start of the next Director::step, after
    // the functions queued before it.
    void performInEngineThread(std::function<void()> fn);

    // Runs the queued engine-thread functions (Director::step's first stage).
    void runEngineThreadFunctions();
    // Drops them unrun (Director::reset).
    void discardEngineThreadFunctions();
    // Runs one frame of updates then interval selectors.
    void update(float dt);

private:
    struct UpdateEntry;
    struct TimerEntry;
    // Everything scheduled for one target, so per-target calls cost only that target's entries.
    struct TargetInfo {
        bool paused = false;
        UpdateEntry* update = nullptr;
        std::vector<TimerEntry*> timers;
    };
    struct UpdateEntry {
        Ref* target;
        TargetInfo* info;
        std::function<void(float)> fn;
        int priority;
        bool dead = false;
    };
    struct TimerEntry {
        Ref* target;
        TargetInfo* info;
        SEL_SCHEDULE selector;
        float interval;
        unsigned repeat;
        float delay;
        double elapsed = 0.0;    // towards the next due time (may start a round below zero)
        double sinceCall = 0.0;  // since the previous call: the callback's argument
        unsigned timesRun = 0;
        bool dead = false;
    };

    TargetInfo& targetInfo(Ref* target, bool paused);
    TimerEntry* findTimer(SEL_SCHEDULE selector, const Ref* target) const;
    // Marks entries dead, forgets them in their target's info and then releases the target once
    // per entry (which may destroy it). Dead entries leave the lists after the next update.
    void kill(UpdateEntry* entry);
    void kill(TimerEntry* entry);
    void forget(Ref* target);
    void compact();

    std::unordered_map<const Ref*, TargetInfo> targets_;
    std::vector<std::unique_ptr<UpdateEntry>> updates_;  // by priority, then registration
    std::vector<std::unique_ptr<TimerEntry>> timers_;    // in order of registration
    std::vector<std::unique_ptr<UpdateEntry>> newUpdates_;
    std::vector<std::unique_ptr<TimerEntry>> newTimers_;
    bool inUpdate_ = false;

    std::mutex queueMutex_;
    std::vector<std::function<void()>> engineThreadQueue_;
};

}  // namespace engine
