// The device's program runner over many lanes at once: every lane must come out as it does when
// run alone (vertices) or in its own 2 x 2 block (pixels), whatever the other lanes do.

#include "Cg/Executor.h"

#include "Cg/CompileError.h"
#include "Cg/Program.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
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
    ASSERT_EQ(wide.Width(), 64);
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
        if (count < 64) {
            EXPECT_EQ(mask >> count, 0u) << "no lane beyond the count";
        }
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

// Hand-made instruction lists: slots 0..3 are the input, 4..7 the output, 20 and 21 hold the
// literals 1 and 2, 10 starts at 0.5; the rest start at 0.
struct HandProgram {
    const char* name;
    std::vector<Cg::Instruction> code;
};

std::shared_ptr<Cg::Executable> Build(const HandProgram& hand)
{
    auto program = std::make_shared<Cg::Executable>();
    program->vertex = true;
    program->code = hand.code;
    program->initialSlots.assign(24, 0.0f);
    program->initialSlots[20] = 1.0f;
    program->initialSlots[21] = 2.0f;
    program->initialSlots[10] = 0.5f;
    program->inputs.push_back({Cg::UsageTexCoord, 0, 0, 4, true});
    program->outputs.push_back({Cg::UsageColor, 0, 4, 4, true});
    return program;
}

