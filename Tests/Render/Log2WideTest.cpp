// The sixteen-lane logarithm against the C library's, bit for bit. (Every positive finite float
// was checked once outside the suite; here a dense sample: the arguments near 1, where two
// roundings part most often, a sweep of the whole range and the edges of the steps.)

#include "D3d9/Raster/Log2Wide.h"

#include "InstructionPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using D3d9::Raster::Log2Wide;
using RenderTest::InstructionPath;

TEST(Log2WideTest, GivesTheLibrarysBitsForEveryKindOfPositiveFiniteFloat)
{
    if (InstructionPath::Widest() != InstructionPath::Path::Avx512)
        GTEST_SKIP() << "the wide logarithm runs only with AVX-512";
    // On such a processor its steps are those of the C library: a failure here means the library
    // rounds differently (the sampler then falls back to it) or a step is wrong. The sampler
    // uses it on the AVX-512 path only.
    RenderTest::PathGuard guard;
    InstructionPath::Use(InstructionPath::Path::Avx512);
    EXPECT_TRUE(Log2Wide::Usable());
    InstructionPath::Use(InstructionPath::Path::Avx2);
    EXPECT_FALSE(Log2Wide::Usable());
    std::vector<std::uint32_t> bits;
    for (std::uint32_t b = 0x3F000000u; b < 0x40000000u; b += 3) // [0.5, 2)
        bits.push_back(b);
    for (std::uint32_t b = 1; b < 0x7F800000u; b += 1021) // subnormals to the largest float
        bits.push_back(b);
    // The edges: subnormal and normal ends, 1 and its neighbours, the largest float, and both
    // sides of every subinterval boundary of the mantissa at a few exponents.
    for (std::uint32_t b : {0x00000001u, 0x007FFFFFu, 0x00800000u, 0x00800001u, 0x3F7FFFFFu,
                            0x3F800000u, 0x3F800001u, 0x7F7FFFFFu})
        bits.push_back(b);
    for (std::uint32_t exponent : {0x00800000u, 0x1F000000u, 0x3F000000u, 0x3F800000u,
                                   0x4B000000u, 0x7E800000u})
        for (std::uint32_t j = 0; j < 16; ++j) {
            const std::uint32_t edge = 0x3F330000u - 0x3F000000u + exponent + (j << 19);
            bits.push_back(edge - 1);
            bits.push_back(edge);
        }
    while (bits.size() % Log2Wide::Lanes != 0)
        bits.push_back(0x3F800000u);
    std::vector<float> in(bits.size()), out(bits.size());
    std::memcpy(in.data(), bits.data(), sizeof(float) * bits.size());
    for (std::size_t first = 0; first < in.size(); first += Log2Wide::Lanes)
        Log2Wide::Run(in.data() + first, out.data() + first);
    int wrong = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float expected = std::log2(in[i]);
        if (std::memcmp(&expected, &out[i], sizeof(float)) != 0 && ++wrong <= 5)
            ADD_FAILURE() << std::hexfloat << "log2(" << in[i] << ") = " << out[i]
                          << ", the library gives " << expected;
    }
    EXPECT_EQ(0, wrong);
}
