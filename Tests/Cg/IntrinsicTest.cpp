// The standard library functions, run four lanes at a time through the device's runner interface
// and checked against the same mathematics written in C++ on a table of inputs with edges (signed
// zeros, axes, halves, infinities, NaN, values outside a function's domain).
#include "Cg/CompileError.h"
#include "Cg/Program.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

using F4 = std::array<float, 4>;
constexpr float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// The inputs of one lane: a, b and c reach the program as TEXCOORD0..2.
struct Lane {
    F4 a, b, c;
};

// Four lanes of inputs, run together.
const std::array<Lane, 4> Rows[] = {
    {{{{0.0f, -0.0f, 0.5f, -0.5f}, {1, -1, 0, -0.0f}, {0.25f, 2, -3, 1.5f}},
      {{2.5f, -2.5f, 1, -1}, {0, 0, 1, -1}, {-0.75f, 0.5f, 4, -2}},
      {{Inf, -Inf, NaN, 1e-38f}, {3, -120, 100, 126}, {1, 0, 0, 1}},
      {{0.75f, -8, 1234.5678f, 1e30f}, {-0.3f, 0.7f, -0.999f, 0.999f}, {0.1f, -0.2f, 0.3f, 7}}}},
    {{{{1.5f, -1.25f, 3, 0.001f}, {2, 0.5f, -4, 0.25f}, {-1, 3, 0.5f, 2}},
      {{-0.6f, 0.8f, 0, 1}, {0.1f, 0.2f, 0.3f, 0.4f}, {5, -5, 0.125f, -0.125f}},
      {{0.49999997f, -0.49999997f, 1.5f, -1.5f}, {-2, 2, -0.5f, 0.5f}, {1, 2, 3, 4}},
      {{100, -100, 1e-20f, -1e-20f}, {0.9f, -0.9f, 1.1f, -1.1f}, {2, 1, 0, 0}}}},
};

// Results r0 and r1 (COLOR0, COLOR1) of one lane.
using Reference = std::function<void(const Lane&, F4& r0, F4& r1)>;

// One table entry. The body is spliced into a fixed main whose r0 and r1 start at zero, and the
// reference fills expected values that also start at zero, so an output the body never writes must
// come out as zero.
struct IntrinsicCase {
    const char* name;
    const char* body;    // statements writing r0 and r1 from a, b and c
    Reference reference;
    float tolerance;     // 0: exact (NaN matches NaN, -0 matches 0); else relative
};

// Makes gtest print a case by its name rather than by its raw bytes.
void PrintTo(const IntrinsicCase& c, std::ostream* os) { *os << c.name; }

// Lifts a scalar function of (a, b, c) to the four components of r0. r1 is left untouched, so it
// keeps the zero the test starts it with, which matches the body's own r1 = 0.
template <class F>
Reference EachComponent(F f)
{
    return [f](const Lane& l, F4& r0, F4&) {
        for (size_t i = 0; i < 4; ++i) {
            r0[i] = f(l.a[i], l.b[i], l.c[i]);
        }
    };
}

// The language's boolean results come out of a float4 as 1 or 0, so references build them through
// this.
float Bool(bool b)
{
    return b ? 1.0f : 0.0f;
}

// Determinant of a row-major n by n matrix by cofactor expansion along the first row, recursing on
// minors in double precision. For a 2 by 2 matrix {p, q, r, s} it gives p*Det({s}) - q*Det({r}) =
// p*s - q*r. The cost grows factorially, which is fine for sizes up to 4.
double Det(const std::vector<double>& m, int n)
{
    if (n == 1) {
        return m[0];
    }
    double sum = 0;
    for (int c = 0; c < n; ++c) {
        std::vector<double> minor;
        for (int r = 1; r < n; ++r) {
            for (int k = 0; k < n; ++k) {
                if (k != c) {
                    // The minor drops row 0 and column c, and keeps the remaining entries in
                    // row-major order.
                    minor.push_back(m[size_t(r * n + k)]);
                }
            }
        }
        // Cofactor signs alternate along the first row: +, -, +, -.
        sum += (c % 2 ? -1 : 1) * m[size_t(c)] * Det(minor, n - 1);
    }
    return sum;
}

