#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

// The game's object array: an ordered list that retains what it holds. Iterate over a copy
// (`RefVector copy = list;`) when the loop body may change the list.
template <class T>
class RefVector {
public:
    using const_iterator = typename std::vector<T*>::const_iterator;

    RefVector() = default;
    RefVector(std::initializer_list<T*> items) {
        for (T* item : items) {
            pushBack(item);
        }
    }
    RefVector(const RefVector& o) : items_(o.items_) { retainAll(); }
    RefVector(RefVector&& o) noexcept : items_(std::move(o.items_)) { o.items_.clear(); }
    RefVector& operator=(const RefVector& o) {
        if (this != &o) {
            RefVector copy(o);
            std::swap(items_, copy.items_);
        }
        return *this;
    }
    RefVector& operator=(RefVector&& o) noexcept {
        std::swap(items_, o.items_);
        return *this;
    }
    ~RefVector() { clear(); }

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T* at(size_t index) const { return items_.at(index); }
    T* operator[](size_t index) const { return items_[index]; }
    T* front() const { return items_.front(); }
    T* back() const { return items_.back(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const std::vector<T*>& items() const { return items_; }

    bool contains(const T* item) const {
        return std::find(items_.begin(), items_.end(), item) != items_.end();
    }
    // Index of the first occurrence, or -1.
    long getIndex(const T* item) const {
        auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? -1 : static_cast<long>(it - items_.begin());
    }

    void pushBack(T* item) {
        item->retain();
        items_.push_back(item);
    }
    void insert(size_t index, T* item) {
        item->retain();
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
    }
    // Replaces the item at `index`, retaining the new one before releasing the old one.
    void replace(size_t index, T* item) {
        item->retain();
        std::swap(items_[index], item);
        item->release();
    }
    void popBack() {
        T* last = items_.back();
        items_.pop_back();
        last->release();
    }
    void erase(size_t index) {
        T* item = items_[index];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        item->release();
    }
    // Removes the first occurrence; false when the item is not held.
    bool eraseObject(const T* item) {
        long index = getIndex(item);
        if (index < 0) {
            return false;
        }
        erase(static_cast<size_t>(index));
        return true;
    }
    void clear() {
        std::vector<T*> old;
        old.swap(items_);
        for (T* item : old) {
            item->release();
        }
    }

private:
    void retainAll() {
        for (T* item : items_) {
            item->retain();
        }
    }
    std::vector<T*> items_;
};

}  // namespace engine
