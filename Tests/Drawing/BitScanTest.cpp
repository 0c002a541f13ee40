/*
 * Checks HighestSetBit and LowestSetBit, which give the index of the top and bottom set bit of a
 * 32-bit mask, or -1 for an empty mask. They are compared with plain loops over all 32 bits on
 * edge masks, on each single bit with the runs above and below it, and on seeded random masks.
 */
#include "Core/Drawing/BitScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using namespace Vl::Core::Drawing;

namespace {

// Keeps overwriting the result while scanning upwards, so the last set bit found is the highest.
int HighestByLoop(std::uint32_t mask)
{
    int result = -1;
    for (int bit = 0; bit < 32; ++bit) {
        if (mask & (1u << bit)) {
            result = bit;
        }
    }
    return result;
}

int LowestByLoop(std::uint32_t mask)
{
    for (int bit = 0; bit < 32; ++bit) {
        if (mask & (1u << bit)) {
            return bit;
        }
    }
    return -1;
}

} // namespace

TEST(BitScanTest, EmptyMaskGivesMinusOne)
{
    EXPECT_EQ(HighestSetBit(0), -1);
    EXPECT_EQ(LowestSetBit(0), -1);
    EXPECT_EQ(HighestSetBit(1), 0);
    EXPECT_EQ(LowestSetBit(1), 0);
    EXPECT_EQ(HighestSetBit(0x80000000u), 31);
    EXPECT_EQ(LowestSetBit(0x80000000u), 31);
}

TEST(BitScanTest, EverySingleBitAndItsSurroundingsMatchALoop)
{
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t single = 1u << bit;
        EXPECT_EQ(HighestSetBit(single), bit);
        EXPECT_EQ(LowestSetBit(single), bit);
        // All bits at and above, and all bits at and below.
        const std::uint32_t above = ~(single - 1);
        // For bit 3, single is 8: above is ~7, covering bits 3 to 31, and below is 8 | 7, covering
        // bits 0 to 3.
        const std::uint32_t below = single | (single - 1);
        EXPECT_EQ(HighestSetBit(above), 31) << bit;
        EXPECT_EQ(LowestSetBit(above), bit) << bit;
        EXPECT_EQ(HighestSetBit(below), bit) << bit;
        EXPECT_EQ(LowestSetBit(below), 0) << bit;
    }
}

TEST(BitScanTest, RandomMasksMatchALoop)
{
    // A fixed seed keeps the masks the same on every run.
    std::mt19937 engine(77);
    for (int i = 0; i < 20000; ++i) {
        // Thin masks as well as dense ones: and-ing random words clears most bits.
        std::uint32_t mask = engine();
        // Between zero and four extra words are and-ed in, so the expected share of set bits falls
        // from a half to a thirty-second.
        for (int k = i % 5; k > 0; --k) {
            mask &= engine();
        }
        EXPECT_EQ(HighestSetBit(mask), HighestByLoop(mask)) << std::hex << mask;
        EXPECT_EQ(LowestSetBit(mask), LowestByLoop(mask)) << std::hex << mask;
    }
}