// Expects unit-length i and n, and returns a vector whose w component is 0. The work is done in
// double and rounded to float per component.
F4 Refract(const F4& i, const F4& n, float eta)
{
    // As the language defines it: the bent ray where 1 - eta^2 (1 - cos_i^2) > 0, else 0.
    const double cosi = -(double(i[0]) * n[0] + double(i[1]) * n[1] + double(i[2]) * n[2]);
    const double k = 1.0 - double(eta) * eta * (1.0 - cosi * cosi);
    F4 out{0, 0, 0, 0};
    // When k is zero or negative (total internal reflection), the result stays the zero vector.
    if (k > 0) {
        for (size_t c = 0; c < 3; ++c) {
            out[c] = float(eta * i[c] + (eta * cosi - std::sqrt(k)) * n[c]);
        }
    }
    return out;
}

const IntrinsicCase Cases[] = {
    {"Atan", "r0 = atan(a);", EachComponent([](float a, float, float) { return std::atan(a); }),
     1e-6f},
    {"Atan2OnAndOffTheAxes", "r0 = atan2(a, b);",
     EachComponent([](float a, float b, float) { return std::atan2(a, b); }), 1e-6f},
    {"AsinAcosInsideAndOutsideTheirDomain", "r0 = asin(b); r1 = acos(b);",
     [](const Lane& l, F4& r0, F4& r1) {
         for (size_t i = 0; i < 4; ++i) {
             r0[i] = std::asin(l.b[i]);
             r1[i] = std::acos(l.b[i]);
         }
     },
     1e-6f},
    {"RadiansDegrees", "r0 = radians(a); r1 = degrees(b);",
     [](const Lane& l, F4& r0, F4& r1) {
         for (size_t i = 0; i < 4; ++i) {
             // The constant factor is applied in double and then rounded once to float.
             r0[i] = float(l.a[i] * (3.14159265358979323846 / 180.0));
             r1[i] = float(l.b[i] * (180.0 / 3.14159265358979323846));
         }
     },
     1e-6f},
    {"RoundIsFloorOfXPlusHalfAndTruncTowardsZero", "r0 = round(a); r1 = trunc(a);",
     [](const Lane& l, F4& r0, F4& r1) {
         for (size_t i = 0; i < 4; ++i) {
             // Round is floor(x + 0.5), so halves go upward. For example, -2.5 gives -2 and -1.5
             // gives -1, where std::round would give -3 and -2.
             r0[i] = std::floor(l.a[i] + 0.5f);
             r1[i] = std::trunc(l.a[i]);
         }
     },
     0},
    {"Classification", "r0 = isnan(a); r1 = float4(isinf(a).xy, isfinite(a).zw);",
     [](const Lane& l, F4& r0, F4& r1) {
         for (size_t i = 0; i < 4; ++i) {
             r0[i] = Bool(std::isnan(l.a[i]));
             // Components x and y come from isinf and z and w from isfinite, mirroring the
             // swizzles in the body.
             r1[i] = i < 2 ? Bool(std::isinf(l.a[i])) : Bool(std::isfinite(l.a[i]));
         }
     },
     0},
    {"AllAny", "r0 = float4(all(a), any(a), all(b.xy), any(b.zw));",
     [](const Lane& l, F4& r0, F4&) {
         // A component counts as true when it is nonzero. NaN compares unequal to zero, so it is
         // true; -0 equals 0, so it is false.
         auto nz = [](float x) { return x != 0.0f; };
         r0 = {Bool(nz(l.a[0]) && nz(l.a[1]) && nz(l.a[2]) && nz(l.a[3])),
               Bool(nz(l.a[0]) || nz(l.a[1]) || nz(l.a[2]) || nz(l.a[3])),
               Bool(nz(l.b[0]) && nz(l.b[1])), Bool(nz(l.b[2]) || nz(l.b[3]))};
     },
     0},
    {"ModfSplitsWithTheSignOfX", "float4 whole; r0 = modf(a, whole); r1 = whole;",
     [](const Lane& l, F4& r0, F4& r1) {
         for (size_t i = 0; i < 4; ++i) {
             if (std::isinf(l.a[i])) {
                 // x - trunc(x) of an infinity: the language's difference, not C's 0.
                 r0[i] = NaN;
                 r1[i] = l.a[i];
                 continue;
             }
             float whole = 0;
             // std::modf keeps the sign of x in both parts. For example, -2.5 gives a fraction of
             // -0.5 and a whole part of -2.
             r0[i] = std::modf(l.a[i], &whole);
             r1[i] = whole;
         }
     },
     0},
    {"FrexpAndLdexp", "float4 e; r0 = frexp(a, e); r1 = float4(e.xy, ldexp(a.zw, b.zw));",
     [](const Lane& l, F4& r0, F4& r1) {
         for (size_t i = 0; i < 4; ++i) {
             int e = 0;
             // A finite input splits into a mantissa in [0.5, 1) and an exponent; for example, 2.5
             // gives 0.625 and e = 2. Infinities and NaN pass through unchanged with e left at 0.
             r0[i] = std::isfinite(l.a[i]) ? std::frexp(l.a[i], &e) : l.a[i];
             if (i < 2) {
                 r1[i] = float(e);
             } else {
                 // The z and w lanes take ldexp as a * 2^b in double, even for fractional b such
                 // as -0.999, and then round to float. Results beyond float range therefore become
                 // infinities.
                 r1[i] = float(double(l.a[i]) * std::exp2(double(l.b[i])));
             }
         }
     },
     1e-6f},
    {"Sincos", "float4 s, co; sincos(a, s, co); r0 = s; r1 = co;",
     [](const Lane& l, F4& r0, F4& r1) {
         for (size_t i = 0; i < 4; ++i) {
             r0[i] = std::sin(l.a[i]);
             r1[i] = std::cos(l.a[i]);
         }
     },
     1e-6f},
    {"Lit", "r0 = lit(a.x, a.y, b.w); r1 = lit(b.x, c.x, c.w);",
     [](const Lane& l, F4& r0, F4& r1) {
         // Expected lit result: ambient 1, diffuse max(nl, 0), and specular max(nh, 0)^m only
         // where nl is strictly positive, so nl of 0 or less gives no specular.
         auto lit = [](float nl, float nh, float m) {
             const float spec = nl > 0 ? std::pow(std::max(nh, 0.0f), m) : 0.0f;
             return F4{1, std::max(nl, 0.0f), spec, 1};
         };
         r0 = lit(l.a[0], l.a[1], l.b[3]);
         r1 = lit(l.b[0], l.c[0], l.c[3]);
     },
     1e-5f},
    {"RefractIncludingTotalInternalReflection",
     "float3 n = normalize(float3(0.001, 1, 0.002));\n"
     "float3 i = normalize(float3(b.x, -1, b.y));\n"
     "r0 = float4(refract(i, n, 1.0 / 1.33), 0);\n"
     "r1 = float4(refract(i, n, 1.33 + 4 * abs(b.y)), 0);",
     [](const Lane& l, F4& r0, F4& r1) {
         // Normalises in double before rounding to float, to match the body's normalize of the
         // same vectors.
         auto normal = [](double x, double y, double z) {
             const double len = std::sqrt(x * x + y * y + z * z);
             return F4{float(x / len), float(y / len), float(z / len), 0};
         };
         const F4 n = normal(0.001, 1, 0.002);
         const F4 i = normal(l.b[0], -1, l.b[1]);
         r0 = Refract(i, n, float(1.0 / 1.33));
         // This eta exceeds 1 and grows with |b.y|, so oblique enough lanes make k negative and
         // exercise the zero result of total internal reflection.
         r1 = Refract(i, n, 1.33f + 4 * std::fabs(l.b[1]));
     },
     1e-5f},
    {"Faceforward", "r0 = float4(faceforward(c.xyz, a.xyz, b.xyz), 0);",
     [](const Lane& l, F4& r0, F4&) {
         // The result is c when b·a is negative, else -c. A dot product of exactly zero therefore
         // picks -c.
         const float d = l.b[0] * l.a[0] + l.b[1] * l.a[1] + l.b[2] * l.a[2];
         const float s = d < 0 ? 1.0f : -1.0f;
         r0 = {s * l.c[0], s * l.c[1], s * l.c[2], 0};
     },
     0},
    {"DeterminantOfEachSize",
     "r0 = float4(determinant(float1x1(c.x)), determinant(float2x2(b.xy, c.xy)),\n"
     "            determinant(float3x3(a.xyz * 0.001, b.xyz, c.xyz)),\n"
     "            determinant(float4x4(b, c, c.wzyx, float4(1, 2, 3, 5))));",
     [](const Lane& l, F4& r0, F4&) {
         const F4& b = l.b;
         const F4& c = l.c;
         r0[0] = c[0];
         // The 2 by 2 rows are b.xy and c.xy, laid out row-major as Det expects.
         r0[1] = float(Det({b[0], b[1], c[0], c[1]}, 2));
         // The first row is a.xyz scaled by 0.001, computed in float just as the body scales it
         // before taking the determinant.
         r0[2] = float(Det({l.a[0] * 0.001f, l.a[1] * 0.001f, l.a[2] * 0.001f, b[0], b[1], b[2],
                            c[0], c[1], c[2]},
                           3));
         // The rows are b, c, c reversed (c.wzyx) and the constant row 1, 2, 3, 5.
         r0[3] = float(Det({b[0], b[1], b[2], b[3], c[0], c[1], c[2], c[3], c[3], c[2], c[1], c[0],
                            1, 2, 3, 5},
                           4));
     },
     1e-5f},
};

