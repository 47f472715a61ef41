/*
 * Parks raw reference pointers in a vector and gives each entry one release when drained, going
 * round again until releasing adds nothing new.
 */
#include "engine/core/AutoreleasePool.h"

#include <algorithm>

#include "engine/core/Ref.h"

namespace engine {

AutoreleasePool& AutoreleasePool::getInstance() {
    // Never destroyed: objects may still be autoreleased from static destructors at exit.
    static AutoreleasePool* pool = new AutoreleasePool;
    return *pool;
}

void AutoreleasePool::addObject(Ref* object) {
    objects_.push_back(object);
}

void AutoreleasePool::clear() {
    while (!objects_.empty()) {
        std::vector<Ref*> draining;
        // Releasing may add objects; swapping first keeps such push_backs from invalidating this
        // loop.
        draining.swap(objects_);
        for (Ref* object : draining) {
            // Counted down before release(), which may destroy the object.
            --object->pendingAutoreleases_;
            object->release();
        }
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace engine
