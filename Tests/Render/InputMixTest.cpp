#include "D3d9/Raster/InputMix.h"

#include "InstructionPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using D3d9::Raster::InputMix;

namespace {

constexpr int Width = 64;
constexpr int Blocks = 5;
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Values that take every path of the sums: signed zeros (0 + -0 is +0), tiny and huge numbers
// (rounding, overflow to infinity), infinities and NaN.
const float Values[] = {0.0f,   -0.0f, 1.0f,  -2.5f,  0.1f, 3e38f, -3e38f, 1e-40f,
                        -1e-40f, Inf,  -Inf,  NaN,    7.0f, 1e-7f, -0.3f,  65504.0f};
const float Weights[] = {0.0f, -0.0f, 1.0f, 0.5f, 0.25f, 1e-30f, 0.999999f, 0.3333333f};

using RenderTest::InstructionPath;

} // namespace

// Every input of a block at once gives each lane what the run-of-lanes loop gives it, bit for
// bit, for one to four components and several inputs side by side; rows past an input's
// components are left alone (they hold the next input's values or the program's own).
TEST(InputMixTest, BlocksGiveTheBitsOfTheLaneLoop)
{
    if (InstructionPath::Widest() != InstructionPath::Path::Avx512)
        GTEST_SKIP() << "no AVX-512 on this processor";
    // Each block's three vertices: 8 floats each (two inputs of four), values from the table.
    std::vector<float> data(3 * Blocks * 8);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = Values[(i * 7 + i / 16) % std::size(Values)];
    std::vector<float> weights[3];
    for (int k = 0; k < 3; ++k) {
        weights[k].resize(4 * Blocks);
        for (size_t l = 0; l < weights[k].size(); ++l)
            weights[k][l] = Weights[(l * (k + 3) + k) % std::size(Weights)];
    }
    std::vector<const float*> vertex(3 * Blocks);
    for (int b = 0; b < Blocks; ++b)
        for (int k = 0; k < 3; ++k)
            vertex[size_t(3 * b + k)] = data.data() + (3 * b + (k + b) % 3) * 8;
    const float* w[3] = {weights[0].data(), weights[1].data(), weights[2].data()};

    for (int components = 1; components <= 4; ++components) {
        SCOPED_TRACE(components);
        // Two inputs: the first at offset 0 with the components given, the second at offset 4
        // with all four, their rows one after the other as in the program's slots.
        std::vector<float> blocks(8 * Width, 42.0f), lanes(8 * Width, 42.0f);
        const InputMix::Input inputs[2] = {{0, components, blocks.data()},
                                           {4, 4, blocks.data() + 4 * Width}};
        InputMix::Blocks(w, vertex.data(), 1, Blocks, inputs, 2, Width);
        // The lane loop's copy of every instruction path.
        RenderTest::PathGuard guard;
        for (InstructionPath::Path path : RenderTest::RunnablePaths()) {
            SCOPED_TRACE(InstructionPath::Name(InstructionPath::Use(path)));
            std::fill(lanes.begin(), lanes.end(), 42.0f);
            for (int b = 1; b < Blocks; ++b)
                for (const InputMix::Input& input : inputs)
                    for (int c = 0; c < input.Components; ++c) {
                        const int at = input.Offset + c;
                        InputMix::Lanes(w[0] + 4 * b, w[1] + 4 * b, w[2] + 4 * b,
                                        vertex[size_t(3 * b)][at], vertex[size_t(3 * b + 1)][at],
                                        vertex[size_t(3 * b + 2)][at], 3, 4,
                                        lanes.data() + (input.Target - blocks.data()) +
                                            c * Width + 4 * b);
                    }
            for (size_t i = 0; i < blocks.size(); ++i) {
                const bool bothNaN = std::isnan(blocks[i]) && std::isnan(lanes[i]);
                EXPECT_TRUE(bothNaN || Bits(blocks[i]) == Bits(lanes[i]))
                    << "slot " << i / Width << " lane " << i % Width << ": " << blocks[i]
                    << " against " << lanes[i];
            }
        }
    }
}
