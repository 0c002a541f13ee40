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

} // namespace