// Compares one component. NaN matches only NaN. A zero tolerance or an infinite expected value
// demands ==, under which -0 equals 0. Otherwise the error bound is relative with a floor of 1:
// for expected 1000 and tolerance 1e-6 the bound is 1e-3, but for expected 0.001 it is 1e-6.
bool Matches(float actual, float expected, float tolerance)
{
    if (std::isnan(expected) || std::isnan(actual)) {
        return std::isnan(expected) && std::isnan(actual);
    }
    if (tolerance == 0 || std::isinf(expected)) {
        return actual == expected;
    }
    return std::fabs(actual - expected) <= tolerance * std::max(1.0f, std::fabs(expected));
}

// Compiles a fragment program and runs it four lanes at a time through its runner.
class IntrinsicFixture : public testing::Test {
protected:
    // On a compile error, FAIL() fails the test and returns from Compile only, before a runner is
    // made. mRunner is then empty, which the table test asserts next.
    void Compile(const std::string& source, bool vertex = false)
    {
        try {
            mProgram = std::make_unique<Cg::Program>(source, "main", vertex);
        } catch (const Cg::CompileError& e) {
            FAIL() << e.what();
        }
        mRunner = mProgram->GetExecutable()->CreateRunner();
    }

    void SetInput(int lane, int usage, int index, const F4& value)
    {
        // FindInput turns the semantic (usage and index) into the program's input slot, and all
        // four floats of the value are passed.
        mRunner->SetInput(lane, mProgram->GetExecutable()->FindInput(usage, index), value.data(), 4);
    }

