/*
 * Keeps one flat list of observers and calls those whose name matches a post, in the order they
 * were added. Removal only marks an entry dead, and the sweep that follows erases it once no post
 * is running. That keeps indexes valid while callbacks add, remove or post again.
 */
#include "engine/core/NotificationCenter.h"

#include <algorithm>

namespace engine {

namespace {
NotificationCenter* instance = nullptr;
}

NotificationCenter& NotificationCenter::getInstance() {
    if (!instance) {
        instance = new NotificationCenter;
    }
    return *instance;
}

void NotificationCenter::destroyInstance() {
    delete instance;
    instance = nullptr;
}

void NotificationCenter::addObserver(const void* owner, const std::string& name,
                                     std::function<void(Ref*)> fn) {
    // Duplicates are kept: the same owner and name added twice is called twice per post, and one
    // removeObserver drops both.
    observers_.push_back(Observer{owner, name, std::move(fn), nextId_++});
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    for (Observer& o : observers_) {
        if (o.owner == owner && o.name == name) {
            o.dead = true;
        }
    }
    sweep();
}

void NotificationCenter::removeAllObservers(const void* owner) {
    for (Observer& o : observers_) {
        if (o.owner == owner) {
            o.dead = true;
        }
    }
    sweep();
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    ++posting_;
    // Observers added by a callback land beyond `count` and wait for the next post.
    const size_t count = observers_.size();
    for (size_t i = 0; i < count; ++i) {
        if (!observers_[i].dead && observers_[i].name == name) {
            // The copy also matters when the callback adds an observer, since push_back may
            // reallocate the vector.
            std::function<void(Ref*)> fn = observers_[i].fn;  // the callback may remove itself
            fn(object);
        }
    }
    --posting_;
    sweep();
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<size_t>(
        std::count_if(observers_.begin(), observers_.end(),
                      [&](const Observer& o) { return !o.dead && o.name == name; }));
}

void NotificationCenter::sweep() {
    // Posts nest: an inner post ends with posting_ at 1 and erases nothing, and the outer one
    // sweeps at 0.
    if (posting_ > 0) {
        return;
    }
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [](const Observer& o) { return o.dead; }),
                     observers_.end());
}

}  // namespace engine
