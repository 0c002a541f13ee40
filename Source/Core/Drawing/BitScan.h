#pragma once
// Index of the highest and lowest set bit of a 32-bit mask, found by halving the search range
// (16, 8, 4, 2, 1 bits) without a loop.

#include <cstdint>

namespace Vl::Core::Drawing {

// 0 .. 31, or -1 for an empty mask.
inline int HighestSetBit(std::uint32_t mask)
{
    if (mask == 0) {
        return -1;
    }
    int index = 0;
    if (mask & 0xffff0000u) {
        index += 16;
        mask >>= 16;
    }
    if (mask & 0xff00u) {
        index += 8;
        mask >>= 8;
    }
    if (mask & 0xf0u) {
        index += 4;
        mask >>= 4;
    }
    if (mask & 0xcu) {
        index += 2;
        mask >>= 2;
    }
    if (mask & 0x2u) {
        index += 1;
    }
    return index;
}

// 0 .. 31, or -1 for an empty mask.
inline int LowestSetBit(std::uint32_t mask)
{
    if (mask == 0) {
        return -1;
    }
    int index = 0;
    if ((mask & 0xffffu) == 0) {
        index += 16;
        mask >>= 16;
    }
    if ((mask & 0xffu) == 0) {
        index += 8;
        mask >>= 8;
    }
    if ((mask & 0xfu) == 0) {
        index += 4;
        mask >>= 4;
    }
    if ((mask & 0x3u) == 0) {
        index += 2;
        mask >>= 2;
    }
    if ((mask & 0x1u) == 0) {
        index += 1;
    }
    return index;
}

} // namespace Vl::Core::Drawing
