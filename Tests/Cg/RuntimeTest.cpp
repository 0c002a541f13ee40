/*
 * Compiles Cg source through the runtime's C interface and checks what it reflects and reports. In
 * a table of programs, each program's top-level parameters and declared vertex inputs are
 * flattened into strings by two helpers and compared with expected text. A second table feeds
 * broken sources and checks the compiler error and the single-line listing. Standalone tests cover
 * multidimensional array elements, handles that outlive their context, the choice of entry point
 * and profile, and macros passed as compiler options. Each test creates its own context and
 * destroys it at the end.
 */
#include "Cg/Program.h"
#include "Cg/cg.h"

#include "Cg/Programs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "name type uniform|varying used|unused" per top-level parameter, ';'-separated; arrays add
// their sizes.
std::string DescribeParameters(CGprogram program)
{
    // Walks the parameters in declaration order; as the MatrixGrid row shows, globals come before
    // main's own parameters.
    std::string text;
    for (CGparameter p = cgGetFirstParameter(program, CG_PROGRAM); cgIsParameter(p);
         p = cgGetNextParameter(p)) {
        // The separator goes only between entries, so a program with no parameters gives an empty
        // string.
        if (!text.empty()) {
            text += "; ";
        }
        text += cgGetParameterName(p);
        text += " ";
        const CGtype type = cgGetParameterType(p);
        // An array's own type is CG_ARRAY, so the element type is read from element 0 and each
        // dimension's size is appended. For example, float4 BoneMatrix[60] becomes "float4[60]"
        // and float4x4 Grid[2][3] becomes "float4x4[2][3]".
        if (type == CG_ARRAY) {
            text += cgGetTypeString(cgGetParameterType(cgGetArrayParameter(p, 0)));
            for (int d = 0; d < cgGetArrayDimension(p); ++d) {
                text += "[" + std::to_string(cgGetArraySize(p, d)) + "]";
            }
        } else {
            text += cgGetTypeString(type);
        }
        text += cgGetParameterVariability(p) == CG_UNIFORM ? " uniform" : " varying";
        // Referenced means the compiled program reads the parameter; a declared uniform that is
        // never read gives "unused".
        text += cgIsParameterReferenced(p) ? " used" : " unused";
    }
    return text;
}

// "usage.index.components" of each declared vertex input.
std::string DescribeInputs(CGprogram program)
{
    std::string text;
    // The CGprogram handle is cast straight to Cg::Program to reach its vertex input bindings.
    const Cg::Program* p = reinterpret_cast<const Cg::Program*>(program);
    for (const Cg::IoBinding& b : p->GetVertexInputs()) {
        // Each binding reads as usage, usage index and component count. In the expected strings
        // POSITION is usage 0, so a float3 position gives "0.0.3", and a float3 at TEXCOORD7 gives
        // "5.7.3".
        text += (text.empty() ? "" : " ") + std::to_string(b.usage) + "." +
                std::to_string(b.usageIndex) + "." + std::to_string(b.count);
    }
    return text;
}

// One row of the reflection table: the source, the profile to compile it under, and the expected
// outputs of DescribeParameters and DescribeInputs.
struct Case {
    const char* name;
    const char* source;
    CGprofile profile;
    const char* parameters;
    const char* inputs;
};

// Lets googletest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RuntimeProgramTable : public testing::TestWithParam<Case> {};

TEST_P(RuntimeProgramTable, ReflectsParametersAndInputs)
{
    const Case& c = GetParam();
    cgGetError(); // the runtime's error is process-wide: start from none, whatever ran before
    CGcontext context = cgCreateContext();
    // Null entry and null options; the entry point then defaults to main.
    CGprogram program = cgCreateProgram(context, CG_SOURCE, c.source, c.profile, nullptr, nullptr);
    // The listing is streamed only when the assertion fails, so the compile error shows in the
    // test output.
    ASSERT_NE(program, nullptr) << cgGetLastListing(context);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
    EXPECT_EQ(DescribeParameters(program), c.parameters);
    EXPECT_EQ(DescribeInputs(program), c.inputs);
    cgDestroyContext(context);
}

using namespace CgTestPrograms;

