/*
 * Checks that the tick, calendar and random sources can be replaced by functions and restored with
 * nullptr. A seeded generator repeats its sequence and stays between 0 and RandomMax.
 */
#include "Core/Time/Clock.h"

#include "Core/Time/Random.h"

#include <gtest/gtest.h>

using namespace Vl::Core::Time;

TEST(ClockTest, SourcesCanBeReplacedAndRestored)
{
    std::uint32_t real = GetTickCount();
    SetTickSource([] { return std::uint32_t(12250); });
    SetCalendarSource([] { return std::time_t(1000); });
    EXPECT_EQ(GetTickCount(), 12250u);
    EXPECT_EQ(GetCalendarTime(), 1000);
    SetTickSource(nullptr);
    SetCalendarSource(nullptr);
    // Once restored, real readings resume; ticks are not earlier than the reading taken before the
    // override.
    EXPECT_GE(GetTickCount(), real);
    EXPECT_GT(GetCalendarTime(), 1000);
}

TEST(ClockTest, RandomRestartsWithItsSeedAndStaysInRange)
{
    SeedRandom(42);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(Random());
        ASSERT_GE(first.back(), 0);
        ASSERT_LE(first.back(), RandomMax);
    }
    SeedRandom(42);
    for (int value : first) {
        ASSERT_EQ(Random(), value);
    }
    // The C standard's example generator: seed 1 starts with 16838.
    SeedRandom(1);
    EXPECT_EQ(Random(), 16838);

    SetRandomSource([] { return 99999; });
    // A source value above the range comes back as RandomMax.
    EXPECT_EQ(Random(), RandomMax);
    // Restored so later tests draw from the seeded generator.
    SetRandomSource(nullptr);
}
