#include "engine/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using engine::WorkerPool;

namespace {

// Every part runs exactly once per job, also for a job run the moment the pool is made (before
// its threads are scheduled) and for jobs with fewer parts than threads, and a job's writes are
// all there when run returns.
TEST(EngineCoreWorkerPool, RunsEveryPartOnceAndReturnsWhenAllAreDone) {
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        EXPECT_EQ(pool.getThreads(), threads);
        for (const int parts : {0, 1, 3, 64}) {
            for (int round = 0; round < 20; ++round) {
                std::vector<int> runs(static_cast<size_t>(parts), 0);
                std::atomic<int> total{0};
                pool.run(parts, [&](int part) {
                    ++runs[static_cast<size_t>(part)];
                    total.fetch_add(1);
                });
                EXPECT_EQ(total.load(), parts);
                for (int count : runs) {
                    ASSERT_EQ(count, 1);
                }
            }
        }
    }
    for (int made = 0; made < 50; ++made) {
        WorkerPool pool(4);
        std::atomic<int> total{0};
        pool.run(8, [&](int) { total.fetch_add(1); });
        EXPECT_EQ(total.load(), 8);
    }
}

}  // namespace
