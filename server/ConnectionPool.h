/*
 * Lends out database connections to threads. The pool owns them in owned_, while idle_ lists those
 * free at the moment; Borrow takes one from idle_ and the Lease's destructor puts it back. One
 * mutex guards both lists, and the pool must outlive its leases.
 */
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// A fixed set of database connections; Borrow waits for a free one and the lease gives it back.
// As many connections as worker threads, so a request never waits for another's connection.
template <class Connection>
class ConnectionPool {
public:
    class Lease {
    public:
        Lease(ConnectionPool& pool, Connection* c) : pool_(&pool), c_(c) {}
        // The emptied source gives nothing back, so a connection returns to the pool once.
        Lease(Lease&& other) noexcept : pool_(other.pool_), c_(other.c_) { other.c_ = nullptr; }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (c_) {
                pool_->GiveBack(c_);
            }
        }
        Connection* operator->() const { return c_; }
        Connection& operator*() const { return *c_; }

    private:
        ConnectionPool* pool_;
        Connection* c_;
    };

    void Add(std::unique_ptr<Connection> c) {
        std::lock_guard<std::mutex> l(mutex_);
        idle_.push_back(c.get());
        owned_.push_back(std::move(c));
    }
    bool Empty() const {
        std::lock_guard<std::mutex> l(mutex_);
        return owned_.empty();
    }
    // No lease may be out: it would point to a destroyed connection and later put it back in
    // idle_.
    void Clear() {
        std::lock_guard<std::mutex> l(mutex_);
        idle_.clear();
        owned_.clear();
    }
    Lease Borrow() {
        std::unique_lock<std::mutex> l(mutex_);
        // The condition is tested again after each wake-up, since another thread may have taken
        // the connection first.
        ready_.wait(l, [this] { return !idle_.empty(); });
        Connection* c = idle_.back();
        idle_.pop_back();
        return Lease(*this, c);
    }

private:
    void GiveBack(Connection* c) {
        {
            std::lock_guard<std::mutex> l(mutex_);
            idle_.push_back(c);
        }
        // After the unlock, so the woken thread need not wait for the mutex.
        ready_.notify_one();
    }

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Connection*> idle_;
    std::vector<std::unique_ptr<Connection>> owned_;
};
