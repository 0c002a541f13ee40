// What a profile lets a program do, features the compiler refuses, and texts nested or chained
// far beyond any real program: each fails with one numbered listing line, never a crash.
#include "Cg/Program.h"
#include "Cg/cg.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

namespace {

// Concatenates text times times; zero or a negative count gives an empty string. For example,
// Repeat("(", 3) is "(((".
std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Compiles in a context of its own; answers the listing, or "" when the program compiled.
std::string Listing(const std::string& source, CGprofile profile)
{
    // Each source gets a fresh context, so a listing or error left by one case cannot show up in
    // the next.
    CGcontext context = cgCreateContext();
    CGprogram program =
        cgCreateProgram(context, CG_SOURCE, source.c_str(), profile, nullptr, nullptr);
    // The listing is copied into a std::string before the context is destroyed below. An empty
    // result is how callers tell that the program compiled.
    const std::string listing = program ? "" : cgGetLastListing(context);
    if (!program) {
        // A refusal must report CG_COMPILER_ERROR rather than some other error code.
        EXPECT_EQ(cgGetError(), CG_COMPILER_ERROR);
    }
    cgDestroyContext(context);
    return listing;
}

// Each case gives the exact listing under refusedBy. Unless acceptedBy is CG_PROFILE_UNKNOWN, it
// also gives a second profile under which the same source must compile with no listing.
struct ProfileCase {
    const char* name;
    const char* source;
    CGprofile refusedBy;   // the listing below
    const char* listing;
    CGprofile acceptedBy;  // CG_PROFILE_UNKNOWN: refused everywhere
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class ProfileRuleTable : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileRuleTable, RefusesWithTheLineAndAcceptsWhereTheProfileAllows)
{
    const ProfileCase& c = GetParam();
    // The match is exact, including the line number in parentheses, which counts from 1 at the
    // first line of the source text.
    EXPECT_EQ(Listing(c.source, c.refusedBy), c.listing);
    if (c.acceptedBy != CG_PROFILE_UNKNOWN) {
        EXPECT_EQ(Listing(c.source, c.acceptedBy), "");
    }
}

const char* const VertexTexture = R"(float4x4 M;
sampler2D height;
float4 main(float4 p : POSITION, float2 uv : TEXCOORD0) : POSITION
{
    float h = tex2D(height, uv).x;
    return mul(p + float4(0, h, 0, 0), M);
})";

