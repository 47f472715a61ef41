/*
 * Deletes an object when its reference count reaches zero, and counts the references owed to the
 * pool so that autorelease cannot promise more than exist.
 */
#include "engine/core/Ref.h"

#include <cstdlib>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Log.h"

namespace engine {

Ref::~Ref() = default;

void Ref::retain() {
    ++referenceCount_;
}

void Ref::release() {
    if (referenceCount_ == 0) {
        writeLog(LogLevel::Error, "engine: release of an object with no references");
        std::abort();
    }
    if (--referenceCount_ == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    // A new object (1 reference, 0 pending) passes; a second call finds 1 >= 1 and is refused
    // unless a retain came between.
    if (pendingAutoreleases_ >= referenceCount_) {
        writeLog(LogLevel::Warning,
                 "engine: autorelease of an object whose every reference the pool already holds "
                 "ignored");
        return this;
    }
    ++pendingAutoreleases_;
    AutoreleasePool::getInstance().addObject(this);
    return this;
}

}  // namespace engine