bool Same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(BlockExecutorCodeTest, EveryLaneComputesWhatTheOneLaneExecutorDoes)
{
    using Cg::Op;
    const std::vector<HandProgram> programs = {
        // A temporary copied on after an instruction that reads the copy's destination.
        {"copy after a read of its destination",
         {{Op::Mul, 8, 0, 1, 0, 0}, {Op::Add, 9, 10, 20, 0, 0}, {Op::Mov, 10, 8, 0, 0, 0},
          {Op::Add, 4, 10, 9, 0, 0}}},
        // The copy is a jump target: it runs again on every pass of the loop.
        {"copy at a loop's start",
         {{Op::Mul, 8, 0, 20, 0, 0}, {Op::Mov, 10, 8, 0, 0, 0}, {Op::Add, 10, 10, 20, 0, 0},
          {Op::Add, 9, 9, 20, 0, 0}, {Op::Lt, 13, 9, 21, 0, 0}, {Op::JumpIfZero, 7, 13, 0, 0, 0},
          {Op::Jump, 1, 0, 0, 0, 0}, {Op::Mov, 4, 10, 0, 0, 0}, {Op::Mov, 5, 9, 0, 0, 0}}},
        // A product used twice, a product added on, and one computed in place.
        {"products",
         {{Op::Mul, 8, 0, 1, 0, 0}, {Op::Add, 4, 8, 2, 0, 0}, {Op::Mul, 5, 8, 21, 0, 0},
          {Op::Mul, 11, 2, 3, 0, 0}, {Op::Add, 6, 0, 11, 0, 0}, {Op::Mul, 12, 10, 10, 0, 0},
          {Op::Mov, 10, 12, 0, 0, 0}, {Op::Add, 7, 10, 3, 0, 0}}},
        // Choices and limits on NaN, infinities and signed zeros.
        {"min max saturate select",
         {{Op::Min, 4, 0, 1, 0, 0}, {Op::Max, 5, 0, 1, 0, 0}, {Op::Sat, 6, 2, 0, 0, 0},
          {Op::Select, 7, 3, 0, 1, 0}}},
        {"comparisons",
         {{Op::Lt, 4, 0, 1, 0, 0}, {Op::Le, 5, 0, 1, 0, 0}, {Op::Eq, 6, 0, 1, 0, 0},
          {Op::Ne, 8, 0, 1, 0, 0}, {Op::Ge, 9, 2, 3, 0, 0}, {Op::Add, 7, 8, 9, 0, 0}}},
        {"arithmetic",
         {{Op::Div, 4, 0, 1, 0, 0}, {Op::Neg, 5, 2, 0, 0, 0}, {Op::Mad, 6, 0, 1, 2, 0},
          {Op::Sub, 8, 3, 0, 0, 0}, {Op::Sqrt, 9, 8, 0, 0, 0}, {Op::Rsqrt, 11, 8, 0, 0, 0},
          {Op::Add, 7, 9, 11, 0, 0}}},
        // A copy read before the copy is made: the read sees the slot's earlier value.
        {"copy read before it is made",
         {{Op::Add, 4, 12, 20, 0, 0}, {Op::Mul, 8, 0, 1, 0, 0}, {Op::Mov, 12, 8, 0, 0, 0},
          {Op::Add, 5, 12, 20, 0, 0}}},
        // The copy's source changes after the copy (written twice, or once but later): the
        // copy keeps the old value. A copy of a copy.
        {"copy of a slot written again",
         {{Op::Mul, 8, 0, 1, 0, 0}, {Op::Mov, 12, 8, 0, 0, 0}, {Op::Add, 8, 8, 20, 0, 0},
          {Op::Add, 4, 12, 8, 0, 0}, {Op::Mov, 13, 9, 0, 0, 0}, {Op::Mul, 9, 2, 3, 0, 0},
          {Op::Add, 5, 13, 9, 0, 0}, {Op::Mov, 14, 12, 0, 0, 0}, {Op::Mul, 6, 14, 21, 0, 0}}},
        // Dot products and matrix rows: a product, then multiply-adds on it, one reading the
        // sum as a factor too, one in place, one after a run of products.
        {"products summed",
         {{Op::Mul, 8, 0, 1, 0, 0}, {Op::Mad, 9, 2, 3, 8, 0}, {Op::Mad, 4, 0, 2, 9, 0},
          {Op::Mul, 11, 0, 1, 0, 0}, {Op::Mad, 12, 11, 2, 11, 0}, {Op::Mad, 13, 12, 12, 12, 0},
          {Op::Mul, 14, 13, 3, 0, 0}, {Op::Mad, 14, 2, 3, 14, 0}, {Op::Mul, 15, 0, 0, 0, 0},
          {Op::Mul, 16, 1, 1, 0, 0}, {Op::Mad, 17, 2, 2, 16, 0}, {Op::Add, 5, 15, 17, 0, 0},
          {Op::Mov, 6, 14, 0, 0, 0}, {Op::Mad, 7, 13, 20, 12, 0}}},
        // Special cases of pow: zeros of both signs, negatives, infinities, NaN, huge and
        // tiny results, and exponents that are whole numbers.
        {"powers",
         {{Op::Pow, 4, 0, 1, 0, 0}, {Op::Pow, 5, 2, 21, 0, 0}, {Op::Pow, 6, 3, 10, 0, 0},
          {Op::Abs, 8, 1, 0, 0, 0}, {Op::Pow, 7, 8, 2, 0, 0}}},
        // A slot written by arithmetic, then rewritten in place by a rounding, a power and a
        // summed product, then read again.
        {"slots rewritten in place",
         {{Op::Add, 8, 0, 1, 0, 0}, {Op::Floor, 8, 8, 0, 0, 0}, {Op::Mul, 4, 8, 21, 0, 0},
          {Op::Add, 9, 2, 3, 0, 0}, {Op::Pow, 9, 9, 21, 0, 0}, {Op::Add, 5, 9, 20, 0, 0},
          {Op::Add, 11, 0, 1, 0, 0}, {Op::Mul, 11, 2, 3, 0, 0}, {Op::Mad, 11, 0, 1, 11, 0},
          {Op::Add, 6, 11, 20, 0, 0}, {Op::Sub, 7, 8, 9, 0, 0}}},
        // Sums of squares, their roots and the components scaled by them (normalize, division
        // by a length): sums and roots read later too, products in either order, four
        // components, and near misses (a component written over, scales that differ).
        {"normalize",
         {{Op::Mul, 8, 0, 0, 0, 0}, {Op::Mad, 9, 1, 1, 8, 0}, {Op::Mad, 11, 2, 2, 9, 0},
          {Op::Rsqrt, 12, 11, 0, 0, 0}, {Op::Mul, 4, 0, 12, 0, 0}, {Op::Mul, 5, 12, 1, 0, 0},
          {Op::Mul, 6, 2, 12, 0, 0}, {Op::Add, 7, 9, 3, 0, 0}}},
        {"divided by the length",
         {{Op::Mul, 8, 0, 0, 0, 0}, {Op::Mad, 9, 1, 1, 8, 0}, {Op::Sqrt, 11, 9, 0, 0, 0},
          {Op::Div, 4, 0, 11, 0, 0}, {Op::Div, 5, 1, 11, 0, 0}, {Op::Mul, 6, 11, 3, 0, 0},
          {Op::Add, 7, 8, 20, 0, 0}}},
        {"four components normalized",
         {{Op::Mul, 8, 0, 0, 0, 0}, {Op::Mad, 9, 1, 1, 8, 0}, {Op::Mad, 11, 2, 2, 9, 0},
          {Op::Mad, 12, 3, 3, 11, 0}, {Op::Rsqrt, 13, 12, 0, 0, 0}, {Op::Mul, 4, 0, 13, 0, 0},
          {Op::Mul, 5, 1, 13, 0, 0}, {Op::Mul, 6, 2, 13, 0, 0}, {Op::Mul, 7, 3, 13, 0, 0}}},
        {"a component written over",
         {{Op::Add, 12, 0, 20, 0, 0}, {Op::Add, 13, 1, 20, 0, 0}, {Op::Mul, 8, 12, 12, 0, 0},
          {Op::Mad, 9, 13, 13, 8, 0}, {Op::Rsqrt, 11, 9, 0, 0, 0}, {Op::Mul, 13, 12, 11, 0, 0},
          {Op::Mul, 14, 13, 11, 0, 0}, {Op::Add, 4, 13, 20, 0, 0}, {Op::Add, 5, 14, 20, 0, 0},
          {Op::Mul, 15, 2, 2, 0, 0}, {Op::Mad, 16, 3, 3, 15, 0}, {Op::Rsqrt, 17, 16, 0, 0, 0},
          {Op::Mul, 6, 2, 17, 0, 0}, {Op::Div, 7, 3, 17, 0, 0}}},
        // A dot product whose first sum is read again later.
        {"sum read again",
         {{Op::Mul, 8, 0, 1, 0, 0}, {Op::Mad, 9, 2, 3, 8, 0}, {Op::Mad, 4, 0, 2, 9, 0},
          {Op::Mul, 11, 1, 1, 0, 0}, {Op::Mad, 12, 3, 3, 11, 0}, {Op::Mad, 5, 0, 0, 12, 0},
          {Op::Add, 6, 8, 20, 0, 0}, {Op::Add, 7, 12, 11, 0, 0}}},
        {"logic, signs and rounding",
         {{Op::And, 4, 0, 1, 0, 0}, {Op::Or, 5, 2, 3, 0, 0}, {Op::Not, 8, 0, 0, 0, 0},
          {Op::Sign, 9, 1, 0, 0, 0}, {Op::Add, 6, 8, 9, 0, 0}, {Op::Floor, 11, 2, 0, 0, 0},
          {Op::Frac, 12, 3, 0, 0, 0}, {Op::Select, 13, 0, 11, 12, 0},
          {Op::Gt, 14, 13, 10, 0, 0}, {Op::Add, 7, 13, 14, 0, 0}}},
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, -0.0f, 1.0f,   -1.5f, 0.25f, 3.0f, nan,
                            inf,  -inf,  1e-40f, 3e38f, 0.7f,  32.0f};
    constexpr int Count = sizeof(values) / sizeof(values[0]);
    // Each program as it is, and behind a branch on the first input that lands on the next
    // instruction either way: the lanes with a zero there disagree with the others, so every
    // lane then goes on alone, instruction by instruction.
    std::vector<std::pair<HandProgram, bool>> cases;
    for (const HandProgram& straight : programs) {
        cases.emplace_back(straight, false);
        HandProgram diverging = straight;
        for (Cg::Instruction& i : diverging.code)
            if (i.op == Op::Jump || i.op == Op::JumpIfZero)
                ++i.d;
        diverging.code.insert(diverging.code.begin(), {Op::JumpIfZero, 1, 0, 0, 0, 0});
        cases.emplace_back(diverging, true);
    }
    for (const auto& [hand, diverging] : cases) {
        const std::shared_ptr<Cg::Executable> program = Build(hand);
        // A full run and shorter ones (one, two and three chunks of sixteen lanes), each on a
        // new runner (slots other than the outputs keep their values between runs).
        for (int lanes : {Cg::BlockExecutor::Wide, 40, 29, 5}) {
            Cg::BlockExecutor wide(*program);
            std::vector<Float4> inputs;
            for (int i = 0; i < lanes; ++i) {
                inputs.push_back({values[i % Count], values[(i * 7 + 3) % Count],
                                  values[(i * 5 + 1) % Count], values[(i * 3 + 2) % Count]});
                wide.SetInput(i, 0, inputs.back().data(), 4);
            }
            const std::uint64_t mask = wide.RunLanes(lanes, false);
            for (int i = 0; i < lanes; ++i) {
                Cg::Executor one(program);
                one.SetInput(0, inputs[size_t(i)].data(), 4);
                ASSERT_TRUE(one.Run());
                EXPECT_TRUE((mask >> i) & 1u);
                Float4 expected{}, actual{};
                one.GetOutput(0, expected.data());
                wide.GetOutput(i, 0, actual.data());
                for (int k = 0; k < 4; ++k)
                    EXPECT_TRUE(Same(expected[size_t(k)], actual[size_t(k)]))
                        << hand.name << (diverging ? " (diverging)" : "") << ", " << lanes
                        << " lanes, lane " << i << ", component " << k << ": "
                        << expected[size_t(k)] << " vs " << actual[size_t(k)];
            }
        }
    }
}