// Fragment rows expect an empty input string; vertex rows list one binding per input the program
// reads.
const Case Cases[] = {
    {"BoxVertex", BoxVertex, CG_PROFILE_VS_2_0,
     "WVPMatrix float4x4 uniform used; color float4 uniform used; position float3 varying used",
     "0.0.3"},
    {"BoxFragment", BoxFragment, CG_PROFILE_PS_2_0, "col float4 varying used", ""},
    {"OccluderVertex", OccluderVertex, CG_PROFILE_VS_1_1,
     "WorldViewProjectionMatrix float4x4 uniform used; position float4 varying used", "0.0.4"},
    {"OccluderFragment", OccluderFragment, CG_PROFILE_PS_1_1, "position float4 varying unused", ""},
    {"DirectionalExtrusion", DirectionalExtrusion, CG_PROFILE_VS_2_0,
     "WorldViewProjectionInfMatrix float4x4 uniform used; LightDirectionIObjSpace0 float4 uniform "
     "used; LightDirectionObjSpace0 float4 uniform used; position float4 varying used; normal "
     "float4 varying used",
     "0.0.4 3.0.4"},
    {"PointExtrusion", PointExtrusion, CG_PROFILE_VS_2_0,
     "WorldViewProjectionInfMatrix float4x4 uniform used; LightPositionObjSpace0 float4 uniform "
     "used; position float4 varying used; normal float4 varying used",
     "0.0.4 3.0.4"},
    {"VolumeFragment", VolumeFragment, CG_PROFILE_PS_2_0, "position float4 varying unused", ""},
    {"SkyVertex", SkyVertex, CG_PROFILE_VS_2_0,
     "position float4 varying used; uv float2 varying used; oPosition float4 varying used; oUv "
     "float2 varying used; skyTransform float4x4 uniform used",
     "0.0.4 5.0.2"},
    {"SkyFragment", SkyFragment, CG_PROFILE_PS_2_0,
     "uv float2 varying used; diffuseTexture sampler2D uniform used", ""},
    {"ScreenVertex", ScreenVertex, CG_PROFILE_VS_2_0,
     "screenColor float4 uniform used; screenPosition float4 uniform used; screenSize float4 "
     "uniform used; screenRotation float4 uniform unused; position float2 varying used; uv float2 "
     "varying used",
     "0.0.2 5.0.2"},
    {"ScreenTexturedFragment", ScreenTexturedFragment, CG_PROFILE_PS_2_0,
     "diffuseTexture sampler2D uniform used; uv float2 varying used; color float4 varying used", ""},
    {"ScreenFlatFragment", ScreenFlatFragment, CG_PROFILE_PS_2_0, "color float4 varying used", ""},
    // Struct inputs are flattened; only the members the program reads are declared.
    {"UnusedBoneSkinning", UnusedBoneSkinning, CG_PROFILE_VS_2_0,
     "BoneMatrix float4[60] uniform unused; ViewProjectionMatrix float4x4 uniform used; "
     "LightDirection float4 uniform used; Unused3 float3 uniform unused; IN struct varying used",
     "0.0.4 3.0.3 5.0.2"},
    {"Skinning", Skinning, CG_PROFILE_VS_2_0,
     "BoneMatrix float4[60] uniform used; ViewProjectionMatrix float4x4 uniform used; "
     "LightDirection float4 uniform used; position float4 varying used; normal float3 varying "
     "used; weights float4 varying used; indices float4 varying used; oPosition float4 varying "
     "used; oColor float4 varying used",
     "0.0.4 3.0.3 1.0.4 2.0.4"},
    {"MatrixGrid", R"(
        float4x4 Grid[2][3];
        float3 Tint;
        float4 main(float4 p : POSITION, uniform float Scale) : POSITION
        {
            return mul(p, Grid[1][2]) * Scale + float4(Tint, 0);
        })",
     CG_PROFILE_VS_2_0,
     "Grid float4x4[2][3] uniform used; Tint float3 uniform used; p float4 varying used; Scale "
     "float uniform used",
     "0.0.4"},
    {"Macros", R"(
        #define SCALE(v, s) ((v) * (s))
        #define HALF 0.5
        #ifdef UNDEFINED_NAME
        float4 NeverDeclared;
        #elif defined(HALF) && HALF_MISSING == 0
        float4 Colour;
        #else
        float4 WrongBranch;
        #endif
        float4 main(float4 c : COLOR0) : COLOR { return SCALE(c, HALF) + Colour; })",
     CG_PROFILE_PS_2_0, "Colour float4 uniform used; c float4 varying used", ""},
    {"ColoursAndTexcoords", R"(
        struct In { float4 p : POSITION; float4 c1 : COLOR1; float3 t7 : TEXCOORD7; };
        float4 main(In i) : POSITION { return i.p + i.c1 + i.t7.xyzz; })",
     CG_PROFILE_VS_3_0, "i struct varying used", "0.0.4 10.1.4 5.7.3"},
};

