#include "engine/core/WorkerPool.h"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

namespace engine {

int WorkerPool::usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

WorkerPool::WorkerPool(int threads) {
    for (int i = 1; i < threads; ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void WorkerPool::takeParts(const std::function<void(int)>& job, int parts) {
    for (int part = next_.fetch_add(1); part < parts; part = next_.fetch_add(1)) {
        job(part);
    }
}

void WorkerPool::run(int parts, const std::function<void(int)>& job) {
    if (workers_.empty() || parts <= 1) {
        for (int part = 0; part < parts; ++part) {
            job(part);
        }
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        parts_ = parts;
        next_.store(0);
        busy_ = static_cast<int>(workers_.size());
        ++generation_;
    }
    wake_.notify_all();
    takeParts(job, parts);
    // Every worker checks in, even one that found no part left: the next job cannot start while
    // a worker still holds this one.
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
    job_ = nullptr;
}

void WorkerPool::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    // From the first job on, not from whatever is current when this thread gets going: a job
    // run before it started waits for it.
    uint64_t seen = 0;
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) {
            return;
        }
        seen = generation_;
        const std::function<void(int)>* job = job_;
        const int parts = parts_;
        lock.unlock();
        takeParts(*job, parts);
        lock.lock();
        if (--busy_ == 0) {
            finished_.notify_one();
        }
    }
}

}  // namespace engine
