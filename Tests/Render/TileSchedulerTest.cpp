#include "D3d9/Raster/TileScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using D3d9::Raster::TileScheduler;

TEST(TileSchedulerTest, RunsEveryJobOnceOnAKnownWorker)
{
    for (int workers : {1, 3, 8}) {
        TileScheduler scheduler(workers);
        ASSERT_EQ(workers, scheduler.Workers());
        for (int round = 0; round < 20; ++round) {
            std::vector<std::atomic<int>> runs(97);
            std::atomic<bool> badWorker{false};
            scheduler.Run(int(runs.size()), [&](int index, int worker) {
                ++runs[size_t(index)];
                if (worker < 0 || worker >= workers)
                    badWorker = true;
            });
            for (auto& n : runs)
                ASSERT_EQ(1, n.load()) << workers << " workers";
            EXPECT_FALSE(badWorker);
        }
        scheduler.Run(0, [](int, int) { FAIL() << "no job expected"; });
    }
}

// Jobs are dealt to the workers in runs; a worker whose job blocks must not hold back the rest
// of its run: the others take them over. Job 0 waits for every other job, so the call can only
// end if they ran elsewhere.
TEST(TileSchedulerTest, OtherWorkersTakeOverTheJobsOfABusyWorker)
{
    for (int workers : {2, 4}) {
        TileScheduler scheduler(workers);
        constexpr int Jobs = 64;
        std::atomic<int> finished{0};
        std::atomic<bool> gaveUp{false};
        scheduler.Run(Jobs, [&](int index, int) {
            if (index == 0) {
                // Bounded only so that a fault fails the test instead of hanging it.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (finished.load() < Jobs - 1) {
                    if (std::chrono::steady_clock::now() > deadline) {
                        gaveUp = true;
                        break;
                    }
                    std::this_thread::yield();
                }
            }
            ++finished;
        });
        EXPECT_FALSE(gaveUp) << workers << " workers";
        EXPECT_EQ(Jobs, finished.load());
    }
}

// Calls follow each other at once (the workers still awake from the last) and after pauses
// (the workers asleep); each call's job and counters live only during the call, so a worker that
// ran a finished call's job, or missed a call, would be caught (the sanitizers report the first,
// the counts the second).
TEST(TileSchedulerTest, BackToBackAndIdleCallsEachRunTheirOwnJobsOnce)
{
    for (int workers : {2, 8}) {
        TileScheduler scheduler(workers);
        for (int call = 0; call < 300; ++call) {
            if (call % 50 == 49)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const int count = 1 + call % 37;
            auto runs = std::make_unique<std::vector<std::atomic<int>>>(size_t(count));
            const int expected = call;
            std::atomic<bool> wrongCall{false};
            scheduler.Run(count, [&, expected](int index, int) {
                if (expected != call)
                    wrongCall = true;
                ++(*runs)[size_t(index)];
            });
            for (auto& n : *runs)
                ASSERT_EQ(1, n.load()) << workers << " workers, call " << call;
            ASSERT_FALSE(wrongCall);
        }
    }
}