// Runners come from a kept, never-run runner of the program: each starts from the program's
// initial slots whatever an earlier runner ran, and a program changed since gets runners of its
// new code.
TEST(BlockExecutorCodeTest, RunnersOfAProgramStartFreshAndFollowItsChanges)
{
    using Cg::Op;
    // Output x reads slot 12 before writing it: 1 from a fresh runner, more from a used one.
    const std::shared_ptr<Cg::Executable> program = Build(
        {"reads a slot before writing it",
         {{Op::Add, 4, 12, 20, 0, 0}, {Op::Add, 12, 0, 20, 0, 0}, {Op::Mov, 5, 0, 0, 0, 0}}});
    auto run = [&](float input) {
        std::unique_ptr<D3d9::ShaderRunner> runner = program->CreateRunner();
        const Float4 in{input, 0, 0, 0};
        runner->SetInput(0, 0, in.data(), 4);
        runner->RunLanes(4, false);
        Float4 out{};
        runner->GetOutput(0, 0, out.data());
        return out;
    };
    EXPECT_EQ(1.0f, run(5.0f)[0]);
    EXPECT_EQ(1.0f, run(7.0f)[0]);
    EXPECT_EQ(7.0f, run(7.0f)[1]);
    // A changed instruction and a changed literal.
    program->code[2] = {Op::Mul, 5, 0, 21, 0, 0};
    EXPECT_EQ(14.0f, run(7.0f)[1]);
    program->initialSlots[21] = 3.0f;
    EXPECT_EQ(21.0f, run(7.0f)[1]);
    program->initialSlots[20] = 4.0f;
    EXPECT_EQ(4.0f, run(7.0f)[0]);
}

} // namespace

