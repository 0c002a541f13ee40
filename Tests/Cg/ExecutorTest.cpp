/*
 * Compiles small Cg programs with Cg::Program, runs them on Cg::Executor, and checks the outputs
 * against values worked out by hand. ExecutorFixture holds one program and its executor. Compile
 * must run before SetRegisters, SetInput, Output or Register, because those go through mProgram
 * and mExecutor, and each Compile replaces both. Constants go in as whole float4 registers, and
 * the tests place each uniform at its firstRegister. The table cases share one fragment main with
 * two texture-coordinate inputs; the other tests cover mul order, skinning with bone indices
 * chosen at run time, sampler units, discard, endless loops and register assignment.
 */
#include "Cg/Executor.h"

#include "Cg/CompileError.h"
#include "Cg/Program.h"
#include "Cg/Programs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Float4 = std::array<float, 4>;

// Compiles a program and runs it with the given constant registers.
class ExecutorFixture : public testing::Test {
protected:
    // FAIL() records the compile error's text and returns from this method only, so on failure
    // mExecutor is not rebuilt and the calling test goes on with whatever was there before.
    void Compile(const std::string& source, bool vertex)
    {
        try {
            mProgram = std::make_unique<Cg::Program>(source, "main", vertex);
        } catch (const Cg::CompileError& e) {
            FAIL() << e.what();
        }
        mExecutor = std::make_unique<Cg::Executor>(mProgram->GetExecutable());
    }

    void SetRegisters(const std::vector<float>& registers)
    {
        // The count is in float4 registers, so the size is divided by 4 and any trailing floats
        // that do not fill a register are dropped. For example, the 16 floats of Translation make
        // 4 registers.
        mExecutor->SetConstants(registers.data(), int(registers.size() / 4));
    }

    void SetInput(int usage, int index, const Float4& value)
    {
        // This helper always supplies 4 components. Tests that feed fewer components, such as the
        // 3-float position in the box test, call the executor's SetInput directly.
        mExecutor->SetInput(mProgram->GetExecutable()->FindInput(usage, index), value.data(), 4);
    }

    Float4 Output(int usage, int index = 0)
    {
        Float4 out{};
        mExecutor->GetOutput(mProgram->GetExecutable()->FindOutput(usage, index), out.data());
        return out;
    }

    // Register index of a named uniform. Callers multiply it by 4 to get the float offset in a
    // register vector.
    int Register(const char* name) { return mProgram->FindParameter(name)->firstRegister; }

    std::unique_ptr<Cg::Program> mProgram;
    std::unique_ptr<Cg::Executor> mExecutor;
};

// Uses an absolute tolerance of 1e-4 per component, which is enough for sqrt, normalize and the
// other library results in the tables.
void ExpectNear(const Float4& actual, const Float4& expected)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], 1e-4f) << "component " << i;
    }
}