    F4 Output(int lane, int usage, int index = 0)
    {
        F4 out{};
        // Reads four floats of the output bound to the given usage and index for one lane.
        mRunner->GetOutput(lane, mProgram->GetExecutable()->FindOutput(usage, index), out.data());
        return out;
    }

    std::unique_ptr<Cg::Program> mProgram;
    std::unique_ptr<D3d9::ShaderRunner> mRunner;
};

class IntrinsicTable : public IntrinsicFixture,
                       public testing::WithParamInterface<IntrinsicCase> {};

TEST_P(IntrinsicTable, MatchesTheReferenceOnEveryLane)
{
    const IntrinsicCase& c = GetParam();
    // Every case shares this signature: a, b and c on TEXCOORD0 to 2 and r0 and r1 on COLOR0 and
    // 1. Both outputs are zeroed before the body runs.
    Compile(std::string("void main(float4 a : TEXCOORD0, float4 b : TEXCOORD1, float4 c : TEXCOORD2,\n"
                        "          out float4 r0 : COLOR0, out float4 r1 : COLOR1)\n{\n"
                        "r0 = 0; r1 = 0;\n") +
            c.body + "\n}");
    ASSERT_TRUE(mRunner);
    // Each row of four lanes is one run. All three inputs of every lane are set again before each
    // run, so nothing carries over from the previous row.
    for (const auto& rows : Rows) {
        for (int lane = 0; lane < 4; ++lane) {
            const Lane& in = rows[size_t(lane)];
            SetInput(lane, Cg::UsageTexCoord, 0, in.a);
            SetInput(lane, Cg::UsageTexCoord, 1, in.b);
            SetInput(lane, Cg::UsageTexCoord, 2, in.c);
        }
        // Run returns a mask of surviving lanes, and 0xF means all four. The false argument runs
        // the lanes without a pixel block, so each lane is independent.
        ASSERT_EQ(mRunner->Run(false), 0xFu);
        for (int lane = 0; lane < 4; ++lane) {
            F4 expected0{0, 0, 0, 0};
            F4 expected1{0, 0, 0, 0};
            c.reference(rows[size_t(lane)], expected0, expected1);
            const F4 r0 = Output(lane, Cg::UsageColor, 0);
            const F4 r1 = Output(lane, Cg::UsageColor, 1);
            for (size_t k = 0; k < 4; ++k) {
                EXPECT_PRED3(Matches, r0[k], expected0[k], c.tolerance)
                    << "r0 lane " << lane << " component " << k << " of row " << (&rows - Rows);
                EXPECT_PRED3(Matches, r1[k], expected1[k], c.tolerance)
                    << "r1 lane " << lane << " component " << k << " of row " << (&rows - Rows);
            }
        }
    }
}