const ProfileCase ProfileCases[] = {
    {"TextureLookupInAVertexProgramNeedsVs30", VertexTexture, CG_PROFILE_VS_2_0,
     "(5): error: 'tex2D' is a texture lookup in a vertex program, which needs the vs_3_0 "
     "profile (the program's profile is vs_2_0)",
     CG_PROFILE_VS_3_0},
    {"LodLookupInAVertexProgramNeedsVs30",
     "sampler2D h;\nfloat4 main(float4 p : POSITION) : POSITION\n{\n"
     "    return p + tex2Dlod(h, float4(p.xy, 0, 0));\n}",
     CG_PROFILE_VS_2_X,
     "(4): error: 'tex2Dlod' needs the vs_3_0 profile (the program's profile is vs_2_x)",
     CG_PROFILE_VS_3_0},
    {"VertexProgramMustWritePosition",
     "float4x4 M;\n\nfloat4 main(float4 p : POSITION) : TEXCOORD0\n{\n    return mul(p, M);\n}",
     CG_PROFILE_VS_3_0, "(3): error: vertex program must write 'POSITION'", CG_PROFILE_UNKNOWN},
    {"LodLookupInAFragmentProgramNeedsPs30",
     "sampler2D m;\nfloat4 main(float4 t : TEXCOORD0) : COLOR\n{\n  return tex2Dlod(m, t);\n}",
     CG_PROFILE_PS_2_X,
     "(4): error: 'tex2Dlod' needs the ps_3_0 profile (the program's profile is ps_2_x)",
     CG_PROFILE_PS_3_0},
    {"GradientLookupNeedsPs2x",
     "samplerCUBE m;\nfloat4 main(float3 t : TEXCOORD0) : COLOR\n{\n"
     "  return texCUBEgrad(m, t, ddx(t), ddy(t));\n}",
     CG_PROFILE_PS_2_0,
     "(4): error: 'texCUBEgrad' needs the ps_2_x or ps_3_0 profile (the program's profile is "
     "ps_2_0)",
     CG_PROFILE_PS_2_X},
    {"DerivativesOnlyInFragmentPrograms",
     "float4 main(float4 p : POSITION, out float4 d : TEXCOORD0) : POSITION\n{\n"
     "    d = fwidth(p);\n    return p;\n}",
     CG_PROFILE_VS_3_0,
     "(3): error: 'fwidth' is only available in fragment programs (the program's profile is "
     "vs_3_0)",
     CG_PROFILE_UNKNOWN},
    {"ClipOnlyInFragmentPrograms",
     "float4 main(float4 p : POSITION) : POSITION\n{\n    clip(p.x);\n    return p;\n}",
     CG_PROFILE_VS_3_0,
     "(3): error: 'clip' is only available in fragment programs (the program's profile is "
     "vs_3_0)",
     CG_PROFILE_UNKNOWN},
    {"UnknownSemantic", "float4 main(float4 c : SHININESS) : COLOR\n{\n  return c;\n}",
     CG_PROFILE_PS_3_0, "(1): error: unknown semantic 'SHININESS'", CG_PROFILE_UNKNOWN},
    {"BitwiseOperators",
     "float4 main(float4 c : COLOR0) : COLOR\n{\n  int i = 3;\n  return c * (i & 1);\n}",
     CG_PROFILE_PS_3_0, "(4): error: operator '&' is not supported", CG_PROFILE_UNKNOWN},
    {"Typedef", "typedef float4 colour;\nfloat4 main() : COLOR { return 0; }", CG_PROFILE_PS_3_0,
     "(1): error: typedef is not supported", CG_PROFILE_UNKNOWN},
    {"LookupTheLibraryDoesNotHave",
     "sampler3D v;\nfloat4 main(float4 t : TEXCOORD0) : COLOR\n{\n  return tex3Dbias(v, t);\n}",
     CG_PROFILE_PS_3_0, "(4): error: undeclared function 'tex3Dbias'", CG_PROFILE_UNKNOWN},
    {"OutArgumentOfALibraryFunctionMustBeAVariable",
     "float4 main(float4 t : TEXCOORD0) : COLOR\n{\n  float4 c;\n  sincos(t, c, 1);\n"
     "  return c;\n}",
     CG_PROFILE_PS_3_0, "(4): error: assignment to a value that is not a variable",
     CG_PROFILE_UNKNOWN},
    {"ArrayLargerThanAnyProgramCanHold",
     "float4 big[4096][4096];\nfloat4 main() : COLOR { return big[1][2]; }", CG_PROFILE_PS_3_0,
     "(1): error: array too large: at most 4096 components in at most 4 dimensions",
     CG_PROFILE_UNKNOWN},
    {"DeterminantOfANonSquareMatrix",
     "float3x4 M;\nfloat4 main() : COLOR\n{\n  return determinant(M);\n}", CG_PROFILE_PS_3_0,
     "(4): error: no overload of 'determinant' for (float3x4)", CG_PROFILE_UNKNOWN},
};

