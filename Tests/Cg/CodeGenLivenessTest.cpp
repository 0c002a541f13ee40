#include "Cg/CompileError.h"
#include "Cg/Executor.h"
#include "Cg/Program.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>

// Dead-code removal keeps partial (write-masked) writes and decides which inputs count as
// referenced. Each case is one vertex program over the same inputs and uniform; the test checks
// the value the program computes and the inputs it is said to read.

namespace {

using Float4 = std::array<float, 4>;

// The inputs each case may read: p, n and t, and which of them it really reads.
enum InputMask { P = 1, N = 2, T = 4 };

struct LivenessCase {
    const char* name;
    const char* helpers;   // declarations before main (may use offset)
    const char* body;      // body of main; offset = (10, 20, 30), M (if declared) = identity
    Float4 expected;       // for p = (1, 2, 3, 1), n = (100, 200, 300), t = (1000, 2000)
    int referenced;        // InputMask bits
};

void PrintTo(const LivenessCase& c, std::ostream* os) { *os << c.name; }

class CodeGenLivenessTable : public testing::TestWithParam<LivenessCase> {};

TEST_P(CodeGenLivenessTable, KeepsPartialWritesAndTheInputsTheyRead)
{
    const LivenessCase& c = GetParam();
    const std::string source =
        std::string("float3 offset;\n") + c.helpers +
        "\nfloat4 main(float4 p : POSITION, float3 n : NORMAL, float2 t : TEXCOORD0) : POSITION\n"
        "{\n" + c.body + "\n}\n";
    std::unique_ptr<Cg::Program> program;
    try {
        program = std::make_unique<Cg::Program>(source, "main", true);
    } catch (const Cg::CompileError& e) {
        FAIL() << e.what() << "\n" << source;
    }

    // Reflection: the vertex inputs (what the vertex declaration is made of) and the parameters.
    int declared = 0;
    for (const Cg::IoBinding& b : program->GetVertexInputs()) {
        declared |= b.usage == Cg::UsagePosition ? P : b.usage == Cg::UsageNormal ? N
                    : b.usage == Cg::UsageTexCoord ? T : 0;
    }
    EXPECT_EQ(c.referenced, declared) << "vertex inputs (bits: 1 p, 2 n, 4 t)";
    int parameters = 0;
    for (const auto& [name, bit] : {std::pair<const char*, int>{"p", P}, {"n", N}, {"t", T}}) {
        parameters |= program->FindParameter(name)->referenced ? bit : 0;
    }
    EXPECT_EQ(c.referenced, parameters) << "referenced parameters (bits: 1 p, 2 n, 4 t)";

    // Execution: every input is supplied, referenced or not.
    const Cg::Executable& exe = *program->GetExecutable();
    Cg::Executor executor(program->GetExecutable());
    // offset, then the rows of an identity matrix for cases that declare one after it.
    const float registers[] = {10, 20, 30, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    executor.SetConstants(registers, 5);
    const float p[4] = {1, 2, 3, 1};
    const float n[3] = {100, 200, 300};
    const float t[2] = {1000, 2000};
    executor.SetInput(exe.FindInput(Cg::UsagePosition, 0), p, 4);
    executor.SetInput(exe.FindInput(Cg::UsageNormal, 0), n, 3);
    executor.SetInput(exe.FindInput(Cg::UsageTexCoord, 0), t, 2);
    ASSERT_TRUE(executor.Run());
    Float4 out{};
    executor.GetOutput(exe.FindOutput(Cg::UsagePosition, 0), out.data());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(c.expected[i], out[i]) << "component " << i;
    }
}

const LivenessCase Cases[] = {
    // The reported form: a masked update of a local that is then returned whole.
    {"MaskedUpdateOfLocal", "", "float4 q = p; q.xyz = q.xyz + offset + n.xyz; return q;",
     {111, 222, 333, 1}, P | N},
    {"MaskedUpdateAfterMul", "float4x4 M;",
     "float4 q = mul(p, M); q.xyz = q.xyz + offset + n.xyz; return q;", {111, 222, 333, 1}, P | N},
    {"VectorBuiltUpByParts", "",
     "float4 a; a.x = n.x; a.yz = t; a.w = p.w; return a;", {100, 1000, 2000, 1}, P | N | T},
    {"MaskedWriteInsideIf", "",
     "float4 q = p; if (p.x > 0) q.yz = n.yz; else q.x = t.x; return q;", {1, 200, 300, 1},
     P | N | T},
    {"MaskedWriteInTheBranchNotTaken", "",
     "float4 q = p; if (p.x < 0) q.yz = n.yz; return q;", {1, 2, 3, 1}, P | N},
    {"CompoundAssignOnSwizzle", "",
     "float4 q = p; q.zx += n.xz; q.y -= t.y; q.w *= 2; return q;", {301, -1998, 103, 2},
     P | N | T},
    {"ScatteredMaskWithSwap", "", "float4 q = p; q.wx = n.xy; q.xy = q.yx; return q;",
     {2, 200, 3, 100}, P | N},
    {"MaskOfAMask", "", "float4 q = p; q.xyz.zx = t; return q;", {2000, 2, 1000, 1}, P | T},
    {"StructMemberMaskedWrite", "struct S { float4 a; float3 b; };",
     "S s; s.a = p; s.b = n; s.a.xy += s.b.zy; return s.a;", {301, 202, 3, 1}, P | N},
    {"ArrayElementMaskedWrite", "",
     "float4 v[2]; v[0] = p; v[1] = 0; v[1].yzw = n; v[0].xyz += v[1].yzw; return v[0];",
     {101, 202, 303, 1}, P | N},
    {"ArrayElementPickedAtRunTime", "",
     "float4 v[3]; v[0] = 0; v[1] = p; v[2] = 0; int i = t.x > 0 ? 1 : 2; v[i].xy = n.xy; "
     "return v[1];",
     {100, 200, 3, 1}, P | N | T},
    {"OutParameterWrittenBySwizzle", "void f(float3 x, out float4 r) { r = 1; r.xyz = x + offset; }",
     "float4 q; f(n, q); return q;", {110, 220, 330, 1}, N},
    {"SwizzleAsOutArgument", "void f(float2 x, out float2 r) { r = x * 2; }",
     "float4 q = p; f(t, q.zx); return q;", {4000, 2, 2000, 1}, P | T},
    {"SwizzleAsInoutArgument", "void f(float3 x, inout float3 r) { r += x; }",
     "float4 q = p; f(n, q.xyz); return q;", {101, 202, 303, 1}, P | N},
    {"ReturnOfACallWithMaskedWrites",
     "float4 f(float4 a, float3 b) { float4 q = a; q.xyz = q.xyz + offset + b; return q; }",
     "return f(p, n);", {111, 222, 333, 1}, P | N},
    {"MaskedWriteInLoop", "",
     "float4 q = p; for (int i = 0; i < 2; i++) q.xy += n.xy; return q;", {201, 402, 3, 1},
     P | N},
    // Writes whose results nobody reads leave their inputs unreferenced.
    {"UnreadMaskedWriteIsDropped", "",
     "float4 q = p; float4 unused = 0; unused.xy = t; unused.z = n.x; return q;", {1, 2, 3, 1},
     P},
    {"MaskedWriteOfUnreturnedComponentsOnly", "",
     "float4 q = p; float4 r = q; r.zw = t; return q;", {1, 2, 3, 1}, P},
};

INSTANTIATE_TEST_SUITE_P(Forms, CodeGenLivenessTable, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