// The device tests depth before running a program only when no lane can come out unfinished:
// a program that discards, or loops (a run may cut the loop off), says that it may drop lanes;
// straight code and forward branches do not.
TEST(BlockExecutorDropTest, OnlyProgramsThatDiscardOrLoopMayDropLanes)
{
    const struct {
        const char* source;
        bool mayDrop;
    } cases[] = {
        {"float4 main(float4 c : COLOR0) : COLOR { return c * 2; }", false},
        {"float4 main(float4 c : COLOR0) : COLOR { return c.x > 0.5 ? c : c.yxzw; }", false},
        {"float4 main(float4 c : COLOR0) : COLOR { if (c.x > 0.5) c.y = 1; else c.z = 0;"
         " return c; }",
         false},
        {"float4 main(float4 c : COLOR0) : COLOR { if (c.x > 0.5) discard; return c; }", true},
        {"float4 main(float4 c : COLOR0) : COLOR { clip(c.x - 0.5); return c; }", true},
        {"float4 main(float4 c : COLOR0) : COLOR { while (c.w > 1.5) c.x += 1; return c; }",
         true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Cg::Program> program;
        try {
            program = std::make_unique<Cg::Program>(c.source, "main", false);
        } catch (const Cg::CompileError& e) {
            FAIL() << c.source << ": " << e.what();
        }
        EXPECT_EQ(c.mayDrop, program->GetExecutable()->CreateRunner()->MayDropLanes()) << c.source;
    }
}
