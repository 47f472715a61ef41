/*
 * Counts an object's references, deletes it at zero and tracks how many of them the autorelease
 * pool holds.
 */
#include "engine/core/Ref.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/AutoreleasePool.h"

namespace engine {

Ref::~Ref() = default;

void Ref::retain() {
    ++referenceCount_;
}

void Ref::release() {
    if (referenceCount_ == 0) {
        std::fputs("engine: release of an object with no references\n", stderr);
        std::abort();
    }
    if (--referenceCount_ == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    // A new object has 1 reference and 0 pending, so one call passes; a second finds 1 >= 1 unless
    // a retain came between.
    if (pendingAutoreleases_ >= referenceCount_) {
        std::fputs(
            "engine: autorelease of an object whose every reference the pool already holds "
            "ignored\n",
            stderr);
        return this;
    }
    ++pendingAutoreleases_;
    AutoreleasePool::getInstance().addObject(this);
    return this;
}

}  // namespace engine