// Each instantiation is named after its case, such as
// Functions/IntrinsicTable.MatchesTheReferenceOnEveryLane/Atan.
INSTANTIATE_TEST_SUITE_P(Functions, IntrinsicTable, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IntrinsicFixture, ClipDiscardsExactlyTheLanesWithANegativeComponent)
{
    Compile("float4 main(float4 a : TEXCOORD0) : COLOR { clip(a.xyz); return a; }");
    // Lane 1 has a tiny negative z and lane 3 has -Inf in x, so both are discarded. Lane 0 has -0
    // and lane 2 has NaN, so both are kept, giving the mask 0x5.
    const F4 inputs[4] = {{0, -0.0f, 1, -5}, {1, 2, -1e-30f, 0}, {NaN, 0, 0, 0}, {-Inf, 1, 1, 1}};
    for (int lane = 0; lane < 4; ++lane) {
        SetInput(lane, Cg::UsageTexCoord, 0, inputs[lane]);
    }
    // Lane 0: -0 and a negative w (not tested) are kept; lane 2: NaN is not negative.
    EXPECT_EQ(mRunner->Run(true), 0x5u);
    // A kept lane returns its input, so lane 2's y reads back as 0.
    EXPECT_EQ(Output(2, Cg::UsageColor)[1], 0.0f);
}