INSTANTIATE_TEST_SUITE_P(Programs, ProfileRuleTable, testing::ValuesIn(ProfileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The source is a function, so the large nested text is built only when its case runs rather than
// when the table is initialised.
struct DeepCase {
    const char* name;
    std::function<std::string()> source;
    const char* listing;
};

void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

class DeepTextTable : public testing::TestWithParam<DeepCase> {};

TEST_P(DeepTextTable, IsRefusedWithANumberedLineInsteadOfExhaustingTheStack)
{
    const DeepCase& c = GetParam();
    // Every deep case is compiled for ps_3_0. Only the nesting limit should reject these texts.
    EXPECT_EQ(Listing(c.source(), CG_PROFILE_PS_3_0), c.listing);
}

// About 12 KB of text each: five or six thousand levels.
constexpr int Deep = 5000;
const char* const Head = "float f(float x) { return x; }\nfloat4 main(float4 c : COLOR0) : COLOR\n{\n";

// Each case nests one construct Deep = 5000 times. The expected listing names the line where that
// nesting sits.
const DeepCase DeepCases[] = {
    {"Parentheses",
     [] { return Head + ("  return " + Repeat("(", Deep) + "c" + Repeat(")", Deep) + ";\n}"); },
     "(4): error: expression nested too deeply"},
    {"UnaryOperators", [] { return Head + ("  return " + Repeat("- ", Deep) + "c;\n}"); },
     "(4): error: expression nested too deeply"},
    {"NestedCalls",
     [] { return Head + ("  return " + Repeat("f(", Deep) + "c.x" + Repeat(")", Deep) + ";\n}"); },
     "(4): error: expression nested too deeply"},
    {"MemberChain", [] { return Head + ("  return c" + Repeat(".x", Deep) + ";\n}"); },
     "(4): error: expression nested too deeply"},
    {"IndexChain",
     [] { return Head + ("  float4x4 m = 0;\n  return m" + Repeat("[0]", Deep) + ";\n}"); },
     "(5): error: expression nested too deeply"},
    {"AssignmentChain",
     [] { return Head + ("  float4 a;\n  " + Repeat("a = ", Deep) + "c;\n  return a;\n}"); },
     "(5): error: expression nested too deeply"},
    {"ConditionalChain",
     [] { return Head + ("  return " + Repeat("c.x > 0 ? c : ", Deep) + "c;\n}"); },
     "(4): error: expression nested too deeply"},
    {"Blocks", [] { return Head + ("  " + Repeat("{", Deep) + Repeat("}", Deep) + "\n  return c;\n}"); },
     "(4): error: statement nested too deeply"},
    {"Branches",
     [] { return Head + ("  " + Repeat("if (c.x > 0) ", Deep) + "c = 1;\n  return c;\n}"); },
     "(4): error: statement nested too deeply"},
    {"InitializerLists",
     [] { return Head + ("  float a[1] = " + Repeat("{", Deep) + "1" + Repeat("}", Deep) + ";\n  return a[0];\n}"); },
     "(4): error: initializer list nested too deeply"},
    {"PreprocessorCondition",
     [] { return "#if " + Repeat("(", Deep) + "1" + Repeat(")", Deep) + "\n#endif\n" + Head + "  return c;\n}"; },
     "(1): error: #if expression nested too deeply"},
    {"PreprocessorUnaryOperators",
     [] { return "\n#if " + Repeat("!", Deep) + "1\n#endif\n" + Head + "  return c;\n}"; },
     "(2): error: #if expression nested too deeply"},
};

INSTANTIATE_TEST_SUITE_P(Programs, DeepTextTable, testing::ValuesIn(DeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompileLimitsTest, InlinedCallChainsAreBoundedToo)
{
    // Each function calls the one before it; inlined, their nesting adds up.
    std::string source = "float f0(float x) { return x; }\n";
    // f_i returns f_{i-1}(x) + 1, so f700(x) is x + 700. Each function is shallow on its own, and
    // only inlining the calls into main stacks 700 levels.
    for (int i = 1; i <= 700; ++i) {
        source += "float f" + std::to_string(i) + "(float x) { return f" + std::to_string(i - 1) +
                  "(x) + 1; }\n";
    }
    source += "float4 main(float4 c : COLOR0) : COLOR { return f700(c.x); }\n";
    const std::string listing = Listing(source, CG_PROFILE_PS_3_0);
    // The regex accepts any line number, since only the message about nested calls is fixed.
    EXPECT_TRUE(std::regex_match(listing, std::regex(R"(\(\d+\): error: function calls nested too deeply)")))
        << listing;

    // A chain of realistic length still compiles.
    std::string shallow = "float f0(float x) { return x; }\n";
    // Same chain with 40 links (f0 to f40). It must stay under the limit and compile with an empty
    // listing.
    for (int i = 1; i <= 40; ++i) {
        shallow += "float f" + std::to_string(i) + "(float x) { return f" + std::to_string(i - 1) +
                   "(x) + 1; }\n";
    }
    shallow += "float4 main(float4 c : COLOR0) : COLOR { return f40(c.x); }\n";
    EXPECT_EQ(Listing(shallow, CG_PROFILE_PS_3_0), "");
}

TEST(CompileLimitsTest, LongFlatChainsCompileAndComputeWithoutDeepRecursion)
{
    // 8000 terms: a tree as deep as the chain is long, walked without recursion.
    const int terms = 8000;
    // Each " + c.x - 0.5" adds 0.5 when c.x = 1, so the sum is 1 + 0.5 × 7999 = 4000.5. Every
    // partial sum is a multiple of 0.5 far below 2^24, which makes it exact and allows EXPECT_EQ.
    const std::string sum = "c.x" + Repeat(" + c.x - 0.5", terms - 1);
    // 1 multiplied by c.y 8000 times gives 1 when c.y = 1.
    const std::string product = "1" + Repeat(" * c.y", terms);
    // 8001 comparisons joined by &&, all true for c.x = 1, so the component is 1.
    const std::string both = "c.x > 0" + Repeat(" && c.x > 0", terms);
    const std::string source = "float4 main(float4 c : TEXCOORD0) : COLOR\n{\n  return float4(" +
                               sum + ", " + product + ", " + both + ", 0);\n}";
    std::unique_ptr<Cg::Program> program;
    // The third argument false compiles a fragment program. The constructor throws when
    // compilation fails.
    ASSERT_NO_THROW(program = std::make_unique<Cg::Program>(source, "main", false));
    auto runner = program->GetExecutable()->CreateRunner();
    const float input[4] = {1, 1, 0, 0};
    runner->SetInput(0, program->GetExecutable()->FindInput(Cg::UsageTexCoord, 0), input, 4);
    // The test requires bit 0 of Run's result to be set before reading any output.
    ASSERT_EQ(runner->Run(false) & 1u, 1u);
    float out[4] = {};
    runner->GetOutput(0, program->GetExecutable()->FindOutput(Cg::UsageColor, 0), out);
    EXPECT_EQ(out[0], 1 + 0.5f * float(terms - 1));
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 1.0f);
}

TEST(CompileLimitsTest, DotOfAOneComponentVectorAndAWiderOneReadsOnlyWhatEachHas)
{
    // Found by fuzzing: dot(normalize(float1), float3) read two components past the float1.
    // The one component stands for all three: 2 * (1 + 2 + 3).
    const std::string source = "float4 main(float1 n : TEXCOORD0, float3 t : TEXCOORD1) : COLOR\n"
                               "{\n  return float4(dot(n, t), dot(t, normalize(n)), 0, 1);\n}";
    std::unique_ptr<Cg::Program> program;
    ASSERT_NO_THROW(program = std::make_unique<Cg::Program>(source, "main", false));
    const Cg::Executable& exe = *program->GetExecutable();
    auto runner = exe.CreateRunner();
    const float n[4] = {2, 0, 0, 0};
    const float t[4] = {1, 2, 3, 0};
    // n is given as one component even though the array holds four. A read past it would pick up
    // zeros and change the sums below.
    runner->SetInput(0, exe.FindInput(Cg::UsageTexCoord, 0), n, 1);
    runner->SetInput(0, exe.FindInput(Cg::UsageTexCoord, 1), t, 3);
    ASSERT_EQ(runner->Run(false) & 1u, 1u);
    float out[4] = {};
    runner->GetOutput(0, exe.FindOutput(Cg::UsageColor, 0), out);
    // dot(n, t) spreads the single 2 over all three components: 2×1 + 2×2 + 2×3 = 12. normalize of
    // the one-component 2 is 1, so the second dot is 1 + 2 + 3 = 6.
    EXPECT_FLOAT_EQ(out[0], 12.0f);
    EXPECT_FLOAT_EQ(out[1], 6.0f);
}

} // namespace
