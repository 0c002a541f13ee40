#include "D3d9/Raster/TileScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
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
