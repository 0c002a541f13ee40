// The lane-wise pow of the translated program form: wherever it answers, it answers exactly what
// std::pow does, and it answers for most of the values lighting programs raise to a power.

#include "Cg/OpMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

float FromBits(std::uint32_t bits)
{
    float x = 0.0f;
    std::memcpy(&x, &bits, sizeof(x));
    return x;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

TEST(OpMathTest, PowCloseIsTheLibraryPowWhereverItAnswers)
{
    // Exponents of specular terms, gamma, roots and reciprocals, and whole and huge ones.
    const float exponents[] = {32.0f, 2.2f, 1.0f / 2.2f, 0.5f, -1.0f, -2.5f, 1.0f, 0.0f, 5.0f,
                               128.0f, 1e-3f, -40.0f};
    for (const float y : exponents) {
        int answered = 0, tried = 0;
        // Every 4099th bit pattern of the whole float line: both signs, zeros, subnormals,
        // infinities and NaN among them.
        for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099) {
            const float x = FromBits(std::uint32_t(bits));
            float close = 0.0f;
            ++tried;
            if (!Cg::OpMath::PowClose(x, y, close))
                continue;
            ++answered;
            const float expected = std::pow(x, y);
            ASSERT_TRUE(SameBits(close, expected))
                << std::hexfloat << x << " ^ " << y << ": " << close << " vs " << expected;
        }
        EXPECT_GT(answered, 0) << y;
        EXPECT_LT(answered, tried) << y;
    }
}

TEST(OpMathTest, PowCloseLeavesSpecialCasesToTheLibrary)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, y;
    } cases[] = {{0.0f, 2.0f},  {-0.0f, 3.0f}, {-2.0f, 2.0f}, {inf, 0.5f},  {nan, 1.0f},
                 {0.5f, nan},   {0.5f, inf},   {2.0f, 200.0f}, {0.5f, -200.0f}, {1e-40f, 0.5f},
                 {3e38f, 2.0f}};
    for (const auto& c : cases) {
        float value = 0.0f;
        EXPECT_FALSE(Cg::OpMath::PowClose(c.x, c.y, value)) << c.x << " ^ " << c.y;
    }
}

TEST(OpMathTest, PowCloseGivesResultsBelowTheNormalFloatsAsTheLibraryDoes)
{
    // Subnormal results, and ones that round to zero.
    const struct {
        float x, y;
    } cases[] = {{0.05f, 32.0f}, {0.0625f, 32.0f}, {0.5f, 140.0f}, {0.5f, 149.5f},
                 {0.5f, 200.0f}, {1e-30f, 5.0f}, {0.01f, 24.0f}};
    for (const auto& c : cases) {
        float value = 0.0f;
        if (Cg::OpMath::PowClose(c.x, c.y, value)) {
            const float expected = std::pow(c.x, c.y);
            EXPECT_TRUE(SameBits(value, expected)) << c.x << " ^ " << c.y;
        }
    }
    float zero = 1.0f;
    EXPECT_TRUE(Cg::OpMath::PowClose(0.5f, 200.0f, zero));
    EXPECT_TRUE(SameBits(zero, 0.0f));
}

TEST(OpMathTest, PowCloseAnswersMostCosinesRaisedToASpecularPower)
{
    // Every float in [0.5, 1): the values a highlight's cosine takes where it shows.
    int answered = 0, tried = 0;
    for (std::uint32_t bits = 0x3F000000u; bits < 0x3F800000u; bits += 7) {
        float value = 0.0f;
        answered += Cg::OpMath::PowClose(FromBits(bits), 32.0f, value) ? 1 : 0;
        ++tried;
    }
    EXPECT_GT(answered, tried * 3 / 4);
}

TEST(OpMathTest, PowWholeCloseIsTheLibraryPowWhereverItAnswers)
{
    constexpr int Count = 32;
    // Every 4099th bit pattern of the whole float line, a run of lanes at a time, for exponents
    // from the smallest to the largest taken; and the cosines of a highlight.
    for (const int n : {1, 2, 5, 32, 63, Cg::OpMath::PowWholeMost}) {
        int answered = 0, tried = 0;
        std::uint64_t bits = 0;
        while (bits <= 0xFFFFFFFFu) {
            float x[Count], out[Count];
            int close[Count];
            for (int l = 0; l < Count; ++l, bits += 4099)
                x[l] = FromBits(std::uint32_t(bits));
            Cg::OpMath::PowWholeClose<Count>(x, n, out, close);
            for (int l = 0; l < Count; ++l) {
                ++tried;
                if (!close[l])
                    continue;
                ++answered;
                const float expected = std::pow(x[l], float(n));
                ASSERT_TRUE(SameBits(out[l], expected))
                    << std::hexfloat << x[l] << " ^ " << n << ": " << out[l] << " vs " << expected;
            }
        }
        EXPECT_GT(answered, tried / 5) << n;
        EXPECT_LT(answered, tried) << n;
    }
}

TEST(OpMathTest, PowWholeCloseLeavesSpecialCasesToTheLibraryAndRoundsTinyResultsToZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // x, n, and the answer where it must answer (NaN: it must leave the lane to the library).
    const struct {
        float x;
        int n;
        float answer;
    } cases[] = {{0.0f, 2, nan},     {-0.0f, 3, nan},  {-2.0f, 2, nan},    {inf, 2, nan},
                 {nan, 1, nan},      {1e-40f, 2, nan}, {3e38f, 2, nan},    {0x1p100f, 64, nan},
                 {0x1p-126f, 64, 0.0f}, {0.05f, 64, 0.0f}, {0.5f, 3, 0.125f}, {3.0f, 2, 9.0f}};
    for (const auto& c : cases) {
        float x[1] = {c.x}, out[1] = {1.0f};
        int close[1] = {-1};
        Cg::OpMath::PowWholeClose<1>(x, c.n, out, close);
        if (std::isnan(c.answer)) {
            EXPECT_EQ(close[0], 0) << c.x << " ^ " << c.n;
        } else {
            EXPECT_EQ(close[0], 1) << c.x << " ^ " << c.n;
            EXPECT_TRUE(SameBits(out[0], c.answer)) << c.x << " ^ " << c.n << ": " << out[0];
            EXPECT_TRUE(SameBits(out[0], std::pow(c.x, float(c.n)))) << c.x << " ^ " << c.n;
        }
    }
}

TEST(OpMathTest, PowWholeCloseLeavesFewerCosinesToTheLibraryThanPowClose)
{
    // Every float in [0.5, 1) to the 32nd: repeated squaring is close enough to answer all but
    // a few in a hundred, where the general form leaves about one in eight.
    constexpr int Count = 32;
    int answered = 0, general = 0, tried = 0;
    for (std::uint32_t bits = 0x3F000000u; bits < 0x3F800000u; bits += 7 * Count) {
        float x[Count], out[Count];
        int close[Count];
        for (int l = 0; l < Count; ++l)
            x[l] = FromBits(bits + std::uint32_t(l) * 7);
        Cg::OpMath::PowWholeClose<Count>(x, 32, out, close);
        for (int l = 0; l < Count; ++l) {
            float value = 0.0f;
            general += Cg::OpMath::PowClose(x[l], 32.0f, value) ? 1 : 0;
            answered += close[l];
            ++tried;
        }
    }
    EXPECT_GT(answered, tried * 19 / 20);
    EXPECT_GT(answered - general, tried / 20);
}

} // namespace
