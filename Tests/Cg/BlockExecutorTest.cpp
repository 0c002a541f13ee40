// The device's program runner over many lanes at once: every lane must come out as it does when
// run alone (vertices) or in its own 2 x 2 block (pixels), whatever the other lanes do.

#include "Cg/Executor.h"

#include "Cg/CompileError.h"
#include "Cg/Program.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using Float4 = std::array<float, 4>;

// Answers (u, v, 1 when the fetch was for a whole block else 0, 1).
class BlockFlagFetch final : public D3d9::TextureFetch {
public:
    void Fetch(int, D3d9::TextureKind, const float coords[4][4], int, bool block,
               float rgba[4][4]) override
    {
        for (int lane = 0; lane < 4; ++lane) {
            rgba[lane][0] = coords[lane][0];
            rgba[lane][1] = coords[lane][1];
            rgba[lane][2] = block ? 1.0f : 0.0f;
            rgba[lane][3] = 1.0f;
        }
    }
};

// Branches that lanes take apart, a loop with a per-lane count, a texture fetch on both sides,
// discard, and a loop that never ends for some lanes.
const char* const Branching = R"(
sampler2D tex;
float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    float4 r = float4(0, 0, 0, 1);
    if (c.x > 0.5) {
        r = tex2D(tex, uv);
    } else {
        for (int i = 0; i < 8; i++) {
            if (i < c.y * 8) r.g += 0.125;
        }
        r.b = tex2D(tex, uv).b * 0.5 + sqrt(c.y);
    }
    if (c.z > 0.9) discard;
    while (c.w > 1.5) r.a += 1;
    return r;
})";

struct Lane {
    Float4 color;
    Float4 uv;
};

class BlockExecutorTest : public testing::Test {
protected:
    void SetUp() override
    {
        try {
            mProgram = std::make_unique<Cg::Program>(Branching, "main", false);
        } catch (const Cg::CompileError& e) {
            FAIL() << e.what();
        }
        const Cg::Executable& code = *mProgram->GetExecutable();
        mColor = code.FindInput(Cg::UsageColor, 0);
        mUv = code.FindInput(Cg::UsageTexCoord, 0);
        mOut = code.FindOutput(Cg::UsageColor, 0);
    }

