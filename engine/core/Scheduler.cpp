/*
 * Drives per-frame updates and interval timers from one list each, with a map from target to its
 * entries for quick lookup. Every live entry holds one reference on its target. Unscheduling marks
 * the entry dead and gives that reference back at once, but the entry stays allocated until
 * compact(), so update() can keep walking by index. Entries scheduled during update() wait in
 * separate lists that compact() merges at the end of the frame. Functions from other threads go
 * through a queue of their own, guarded by a mutex.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Types.h"

namespace engine {

Scheduler::~Scheduler() {
    unscheduleAll();
}

// The paused argument counts only for a target with nothing scheduled yet; otherwise the target
// keeps its current state. Entries store the address of the returned info, which stays valid
// because unordered_map does not move its elements on rehash.
Scheduler::TargetInfo& Scheduler::targetInfo(Ref* target, bool paused) {
    auto [it, inserted] = targets_.try_emplace(target);
    if (inserted) {
        it->second.paused = paused;
    }
    return it->second;
}

Scheduler::TimerEntry* Scheduler::findTimer(SEL_SCHEDULE selector, const Ref* target) const {
    auto it = targets_.find(target);
    if (it == targets_.end()) {
        return nullptr;
    }
    for (TimerEntry* t : it->second.timers) {
        if (t->selector == selector) {
            return t;
        }
    }
    return nullptr;
}

// Drops the info once nothing is scheduled, and the paused state goes with it. Dead entries may
// then hold a dangling info pointer, so test dead before reading info.
void Scheduler::forget(Ref* target) {
    auto it = targets_.find(target);
    if (it != targets_.end() && !it->second.update && it->second.timers.empty()) {
        targets_.erase(it);
    }
}

void Scheduler::kill(UpdateEntry* entry) {
    Ref* target = entry->target;
    entry->dead = true;
    entry->info->update = nullptr;
    forget(target);
    target->release();  // last: it may destroy the target, which may call back in here
}

void Scheduler::kill(TimerEntry* entry) {
    Ref* target = entry->target;
    entry->dead = true;
    auto& timers = entry->info->timers;
    timers.erase(std::find(timers.begin(), timers.end(), entry));
    forget(target);
    target->release();
}

void Scheduler::scheduleUpdate(Ref* target, int priority, bool paused,
                               std::function<void(float)> fn) {
    TargetInfo& info = targetInfo(target, paused);
    if (info.update) {
        if (info.update->priority == priority) {
            return;
        }
        // Re-sorted by scheduling it again; held meanwhile, as the scheduler may be its owner.
        target->retain();
        kill(info.update);
        scheduleUpdate(target, priority, paused, std::move(fn));
        target->release();
        return;
    }
    target->retain();
    // The entry is owned by one of the lists; the info only borrows the pointer.
    auto entry = std::make_unique<UpdateEntry>(UpdateEntry{target, &info, std::move(fn), priority});
    info.update = entry.get();
    if (inUpdate_) {
        newUpdates_.push_back(std::move(entry));
    } else {
        // upper_bound places the entry after those of equal priority: adding 0 to priorities 0, 0,
        // 5 inserts at index 2.
        auto at = std::upper_bound(
            updates_.begin(), updates_.end(), priority,
            [](int p, const std::unique_ptr<UpdateEntry>& e) { return p < e->priority; });
        updates_.insert(at, std::move(entry));
    }
}

void Scheduler::unscheduleUpdate(Ref* target) {
    auto it = targets_.find(target);
    if (it != targets_.end() && it->second.update) {
        kill(it->second.update);
    }
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned repeat,
                         float delay, bool paused) {
    if (TimerEntry* existing = findTimer(selector, target)) {
        // The elapsed time is kept, so a timer 0.4 s into a 1 s interval that is changed to 0.3 s
        // comes due on its next unpaused update.
        existing->interval = interval;
        return;
    }
    TargetInfo& info = targetInfo(target, paused);
    target->retain();
    auto entry =
        std::make_unique<TimerEntry>(TimerEntry{target, &info, selector, interval, repeat, delay});
    info.timers.push_back(entry.get());
    (inUpdate_ ? newTimers_ : timers_).push_back(std::move(entry));
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (TimerEntry* t = findTimer(selector, target)) {
        kill(t);
    }
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, const Ref* target) const {
    return findTimer(selector, target) != nullptr;
}

bool Scheduler::isUpdateScheduled(const Ref* target) const {
    auto it = targets_.find(target);
    return it != targets_.end() && it->second.update;
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) {
        return;  // the common case: a node that never scheduled anything
    }
    // Take the target's entries out before releasing anything: a release may destroy it.
    TargetInfo info = std::move(it->second);
    targets_.erase(it);
    // One release per entry matches the retain made when it was scheduled. They are counted first
    // so that the loop below touches nothing but the target.
    int references = 0;
    if (info.update) {
        info.update->dead = true;
        ++references;
    }
    for (TimerEntry* t : info.timers) {
        t->dead = true;
        ++references;
    }
    while (references-- > 0) {
        target->release();
    }
}

void Scheduler::unscheduleAll() {
    // The targets are copied out because unscheduleAllForTarget erases from the map, which would
    // break the iteration.
    std::vector<Ref*> targets;
    for (auto& [target, info] : targets_) {
        targets.push_back(const_cast<Ref*>(target));
    }
    for (Ref* target : targets) {
        unscheduleAllForTarget(target);
    }
    // During update() the entry being called must stay allocated and the indexes must not shift;
    // update() compacts when it finishes.
    if (!inUpdate_) {
        compact();
    }
}

// Has no effect on a target with nothing scheduled: the pause is not remembered for later.
void Scheduler::pauseTarget(Ref* target) {
    auto it = targets_.find(target);
    if (it != targets_.end()) {
        it->second.paused = true;
    }
}

void Scheduler::resumeTarget(Ref* target) {
    auto it = targets_.find(target);
    if (it != targets_.end()) {
        it->second.paused = false;
    }
}

bool Scheduler::isTargetPaused(const Ref* target) const {
    auto it = targets_.find(target);
    return it != targets_.end() && it->second.paused;
}

void Scheduler::performInEngineThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    engineThreadQueue_.push_back(std::move(fn));
}

void Scheduler::runEngineThreadFunctions() {
    std::vector<std::function<void()>> run;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Swapping lets the functions run without the lock, so one may queue another without
        // deadlocking; that one waits for the next run.
        run.swap(engineThreadQueue_);
    }
    for (auto& fn : run) {
        fn();
    }
}

void Scheduler::discardEngineThreadFunctions() {
    // Declared outside the locked block so that the functions, and whatever they captured, are
    // destroyed after the mutex is released.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        dropped.swap(engineThreadQueue_);
    }
}

void Scheduler::update(float dt) {
    inUpdate_ = true;
    // By index over lists that only grow in their `new` twins while this runs; entries are
    // heap-allocated, so a pointer stays valid until compact().
    for (size_t i = 0; i < updates_.size(); ++i) {
        UpdateEntry* e = updates_[i].get();
        if (!e->dead && !e->info->paused) {
            // Held through its own callback, which may unschedule it or remove its node; the
            // entry itself (and so `fn`) lives until compact().
            Ref* target = e->target;
            target->retain();
            e->fn(dt);
            target->release();
        }
    }
    for (size_t i = 0; i < timers_.size(); ++i) {
        TimerEntry* t = timers_[i].get();
        if (t->dead || t->info->paused) {
            continue;
        }
        t->elapsed += dt;
        t->sinceCall += dt;
        // The delay replaces the interval for the first call only: delay 2 and interval 0.5 come
        // due at 2, 2.5, 3 and so on.
        const double due = t->timesRun == 0 && t->delay > 0.0f ? t->delay : t->interval;
        if (!timeReached(t->elapsed, due)) {
            continue;
        }
        // Measured apart from elapsed, which is cut back to keep the phase and so no longer tells
        // the time since the last call.
        const auto passed = static_cast<float>(t->sinceCall);
        t->sinceCall = 0.0;
        // Keep the phase: the overshoot counts towards the next interval.
        t->elapsed -= due;
        // Zero means every frame, so there is no phase to keep, and the division below must not
        // see it.
        if (t->interval <= 0.0f) {
            t->elapsed = 0.0;
        } else if (timeReached(t->elapsed, t->interval)) {
            // A long frame passed more due times than this one call: drop them, keep the phase.
            t->elapsed -= t->interval * std::floor((t->elapsed + kTimeTolerance) / t->interval);
        }
        ++t->timesRun;
        Ref* target = t->target;
        const SEL_SCHEDULE selector = t->selector;
        target->retain();  // alive through its own callback, as above
        // The first call is not counted as a repeat: with repeat 2, timesRun reaches 3 on the
        // third call, and 3 > 2 ends the timer.
        if (t->repeat != kRepeatForever && t->timesRun > t->repeat) {
            kill(t);  // the last call: unscheduled before it runs, so it may schedule itself anew
        }
        (target->*selector)(passed);
        target->release();
    }
    inUpdate_ = false;
    compact();
}

// Must not run inside update()'s loops, as it frees entries and shifts indexes. Dead entries go
// first, then the frame's new ones join: updates by priority behind their equals, timers at the
// end. New entries already unscheduled are freed by the clear() calls.
void Scheduler::compact() {
    auto isDead = [](const auto& e) { return e->dead; };
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), isDead), updates_.end());
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), isDead), timers_.end());
    for (auto& e : newUpdates_) {
        if (!e->dead) {
            auto at = std::upper_bound(
                updates_.begin(), updates_.end(), e->priority,
                [](int p, const std::unique_ptr<UpdateEntry>& u) { return p < u->priority; });
            updates_.insert(at, std::move(e));
        }
    }
    newUpdates_.clear();
    for (auto& e : newTimers_) {
        if (!e->dead) {
            timers_.push_back(std::move(e));
        }
    }
    newTimers_.clear();
}

}  // namespace engine