TEST_F(IntrinsicFixture, DerivativesAreDifferencesAcrossTheBlock)
{
    Compile(R"(
        void main(float4 a : TEXCOORD0, out float4 d : COLOR0, out float4 w : COLOR1)
        {
            d = float4(ddx(a.x), ddy(a.x), ddx(a.yz));
            w = fwidth(a);
        })");
    // Lane = x + 2 * y; a.x = 3x + 5y + x*y, a.y = x * x, a.z = y.
    for (int lane = 0; lane < 4; ++lane) {
        // The lanes form a 2 by 2 block: lane 0 is (0,0), lane 1 is (1,0), lane 2 is (0,1) and
        // lane 3 is (1,1).
        const float x = float(lane % 2);
        const float y = float(lane / 2);
        SetInput(lane, Cg::UsageTexCoord, 0, {3 * x + 5 * y + x * y, x * x, y, 7});
    }
    // Run(true) treats the four lanes as a pixel block, which is what gives ddx and ddy their
    // differences.
    ASSERT_EQ(mRunner->Run(true), 0xFu);
    // Top row: ddx = 3, bottom row: ddx = 4; left column ddy = 5, right column ddy = 6.
    const F4 expected[4] = {{3, 5, 1, 0}, {3, 6, 1, 0}, {4, 5, 1, 0}, {4, 6, 1, 0}};
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(Output(lane, Cg::UsageColor, 0), expected[lane]) << "lane " << lane;
        const F4& e = expected[lane];
        // fwidth is |ddx| + |ddy| per component. For a.x that is |3 or 4| + |5 or 6|. For a.y it
        // is 1 + 0 and for a.z it is 0 + 1. For the constant a.w of 7 it is 0.
        EXPECT_EQ(Output(lane, Cg::UsageColor, 1),
                  (F4{std::fabs(e[0]) + std::fabs(e[1]), 1, 1, 0}))
            << "lane " << lane;
    }
}

TEST_F(IntrinsicFixture, DerivativesAreZeroOutsideAPixelBlock)
{
    Compile("float4 main(float4 a : TEXCOORD0) : COLOR { return float4(ddx(a.x), ddy(a.x), 0, 1); }");
    for (int lane = 0; lane < 4; ++lane) {
        // a.x varies across lanes (0, 1, 4, 9), yet without a block both derivatives must come out
        // as 0.
        SetInput(lane, Cg::UsageTexCoord, 0, {float(lane * lane), 0, 0, 0});
    }
    ASSERT_EQ(mRunner->Run(false), 0xFu);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(Output(lane, Cg::UsageColor), (F4{0, 0, 0, 1}));
    }
}

// Records the fetches a program makes and answers each lane's coordinates.
class RecordingFetch : public D3d9::TextureFetch {
public:
    // One recorded lookup. coords and lod hold all four lanes, count is the number of coordinate
    // components used, block is the flag passed to Fetch, and level is set only for lookups made
    // through FetchLevel.
    struct Call {
        int unit;
        D3d9::TextureKind kind;
        float coords[4][4];
        int count;
        bool block;
        float lod[4];
        bool level;
    };

    void Fetch(int unit, D3d9::TextureKind kind, const float coords[4][4], int count, bool block,
               float rgba[4][4]) override
    {
        Record(unit, kind, coords, count, block, nullptr, rgba);
    }

    void FetchLevel(int unit, D3d9::TextureKind kind, const float coords[4][4], int count,
                    const float lod[4], float rgba[4][4]) override
    {
        Record(unit, kind, coords, count, false, lod, rgba);
    }

    std::vector<Call> calls;

private:
    // Copies all four coordinates of every lane whatever count is, and echoes each lane's
    // coordinates back as its colour. A program's output therefore shows which coordinate each
    // lane sampled.
    void Record(int unit, D3d9::TextureKind kind, const float coords[4][4], int count, bool block,
                const float* lod, float rgba[4][4])
    {
        // level is true exactly when a lod array was given, which happens only through FetchLevel.
        Call c{unit, kind, {}, count, block, {}, lod != nullptr};
        for (int lane = 0; lane < 4; ++lane) {
            std::copy(coords[lane], coords[lane] + 4, c.coords[lane]);
            c.lod[lane] = lod ? lod[lane] : 0.0f;
            std::copy(coords[lane], coords[lane] + 4, rgba[lane]);
        }
        calls.push_back(c);
    }
};