// The name generator makes each row's name the test name, so names must be unique and made of
// identifier characters.
INSTANTIATE_TEST_SUITE_P(Programs, RuntimeProgramTable, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A source that must not compile, with the exact listing expected for it.
struct FailureCase {
    const char* name;
    const char* source;
    const char* listing;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RuntimeFailureTable : public testing::TestWithParam<FailureCase> {};

// Every failure source is compiled under ps_2_0 with the default entry point main.
TEST_P(RuntimeFailureTable, FailsWithOneLineNumberedMessage)
{
    const FailureCase& c = GetParam();
    CGcontext context = cgCreateContext();
    CGprogram program =
        cgCreateProgram(context, CG_SOURCE, c.source, CG_PROFILE_PS_2_0, nullptr, nullptr);
    EXPECT_EQ(program, nullptr);
    EXPECT_EQ(cgGetError(), CG_COMPILER_ERROR);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR); // reading the error clears it
    EXPECT_STREQ(cgGetLastListing(context), c.listing);
    cgDestroyContext(context);
}

const FailureCase Failures[] = {
    {"Null", "Null", "(1): error: unknown type 'Null'"},
    {"MissingEntry", "float4 other() : COLOR { return 0; }\n",
     "(1): error: entry point 'main' not found"},
    {"UndeclaredIdentifier", "float4 main() : COLOR\n{\n  float f = 1;\n  return fresnel * f;\n}",
     "(4): error: undeclared identifier 'fresnel'"},
    {"MissingSemicolon", "float4 main() : COLOR\n{\n  float4 c = 1\n  return c;\n}",
     "(4): error: syntax error: expected ';' before 'return'"},
    {"BadSwizzle", "float4 main(float2 uv : TEXCOORD0) : COLOR\n{\n  return uv.xyzw;\n}",
     "(3): error: invalid swizzle 'xyzw' of 'float2'"},
    {"WideningConversion", "float4 main(float2 uv : TEXCOORD0) : COLOR\n{\n  float4 c = uv;\n  return c;\n}",
     "(3): error: cannot convert from 'float2' to 'float4'"},
    {"MulShapes", "float4x4 M;\nfloat4 main(float3 p : TEXCOORD0) : COLOR\n{\n  return mul(p, M);\n}",
     "(4): error: no overload of 'mul' for (float3, float4x4)"},
    {"WrongArgumentCount", "float4 main(float3 v : TEXCOORD0) : COLOR\n{\n  return dot(v).xxxx;\n}",
     "(3): error: 'dot' takes 2 arguments, 1 given"},
    {"AssignToUniform", "float4 c;\nfloat4 main() : COLOR\n{\n  c = 1;\n  return c;\n}",
     "(4): error: assignment to a value that is not a variable"},
    {"Recursion", "float f(float x) { return f(x); }\nfloat4 main() : COLOR { return f(1).xxxx; }",
     "(1): error: recursive call of function 'f'"},
    {"MissingSemantic", "float4 main(float4 c) : COLOR { return c; }",
     "(1): error: varying parameter without a semantic"},
    {"UnterminatedIf", "#if 1\nfloat4 main() : COLOR { return 0; }\n",
     "(1): error: #if without #endif"},
    {"MacroArguments", "#define TWICE(x) (x) * 2\nfloat4 main() : COLOR\n{\n  return TWICE(1, 2);\n}",
     "(4): error: macro 'TWICE' takes 1 arguments, 2 given"},
    {"ConstantIndexOutOfBounds", "float4 a[2];\nfloat4 main() : COLOR { return a[2]; }",
     "(2): error: index 2 is out of bounds of 'float4[2]'"},
    {"ErrorLineAfterComment", "/* one\n two\n three */\nfloat4 main() : COLOR { return x; }",
     "(4): error: undeclared identifier 'x'"},
};

INSTANTIATE_TEST_SUITE_P(Programs, RuntimeFailureTable, testing::ValuesIn(Failures),
                         [](const auto& info) { return std::string(info.param.name); });

// M[2][3] has 6 elements reachable by one flat index, with the last dimension varying fastest.
// Index 5 = 1 * 3 + 2 is named M[1][2] and keeps the element type float4x4. Index 6 returns null
// and sets CG_OUT_OF_ARRAY_BOUNDS_ERROR.
TEST(RuntimeTest, MultiDimensionalArrayElementsAreInnermostAndFlat)
{
    CGcontext context = cgCreateContext();
    CGprogram program = cgCreateProgram(context, CG_SOURCE,
                                        "float4x4 M[2][3];\n"
                                        "float4 main(float4 p : POSITION) : POSITION "
                                        "{ return mul(p, M[0][0]); }",
                                        CG_PROFILE_VS_2_0, "main", nullptr);
    ASSERT_NE(program, nullptr) << cgGetLastListing(context);
    CGparameter m = cgGetNamedParameter(program, "M");
    ASSERT_EQ(cgGetArrayDimension(m), 2);
    EXPECT_EQ(cgGetArraySize(m, 0) * cgGetArraySize(m, 1), 6);
    CGparameter last = cgGetArrayParameter(m, 5);
    EXPECT_EQ(cgGetParameterType(last), CG_FLOAT4x4);
    EXPECT_STREQ(cgGetParameterName(last), "M[1][2]");
    EXPECT_EQ(cgGetArrayParameter(m, 6), nullptr);
    EXPECT_EQ(cgGetError(), CG_OUT_OF_ARRAY_BOUNDS_ERROR);
    cgDestroyContext(context);
}

// Destroying the context invalidates the program and parameter handles taken from it. Later calls
// must detect the stale handle, return null and set an error instead of reading freed data.
TEST(RuntimeTest, StaleHandlesAreRejectedNotFollowed)
{
    CGcontext context = cgCreateContext();
    CGprogram program =
        cgCreateProgram(context, CG_SOURCE, CgTestPrograms::BoxVertex, CG_PROFILE_VS_2_0, nullptr,
                        nullptr);
    CGparameter first = cgGetFirstParameter(program, CG_PROGRAM);
    ASSERT_TRUE(cgIsParameter(first));
    cgDestroyContext(context); // ends its programs and their parameters
    EXPECT_FALSE(cgIsContext(context));
    EXPECT_FALSE(cgIsProgram(program));
    EXPECT_FALSE(cgIsParameter(first));
    EXPECT_EQ(cgGetParameterName(first), nullptr);
    EXPECT_EQ(cgGetError(), CG_INVALID_PARAM_HANDLE_ERROR);
    // Even an empty source is refused once the context is gone, and the error reported is the
    // context-handle error, not a compiler error.
    EXPECT_EQ(cgCreateProgram(context, CG_SOURCE, "", CG_PROFILE_VS_2_0, nullptr, nullptr), nullptr);
    EXPECT_EQ(cgGetError(), CG_INVALID_CONTEXT_HANDLE_ERROR);
}

// A null entry name means main, so the first call fails on a source whose only function is shade;
// naming shade succeeds.
TEST(RuntimeTest, EntryNameAndProfileChooseTheProgram)
{
    CGcontext context = cgCreateContext();
    const char* source = "float4 shade(float4 c : COLOR0) : COLOR { return c; }";
    EXPECT_EQ(cgCreateProgram(context, CG_SOURCE, source, CG_PROFILE_PS_2_0, nullptr, nullptr),
              nullptr);
    // Clears the error left by the failed call before the profile checks read it.
    cgGetError();
    CGprogram program = cgCreateProgram(context, CG_SOURCE, source, CG_PROFILE_PS_2_0, "shade", nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(cgGetProgramProfile(program), CG_PROFILE_PS_2_0);
    EXPECT_STREQ(cgGetProfileString(CG_PROFILE_VS_2_0), "vs_2_0");
    // CG_PROFILE_UNKNOWN is rejected with its own error even though the source and entry name are
    // valid.
    EXPECT_EQ(cgCreateProgram(context, CG_SOURCE, source, CG_PROFILE_UNKNOWN, "shade", nullptr),
              nullptr);
    EXPECT_EQ(cgGetError(), CG_UNKNOWN_PROFILE_ERROR);
    cgDestroyContext(context);
}

TEST(RuntimeTest, CompilerOptionsDefineMacros)
{
    CGcontext context = cgCreateContext();
    // Options form a null-terminated array. -DTINT=Colour defines TINT, so main returns the
    // uniform Colour, which is then reported as referenced.
    const char* args[] = {"-DTINT=Colour", nullptr};
    CGprogram program = cgCreateProgram(context, CG_SOURCE,
                                        "float4 Colour;\nfloat4 main() : COLOR { return TINT; }",
                                        CG_PROFILE_PS_2_0, nullptr, args);
    ASSERT_NE(program, nullptr) << cgGetLastListing(context);
    EXPECT_TRUE(cgIsParameterReferenced(cgGetNamedParameter(program, "Colour")));
    cgDestroyContext(context);
}

} // namespace