    // Lanes of every kind: blocks that agree, disagree, discard or never end.
    static std::vector<Lane> Lanes(int count)
    {
        std::vector<Lane> lanes;
        unsigned seed = 7;
        auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return float((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        for (int i = 0; i < count; ++i) {
            const int block = i / 4;
            Lane lane;
            // Block 0 takes the first branch throughout, block 1 the second; later blocks mix.
            const float x = block == 0 ? 0.9f : block == 1 ? 0.1f : next();
            const float discard = block == 2 && i % 4 == 3 ? 0.95f : 0.5f * next();
            const float endless = block == 3 && i % 4 == 1 ? 2.0f : 1.0f;
            lane.color = {x, next(), discard, endless};
            lane.uv = {next() * 4.0f - 2.0f, next(), 0.0f, 1.0f};
            lanes.push_back(lane);
        }
        return lanes;
    }

    std::unique_ptr<Cg::Program> mProgram;
    int mColor = -1, mUv = -1, mOut = -1;
};

TEST_F(BlockExecutorTest, WideRunGivesEachBlockWhatItGetsAlone)
{
    BlockFlagFetch fetch;
    Cg::BlockExecutor wide(*mProgram->GetExecutable());
    ASSERT_EQ(wide.Width(), 32);
    wide.SetFetch(&fetch);
    const std::vector<Lane> lanes = Lanes(wide.Width());
    for (int i = 0; i < wide.Width(); ++i) {
        wide.SetInput(i, mColor, lanes[size_t(i)].color.data(), 4);
        wide.SetInput(i, mUv, lanes[size_t(i)].uv.data(), 2);
    }
    const std::uint64_t mask = wide.RunLanes(wide.Width(), true);

    for (int block = 0; block < wide.Width() / 4; ++block) {
        Cg::BlockExecutor alone(*mProgram->GetExecutable());
        alone.SetFetch(&fetch);
        for (int lane = 0; lane < 4; ++lane) {
            alone.SetInput(lane, mColor, lanes[size_t(block * 4 + lane)].color.data(), 4);
            alone.SetInput(lane, mUv, lanes[size_t(block * 4 + lane)].uv.data(), 2);
        }
        const unsigned aloneMask = alone.Run(true);
        EXPECT_EQ(aloneMask, unsigned(mask >> (block * 4)) & 15u) << "block " << block;
        for (int lane = 0; lane < 4; ++lane) {
            if (!(aloneMask & (1u << lane)))
                continue;
            Float4 expected{}, actual{};
            alone.GetOutput(lane, mOut, expected.data());
            wide.GetOutput(block * 4 + lane, mOut, actual.data());
            EXPECT_EQ(expected, actual) << "block " << block << " lane " << lane;
        }
    }
    // The block that agrees fetched as a block; the one that discards a lane and the one with
    // an endless lane lost exactly that lane.
    Float4 first{};
    wide.GetOutput(0, mOut, first.data());
    EXPECT_EQ(first[2], 1.0f);
    EXPECT_EQ((mask >> 8) & 15u, 7u);
    EXPECT_EQ((mask >> 12) & 15u, 13u);
}

TEST_F(BlockExecutorTest, VerticesComeOutAsFromTheOneLaneExecutor)
{
    Cg::BlockExecutor wide(*mProgram->GetExecutable());
    for (int count : {1, 5, wide.Width()}) {
        const std::vector<Lane> lanes = Lanes(count);
        for (int i = 0; i < count; ++i) {
            wide.SetInput(i, mColor, lanes[size_t(i)].color.data(), 4);
            wide.SetInput(i, mUv, lanes[size_t(i)].uv.data(), 2);
        }
        const std::uint64_t mask = wide.RunLanes(count, false);
        EXPECT_EQ(mask >> count, 0u) << "no lane beyond the count";
        for (int i = 0; i < count; ++i) {
            Cg::Executor one(mProgram->GetExecutable());
            one.SetInput(mColor, lanes[size_t(i)].color.data(), 4);
            one.SetInput(mUv, lanes[size_t(i)].uv.data(), 2);
            const bool finished = one.Run();
            ASSERT_EQ(finished, ((mask >> i) & 1u) != 0) << count << " lanes, lane " << i;
            if (!finished)
                continue;
            Float4 expected{}, actual{};
            one.GetOutput(mOut, expected.data());
            wide.GetOutput(i, mOut, actual.data());
            EXPECT_EQ(expected, actual) << count << " lanes, lane " << i;
        }
    }
}

TEST_F(BlockExecutorTest, LaneArraysAreTheInputsAndOutputsByComponent)
{
    Cg::BlockExecutor wide(*mProgram->GetExecutable());
    int components = 0;
    float* color = wide.InputLanes(mColor, components);
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(components, 4);
    const float values[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    wide.SetInput(6, mColor, values, 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(color[k * wide.Width() + 6], values[k]);
    EXPECT_EQ(wide.InputLanes(-1, components), nullptr);
    EXPECT_EQ(components, 0);

    color[0 * wide.Width() + 2] = 0.9f; // first branch
    color[2 * wide.Width() + 2] = 0.0f;
    color[3 * wide.Width() + 2] = 1.0f;
    wide.RunLanes(4, false);
    const float* out = wide.OutputLanes(mOut, components);
    ASSERT_NE(out, nullptr);
    Float4 read{};
    wide.GetOutput(2, mOut, read.data());
    for (int k = 0; k < components; ++k)
        EXPECT_EQ(out[k * wide.Width() + 2], read[size_t(k)]);
    EXPECT_EQ(wide.OutputLanes(wide.OutputCount(), components), nullptr);
}

} // namespace