TEST_F(IntrinsicFixture, ExplicitLevelReachesTheDeviceForEachLane)
{
    Compile(R"(
        sampler2D unused;
        samplerCUBE sky;
        float4 main(float4 t : TEXCOORD0) : COLOR { return texCUBElod(sky, float4(t.xyz, t.w * 2)); })");
    RecordingFetch fetch;
    mRunner->SetFetch(&fetch);
    for (int lane = 0; lane < 4; ++lane) {
        SetInput(lane, Cg::UsageTexCoord, 0, {1, 0, float(lane), float(lane)});
    }
    ASSERT_EQ(mRunner->Run(true), 0xFu);
    // One explicit-level lookup serves all four lanes at once.
    ASSERT_EQ(fetch.calls.size(), 1u);
    const RecordingFetch::Call& call = fetch.calls[0];
    EXPECT_TRUE(call.level);
    // Unit 1 is expected for sky, the second sampler declared; the first sampler is never sampled.
    EXPECT_EQ(call.unit, 1);
    EXPECT_EQ(call.kind, D3d9::TextureKind::Cube);
    // A cube lookup passes three coordinate components, and the lod comes from t.w * 2.
    EXPECT_EQ(call.count, 3);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(call.lod[lane], 2.0f * float(lane));
        EXPECT_EQ(call.coords[lane][2], float(lane));
    }
}

TEST_F(IntrinsicFixture, GradientsAndBiasBecomeABlockPerLaneWhoseNeighboursLieOneGradientAway)
{
    Compile(R"(
        sampler2D map;
        void main(float4 t : TEXCOORD0, out float4 g : COLOR0, out float4 b : COLOR1)
        {
            g = tex2Dgrad(map, t.xy, float2(0.5, 0), float2(0, t.w));
            b = tex2Dbias(map, float4(t.xy, 0, 1));
        })");
    RecordingFetch fetch;
    mRunner->SetFetch(&fetch);
    // A block whose coordinates step by 0.25 across and 0.125 down.
    for (int lane = 0; lane < 4; ++lane) {
        SetInput(lane, Cg::UsageTexCoord, 0,
                 {0.25f * float(lane % 2), 0.125f * float(lane / 2), 0, float(lane)});
    }
    ASSERT_EQ(mRunner->Run(true), 0xFu);
    // The four gradient blocks come first, then the four bias blocks.
    ASSERT_EQ(fetch.calls.size(), 8u); // one block per lane for each lookup
    for (int lane = 0; lane < 4; ++lane) {
        const RecordingFetch::Call& grad = fetch.calls[size_t(lane)];
        const float u = 0.25f * float(lane % 2);
        const float v = 0.125f * float(lane / 2);
        EXPECT_TRUE(grad.block);
        // Within a block, entry 0 is the lane's own coordinate, entry 1 is shifted by the x
        // gradient (0.5, 0), and entry 2 is shifted by the y gradient (0, t.w = lane).
        EXPECT_EQ(grad.count, 2);
        EXPECT_EQ((F4{grad.coords[0][0], grad.coords[0][1], grad.coords[1][0], grad.coords[1][1]}),
                  (F4{u, v, u + 0.5f, v}));
        EXPECT_EQ((F4{grad.coords[2][0], grad.coords[2][1], 0, 0}), (F4{u, v + float(lane), 0, 0}));
        // Bias 1 doubles the block's own differences.
        const RecordingFetch::Call& bias = fetch.calls[size_t(4 + lane)];
        // The block's differences of 0.25 across and 0.125 down become 0.5 and 0.25 under a bias
        // of 1.
        EXPECT_EQ((F4{bias.coords[1][0] - u, bias.coords[1][1] - v, bias.coords[2][0] - u,
                       bias.coords[2][1] - v}),
                  (F4{0.5f, 0, 0, 0.25f}));
        // Each lane's own sample is the first of its block.
        EXPECT_EQ(Output(lane, Cg::UsageColor, 0)[0], u);
        // Because the fetch echoes coordinates, the bias output's y is the lane's own v.
        EXPECT_EQ(Output(lane, Cg::UsageColor, 1)[1], v);
    }
}

} // namespace
