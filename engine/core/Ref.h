#pragma once

#include <cstddef>
#include <utility>

namespace engine {

// Intrusive reference count. A new object starts with one reference owned by its creator;
// `create()` functions hand that reference to the autorelease pool, so the object lives until the
// end of the current frame unless someone retains it (a parent node, a RefVector, a RefPtr).
// Engine thread only: the count is not atomic (other threads hand work over through
// Scheduler::performInEngineThread).
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Deletes the object when the last reference goes. Releasing an object with no references
    // left aborts: that is always a double release.
    void release();
    // Gives one reference to the autorelease pool, which releases it when the frame ends. Refused
    // (a message on stderr) when the pool already holds as many references as the object has:
    // a second autorelease of a new object would delete it twice.
    Ref* autorelease();
    unsigned getReferenceCount() const { return referenceCount_; }

protected:
    Ref() = default;

private:
    friend class AutoreleasePool;
    unsigned referenceCount_ = 1;
    unsigned pendingAutoreleases_ = 0;  // references the pool holds
};

// Owning pointer for members: retains what it holds, releases on reset and destruction.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : p_(p) {
        if (p_) {
            p_->retain();
        }
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& o) {
        RefPtr(o).swap(*this);
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept {
        RefPtr(std::move(o)).swap(*this);
        return *this;
    }
    RefPtr& operator=(T* p) {
        RefPtr(p).swap(*this);
        return *this;
    }

    void reset() {
        if (T* old = std::exchange(p_, nullptr)) {
            old->release();
        }
    }
    void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }
    bool operator!=(const RefPtr& o) const { return p_ != o.p_; }
    bool operator==(const T* p) const { return p_ == p; }
    bool operator!=(const T* p) const { return p_ != p; }

private:
    T* p_ = nullptr;
};

// Finishes a create(): autoreleases an object whose init succeeded, deletes one whose init failed.
template <class T>
T* autoreleased(T* object, bool initialised) {
    if (!initialised) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace engine
