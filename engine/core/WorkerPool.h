#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// A few threads made once that run the parts of one job together with the calling thread, so a
// frame's work can be split without starting threads every frame. The job's parts must not touch
// each other's data; `run` returns when all of them are done, and everything they wrote is then
// visible to the caller.
class WorkerPool {
public:
    // `threads` counts the caller: 1 (or less) makes no threads and runs every part in `run`.
    explicit WorkerPool(int threads);
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int getThreads() const { return static_cast<int>(workers_.size()) + 1; }
    // The cores this process may run on (its CPU affinity), at least 1: a process pinned to one
    // core gains nothing from more threads, only their hand-overs.
    static int usableCores();

    // Calls job(i) once for every i in [0, parts), parts taken in order by whichever thread is
    // free. Not reentrant: one job at a time, from one thread.
    void run(int parts, const std::function<void(int)>& job);

private:
    void work();
    void takeParts(const std::function<void(int)>& job, int parts);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(int)>* job_ = nullptr;
    int parts_ = 0;
    int busy_ = 0;  // workers not yet done with the current job
    uint64_t generation_ = 0;
    bool stopping_ = false;
    std::atomic<int> next_{0};
};

}  // namespace engine
