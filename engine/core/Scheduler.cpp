#include "engine/core/Scheduler.h"

#include <algorithm>

namespace engine {

Scheduler::~Scheduler() {
    unscheduleAll();
}

Scheduler::TargetInfo* Scheduler::acquireTarget(Ref* target, bool paused) {
    auto [it, inserted] = targets_.try_emplace(target);
    TargetInfo& info = it->second;
    if (inserted) {
        info.paused = paused;
    }
    ++info.entries;
    target->retain();
    return &info;
}

void Scheduler::insertUpdate(UpdateEntry entry) {
    auto it = std::upper_bound(updates_.begin(), updates_.end(), entry.priority,
                               [](int p, const UpdateEntry& e) { return p < e.priority; });
    updates_.insert(it, std::move(entry));
}

void Scheduler::scheduleUpdate(Ref* target, int priority, bool paused,
                               std::function<void(float)> fn) {
    for (auto* list : {&updates_, &newUpdates_}) {
        for (UpdateEntry& e : *list) {
            if (e.target == target && !e.dead) {
                if (e.priority != priority) {
                    // Re-sort by taking it out and scheduling it again.
                    unscheduleUpdate(target);
                    scheduleUpdate(target, priority, paused, std::move(fn));
                }
                return;
            }
        }
    }
    UpdateEntry entry{target, acquireTarget(target, paused), std::move(fn), priority, nextOrder_++};
    if (inUpdate_) {
        newUpdates_.push_back(std::move(entry));
    } else {
        insertUpdate(std::move(entry));
    }
}

void Scheduler::unscheduleUpdate(Ref* target) {
    for (auto* list : {&updates_, &newUpdates_}) {
        for (UpdateEntry& e : *list) {
            if (e.target == target && !e.dead) {
                e.dead = true;
                needsSweep_ = true;
            }
        }
    }
    if (!inUpdate_) {
        sweep();
    }
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned repeat,
                         float delay, bool paused) {
    for (auto* list : {&timers_, &newTimers_}) {
        for (TimerEntry& e : *list) {
            if (e.target == target && e.selector == selector && !e.dead) {
                e.interval = interval;
                return;
            }
        }
    }
    TimerEntry entry{target, acquireTarget(target, paused), selector, interval, repeat, delay};
    if (inUpdate_) {
        newTimers_.push_back(entry);
    } else {
        timers_.push_back(entry);
    }
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    for (auto* list : {&timers_, &newTimers_}) {
        for (TimerEntry& e : *list) {
            if (e.target == target && e.selector == selector && !e.dead) {
                e.dead = true;
                needsSweep_ = true;
            }
        }
    }
    if (!inUpdate_) {
        sweep();
    }
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, const Ref* target) const {
    for (auto* list : {&timers_, &newTimers_}) {
        for (const TimerEntry& e : *list) {
            if (e.target == target && e.selector == selector && !e.dead) {
                return true;
            }
        }
    }
    return false;
}

bool Scheduler::isUpdateScheduled(const Ref* target) const {
    for (auto* list : {&updates_, &newUpdates_}) {
        for (const UpdateEntry& e : *list) {
            if (e.target == target && !e.dead) {
                return true;
            }
        }
    }
    return false;
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
    if (targets_.find(target) == targets_.end()) {
        return;  // the common case: a node that never scheduled anything
    }
    for (auto* list : {&updates_, &newUpdates_}) {
        for (UpdateEntry& e : *list) {
            if (e.target == target) {
                e.dead = true;
            }
        }
    }
    for (auto* list : {&timers_, &newTimers_}) {
        for (TimerEntry& e : *list) {
            if (e.target == target) {
                e.dead = true;
            }
        }
    }
    needsSweep_ = true;
    if (!inUpdate_) {
        sweep();
    }
}

void Scheduler::unscheduleAll() {
    for (auto* list : {&updates_, &newUpdates_}) {
        for (UpdateEntry& e : *list) {
            e.dead = true;
        }
    }
    for (auto* list : {&timers_, &newTimers_}) {
        for (TimerEntry& e : *list) {
            e.dead = true;
        }
    }
    needsSweep_ = true;
    if (!inUpdate_) {
        sweep();
    }
}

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
        run.swap(engineThreadQueue_);
    }
    for (auto& fn : run) {
        fn();
    }
}

void Scheduler::update(float dt) {
    inUpdate_ = true;
    // By index: callbacks may append to the lists' pending twins, never to these.
    for (size_t i = 0; i < updates_.size(); ++i) {
        if (!updates_[i].dead && !updates_[i].info->paused) {
            // A copy: the callback may unschedule (and so destroy) its own function object.
            std::function<void(float)> fn = updates_[i].fn;
            fn(dt);
        }
    }
    for (size_t i = 0; i < timers_.size(); ++i) {
        TimerEntry& t = timers_[i];
        if (t.dead || t.info->paused) {
            continue;
        }
        t.elapsed += dt;
        const float due = t.timesRun == 0 && t.delay > 0.0f ? t.delay : t.interval;
        if (t.elapsed < due) {
            continue;
        }
        const float passed = t.elapsed;
        t.elapsed = 0.0f;
        ++t.timesRun;
        if (t.repeat != kRepeatForever && t.timesRun > t.repeat) {
            t.dead = true;  // last call: gone before it runs, so it may schedule itself anew
            needsSweep_ = true;
        }
        Ref* target = t.target;
        SEL_SCHEDULE selector = t.selector;
        (target->*selector)(passed);  // `t` may dangle from here on
    }
    inUpdate_ = false;

    for (UpdateEntry& e : newUpdates_) {
        insertUpdate(std::move(e));
    }
    newUpdates_.clear();
    timers_.insert(timers_.end(), newTimers_.begin(), newTimers_.end());
    newTimers_.clear();
    sweep();
}

void Scheduler::sweep() {
    if (!needsSweep_ || inUpdate_) {
        return;
    }
    needsSweep_ = false;
    std::vector<Ref*> released;
    auto dropDead = [&](auto& list) {
        auto keep = std::remove_if(list.begin(), list.end(), [&](const auto& e) {
            if (e.dead) {
                released.push_back(e.target);
            }
            return e.dead;
        });
        list.erase(keep, list.end());
    };
    dropDead(updates_);
    dropDead(newUpdates_);
    dropDead(timers_);
    dropDead(newTimers_);
    drop(released);
}

void Scheduler::drop(std::vector<Ref*>& released) {
    // The lists are consistent now; releasing may destroy a target, whose destructor may call
    // back into the scheduler.
    for (Ref* target : released) {
        auto it = targets_.find(target);
        if (it != targets_.end() && --it->second.entries == 0) {
            targets_.erase(it);
        }
    }
    for (Ref* target : released) {
        target->release();
    }
}

}  // namespace engine