// Row-major 4x4 with a translation in the last row, as the engine stores and uploads it.
std::vector<float> Translation(float x, float y, float z)
{
    // The translation sits in the last row, so it only takes effect when p is treated as a row
    // vector with w = 1 in front of M.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

TEST_F(ExecutorFixture, MulTreatsVectorOnTheLeftAsRowVector)
{
    Compile(R"(
        float4x4 M;
        void main(float4 p : POSITION, out float4 row : POSITION, out float4 column : TEXCOORD0)
        {
            row = mul(p, M);
            column = mul(M, p);
        })", true);
    // Row form: (1, 2, 3, 1) times M adds 1 × (10, 20, 30) from the last row, giving (11, 22, 33,
    // 1).
    SetRegisters(Translation(10, 20, 30));
    SetInput(Cg::UsagePosition, 0, {1, 2, 3, 1});
    ASSERT_TRUE(mExecutor->Run());
    ExpectNear(Output(Cg::UsagePosition), {11, 22, 33, 1});
    // Column form: the translation lands in w (row 3 dotted with p).
    ExpectNear(Output(Cg::UsageTexCoord), {1, 2, 3, 10 + 40 + 90 + 1});
}

TEST_F(ExecutorFixture, BoxProgramPlacesVertexAndCopiesColour)
{
    Compile(CgTestPrograms::BoxVertex, true);
    // Five zeroed registers. The matrix and the colour are copied to the registers the compiler
    // gave WVPMatrix and color, so the test does not depend on their order.
    std::vector<float> registers(4 * 5, 0.0f);
    const std::vector<float> m = Translation(1, 0, 0);
    std::copy(m.begin(), m.end(), registers.begin() + 4 * Register("WVPMatrix"));
    const Float4 colour = {0.25f, 0.5f, 0.75f, 1};
    std::copy(colour.begin(), colour.end(), registers.begin() + 4 * Register("color"));
    SetRegisters(registers);
    const float position[3] = {1, 1, 1};
    mExecutor->SetInput(mProgram->GetExecutable()->FindInput(Cg::UsagePosition, 0), position, 3);
    ASSERT_TRUE(mExecutor->Run());
    // The expected (2, 1, 1, 1) is the 3-component position (1, 1, 1) moved by the translation (1,
    // 0, 0).
    ExpectNear(Output(Cg::UsagePosition), {2, 1, 1, 1});
    ExpectNear(Output(Cg::UsageColor), colour);
}

struct ExpressionCase {
    const char* name;
    const char* body;   // with a = (1, 2, 3, 4), b = (0.5, -1, 2, 0)
    Float4 expected;
};

void PrintTo(const ExpressionCase& c, std::ostream* os) { *os << c.name; }

class ExecutorExpressionTable : public ExecutorFixture,
                                public testing::WithParamInterface<ExpressionCase> {};

TEST_P(ExecutorExpressionTable, ComputesHandCheckedValue)
{
    const ExpressionCase& c = GetParam();
    // helper is declared before main for UserFunctionWithOut. helper(3, t) returns 4 and sets t to
    // 6.
    Compile(std::string("float helper(float x, out float twice) { twice = 2 * x; return x + 1; }\n"
                        "float4 main(float4 a : TEXCOORD0, float4 b : TEXCOORD1) : COLOR\n{\n") +
                c.body + "\n}", false);
    SetInput(Cg::UsageTexCoord, 0, {1, 2, 3, 4});
    SetInput(Cg::UsageTexCoord, 1, {0.5f, -1, 2, 0});
    ASSERT_TRUE(mExecutor->Run());
    ExpectNear(Output(Cg::UsageColor), c.expected);
}

// Worked examples: Arithmetic x is 1*2 + 0.5/0.5 - 1 = 2. Ternary picks b where a.x and a.y are
// not above 2, giving (0.5, -1, 3, 4). In IndexClampedToArray, v[4] clamps to v[1] = 6 and v[-2]
// clamps to v[0] = 5. In LocalArrayRuntimeIndex, v[2] = a + b = (1.5, 1, 5, 4), and adding 9 gives
// (10.5, 10, 14, 13).
const ExpressionCase Expressions[] = {
    {"Arithmetic", "return a * 2 + b / 0.5 - 1;", {2, 1, 9, 7}},
    {"SwizzleAndWriteMask", "float4 r = a.wzyx; r.yw = b.xx; return r;", {4, 0.5f, 2, 0.5f}},
    {"SwapThroughSwizzle", "float4 r = a; r.xy = r.yx; return r;", {2, 1, 3, 4}},
    {"DotCrossLength",
     "return float4(dot(a.xyz, b.xyz), cross(float3(1,0,0), float3(0,1,0)).z, length(float2(3,4)), "
     "distance(a.xy, a.xy + float2(0, 2)));",
     {4.5f, 1, 5, 2}},
    {"Normalize", "return float4(normalize(float3(0, 3, 4)), 0);", {0, 0.6f, 0.8f, 0}},
    {"LerpSaturateClamp",
     "return float4(lerp(0, 10, 0.25), saturate(b.y), clamp(a.w, 0, 2.5), saturate(1.5));",
     {2.5f, 0, 2.5f, 1}},
    {"PowExpLogSqrt",
     "return float4(pow(2, 3), exp(0), log(1), sqrt(16) + rsqrt(4));", {8, 1, 0, 4.5f}},
    {"MinMaxAbsFracFloor",
     "return float4(min(a.x, b.x), max(a.y, b.y), abs(b.y), frac(2.75) + floor(-0.5));",
     {0.5f, 2, 1, -0.25f}},
    {"StepSmoothstep",
     "return float4(step(2, a.x), step(2, a.z), smoothstep(0, 1, 0.5), smoothstep(0, 1, 2));",
     {0, 1, 0.5f, 1}},
    {"Reflect", "return float4(reflect(float3(1, -1, 0), float3(0, 1, 0)), 0);", {1, 1, 0, 0}},
    {"SinCos", "return float4(sin(0), cos(0), 0, 0);", {0, 1, 0, 0}},
    {"IfElse", "float4 r; if (a.x > b.x) r = 1; else r = 2; if (b.y > 0) r.w = 7; return r;",
     {1, 1, 1, 1}},
    {"Ternary", "return a > 2 ? a : b;", {0.5f, -1, 3, 4}},
    {"ForLoopBreakContinue",
     "float s = 0; for (int i = 0; i < 10; i++) { if (i == 2) continue; if (i == 5) break; s += i; }"
     " return s.xxxx;",
     {8, 8, 8, 8}},
    {"WhileAndDo", "float n = 0; while (n < 3) n += 1; do { n += 10; } while (n < 20); return n.xxxx;",
     {23, 23, 23, 23}},
    {"UserFunctionWithOut", "float t; float r = helper(a.z, t); return float4(r, t, 0, 0);",
     {4, 6, 0, 0}},
    {"LocalArrayRuntimeIndex",
     "float4 v[3] = { a, b, a + b }; int i = 2; v[1].x = 9; return v[i] + v[1].x;",
     {10.5f, 10, 14, 13}},
    {"IndexClampedToArray", "float v[2] = { 5, 6 }; return float4(v[a.w], v[-b.z], 0, 0);",
     {6, 5, 0, 0}},
    {"MatrixConstructAndTranspose",
     "float2x2 m = float2x2(1, 2, 3, 4); float2x2 t = transpose(m); return float4(t[0], m._m10, "
     "m._22);",
     {1, 3, 3, 4}},
    {"IntegerDivisionTruncates", "int i = 7; int j = 2; return float4(i / j, (int)2.9, 0, 0);",
     {3, 2, 0, 0}},
    {"IncrementForms", "float x = 1; float y = x++; float z = ++x; return float4(x, y, z, 0);",
     {3, 1, 3, 0}},
};

INSTANTIATE_TEST_SUITE_P(Expressions, ExecutorExpressionTable, testing::ValuesIn(Expressions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExecutorFixture, SkinningBlendsBonesPickedAtRunTime)
{
    Compile(CgTestPrograms::Skinning, true);
    // Sized from the compiled program's own register count, so every bone's rows fit wherever the
    // compiler put BoneMatrix.
    std::vector<float> registers(size_t(mProgram->GetExecutable()->constantRegisters) * 4, 0.0f);
    // Bone k: a translation by (k, 0, 0) as three float4 rows of its transposed 3x4 part.
    const int bones = Register("BoneMatrix");
    for (int k = 0; k < 20; ++k) {
        const float rows[12] = {1, 0, 0, float(k), 0, 1, 0, 0, 0, 0, 1, 0};
        // Bone k takes three consecutive registers starting at bones + 3k. The fourth float of the
        // first row carries the x translation k.
        std::copy(rows, rows + 12, registers.begin() + 4 * (bones + 3 * k));
    }
    const std::vector<float> identity = Translation(0, 0, 0);
    std::copy(identity.begin(), identity.end(),
              registers.begin() + 4 * Register("ViewProjectionMatrix"));
    const float light[4] = {0, 0, 1, 0};
    std::copy(light, light + 4, registers.begin() + 4 * Register("LightDirection"));
    SetRegisters(registers);
    SetInput(Cg::UsagePosition, 0, {1, 2, 3, 1});
    SetInput(Cg::UsageNormal, 0, {0, 0, 2, 0});
    SetInput(Cg::UsageBlendWeight, 0, {0.25f, 0.75f, 0, 0});
    SetInput(Cg::UsageBlendIndices, 0, {4, 8, 0, 0});
    ASSERT_TRUE(mExecutor->Run());
    // 0.25 * (5, 2, 3) + 0.75 * (9, 2, 3)
    ExpectNear(Output(Cg::UsagePosition), {8, 2, 3, 1});
    ExpectNear(Output(Cg::UsageColor), {1, 1, 1, 1});
}

// Echoes the coordinates it receives into rgb and the sampler unit into alpha. The shader output
// then shows both what was looked up and which unit was asked. Each call's unit is also recorded
// in order.
class RecordingSampler : public Cg::TextureSampler {
public:
    void Sample(int unit, Cg::SamplerKind kind, const float* coords, int count,
                float rgba[4]) override
    {
        units.push_back(unit);
        lastKind = kind;
        rgba[0] = coords[0];
        rgba[1] = count > 1 ? coords[1] : 0.0f;
        rgba[2] = count > 2 ? coords[2] : 0.0f;
        rgba[3] = float(unit);
    }
    std::vector<int> units;
    Cg::SamplerKind lastKind = Cg::SamplerKind::Tex1D;
};

TEST_F(ExecutorFixture, TextureSamplesGoToTheSamplerUnitOfTheUniform)
{
    Compile(R"(
        sampler2D unusedMap;
        sampler2D base;
        samplerCUBE sky;
        float4 main(float4 uv : TEXCOORD0, float3 dir : TEXCOORD1) : COLOR
        {
            return tex2Dproj(base, uv) + texCUBE(sky, dir) * 0;
        })", false);
    RecordingSampler sampler;
    mExecutor->SetSampler(&sampler);
    SetInput(Cg::UsageTexCoord, 0, {1, 2, 0, 2});
    SetInput(Cg::UsageTexCoord, 1, {0, 0, 1, 0});
    ASSERT_TRUE(mExecutor->Run());
    // tex2Dproj divides uv.xy by w: (1, 2) / 2 = (0.5, 1). Alpha is unit 1. The cube term is
    // multiplied by 0 but is still sampled, which is why units holds two entries.
    ExpectNear(Output(Cg::UsageColor), {0.5f, 1, 0, 1});
    EXPECT_EQ(sampler.units, (std::vector<int>{1, 2}));
    EXPECT_EQ(sampler.lastKind, Cg::SamplerKind::Cube);
    EXPECT_FALSE(mProgram->FindParameter("unusedMap")->referenced);
    // base got unit 1 and sky unit 2 even though unusedMap is never read. Units therefore follow
    // declaration order, and the unused sampler still counts.
    EXPECT_EQ(mProgram->FindParameter("sky")->firstSampler, 2);
}

TEST_F(ExecutorFixture, DiscardAndEndlessLoopsEndTheRun)
{
    Compile("float4 main(float4 c : COLOR0) : COLOR { if (c.a < 0.5) discard; return c; }", false);
    SetInput(Cg::UsageColor, 0, {1, 1, 1, 0});
    // Alpha 0 is below 0.5, so the fragment is discarded and Run reports false. With alpha 1 the
    // same executor runs to the end.
    EXPECT_FALSE(mExecutor->Run());
    SetInput(Cg::UsageColor, 0, {1, 1, 1, 1});
    EXPECT_TRUE(mExecutor->Run());

    // Compile replaces the program and executor. With c.a = 1 the loop condition never becomes
    // false, and Run must still return, reporting false.
    Compile("float4 main(float4 c : COLOR0) : COLOR { while (c.a > 0) c.r += 1; return c; }", false);
    SetInput(Cg::UsageColor, 0, {0, 0, 0, 1});
    EXPECT_FALSE(mExecutor->Run());
}

TEST_F(ExecutorFixture, UniformsTakeRegistersInDeclarationOrder)
{
    Compile(R"(
        float a;
        float3x4 m;
        float4 arr[2];
        struct Light { float3 colour; float range; };
        Light light;
        float4 main(uniform float4 last) : COLOR { return a + m[0] + arr[1] + light.range + last; })",
            false);
    // A lone float takes a whole register (0). float3x4 takes three rows (1-3), arr takes two
    // (4-5), and light puts colour at 6 and range at 7. The main parameter last comes after all
    // globals at 8, for a total of 9.
    EXPECT_EQ(Register("a"), 0);
    EXPECT_EQ(Register("m"), 1);
    EXPECT_EQ(Register("arr"), 4);
    EXPECT_EQ(Register("light"), 6);
    EXPECT_EQ(mProgram->FindParameter("light.range")->firstRegister, 7);
    EXPECT_EQ(Register("last"), 8);
    EXPECT_EQ(mProgram->GetExecutable()->constantRegisters, 9);
}

} // namespace
