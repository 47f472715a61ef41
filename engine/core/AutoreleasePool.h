#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

// Holds the references handed over by autorelease() and releases them when drained. The director
// drains it as the last step of every frame; tests may drain it themselves.
class AutoreleasePool {
public:
    static AutoreleasePool& getInstance();

    // Releases every held reference once, in the order they were added. Objects autoreleased while
    // draining (by a destructor) are released in the same call.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return objects_.size(); }

private:
    friend class Ref;  // objects come in through Ref::autorelease, which counts them
    AutoreleasePool() = default;
    void addObject(Ref* object);
    std::vector<Ref*> objects_;
};

}  // namespace engine
