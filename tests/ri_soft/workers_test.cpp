// The software renderer's band workers: every job of a run exactly once, the caller
// back only when all are done, and nothing of a finished run touched again by a
// thread that woke late (runs of different sizes follow each other at once, each
// with its own job and results on the caller's stack).
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "workers.h"

namespace {

using mirvo::soft::Workers;

TEST(SoftWorkers, EveryJobRunsOnceAndIsDoneWhenRunReturns) {
    for (int32_t threads : {1, 2, 3, 4}) {
        Workers workers;
        workers.start(threads);
        ASSERT_EQ(workers.threads(), threads);
        for (int32_t round = 0; round < 600; ++round) {
            // Sizes that change each time: a late thread reading the previous size
            // would claim jobs past its end.
            const int32_t count = 1 + (round * 37) % 150;
            std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(count));
            std::vector<int32_t> written(static_cast<size_t>(count), 0);
            workers.run(count, [&](int32_t job) {
                runs[static_cast<size_t>(job)].fetch_add(1, std::memory_order_relaxed);
                written[static_cast<size_t>(job)] = job + 1;  // read back without atomics
            });
            for (int32_t job = 0; job < count; ++job) {
                ASSERT_EQ(runs[static_cast<size_t>(job)].load(), 1)
                    << "job " << job << " of " << count << " on " << threads << " threads";
                ASSERT_EQ(written[static_cast<size_t>(job)], job + 1);
            }
        }
    }
}

TEST(SoftWorkers, RestartingKeepsRunsApart) {
    Workers workers;
    for (int32_t threads : {3, 1, 2, 2}) {
        workers.start(threads);
        for (int32_t round = 0; round < 50; ++round) {
            std::atomic<int32_t> done{0};
            workers.run(12, [&](int32_t) { done.fetch_add(1, std::memory_order_relaxed); });
            ASSERT_EQ(done.load(), 12);
        }
    }
    workers.stop();
    std::atomic<int32_t> alone{0};
    workers.run(5, [&](int32_t) { alone.fetch_add(1, std::memory_order_relaxed); });
    EXPECT_EQ(alone.load(), 5);
}

}  // namespace
