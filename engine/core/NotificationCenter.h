#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Ref;

// Posted when the app comes back to the foreground (after the engine's textures were reloaded).
inline constexpr const char* kEventComeToForeground = "event_come_to_foreground";

// Named notifications on the engine thread. Observers are identified by an owner pointer (not
// retained); observers added or removed while a notification is posted take effect for later
// posts, and a removed observer is never called again.
class NotificationCenter {
public:
    static NotificationCenter& getInstance();
    // Drops every observer (tests).
    static void destroyInstance();

    void addObserver(const void* owner, const std::string& name, std::function<void(Ref*)> fn);
    void removeObserver(const void* owner, const std::string& name);
    void removeAllObservers(const void* owner);
    // Calls the observers of `name` in the order they were added; `object` is passed along.
    void postNotification(const std::string& name, Ref* object = nullptr);
    size_t observerCount(const std::string& name) const;

private:
    NotificationCenter() = default;
    struct Observer {
        const void* owner;
        std::string name;
        std::function<void(Ref*)> fn;
        uint64_t id;
        bool dead = false;
    };
    void sweep();
    std::vector<Observer> observers_;
    uint64_t nextId_ = 0;
    int posting_ = 0;
};

}  // namespace engine
