/*
 * Checks Vector3<float>: normalization that leaves a zero vector alone, the right-handed cross
 * product, component-wise arithmetic and the inclusive bounds of AlmostEqual.
 */
#include "Core/Math/Vector3.h"

#include "Math/MathTestSupport.h"

#include <cmath>
#include <limits>

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

TEST(Vector3Test, NormalizeScalesToUnitAndLeavesZeroUnchanged)
{
    Vec3 zero;
    zero.Normalize();
    EXPECT_EQ(zero, Vec3(0, 0, 0));

    Vec3 v(3, 0, 4);
    v.Normalize();
    EXPECT_TRUE(Near(v, Vec3(0.6f, 0, 0.8f), 1e-6f));
    EXPECT_FLOAT_EQ(Vec3(3, 0, 4).Length(), 5.0f);
}

TEST(Vector3Test, CrossFollowsRightHandRuleAndIsPerpendicular)
{
    EXPECT_EQ(Cross(Vec3(1, 0, 0), Vec3(0, 1, 0)), Vec3(0, 0, 1));
    EXPECT_EQ(Cross(Vec3(0, 1, 0), Vec3(0, 0, 1)), Vec3(1, 0, 0));
    Random random;
    for (int i = 0; i < 100; ++i) {
        const Vec3 a = random.Vector(10), b = random.Vector(10);
        const Vec3 c = Cross(a, b);
        EXPECT_NEAR(c.Dot(a), 0.0f, 1e-3f);
        EXPECT_NEAR(c.Dot(b), 0.0f, 1e-3f);
        // Tolerance 0: swapping the operands must give exactly the negation.
        EXPECT_TRUE(Near(c, -Cross(b, a), 0.0f));
    }
}

TEST(Vector3Test, ArithmeticIsComponentWise)
{
    const Vec3 a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a - b, Vec3(-3, 7, -3));
    EXPECT_EQ(a + b, Vec3(5, -3, 9));
    EXPECT_EQ(a * 2.0f, Vec3(2, 4, 6));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    // 4 - 10 + 18 = 12, the sum of the component products.
    EXPECT_EQ(a.Dot(b), 4.0f - 10.0f + 18.0f);
}

TEST(Vector3Test, AlmostEqualBoundsAreInclusiveForBothTolerances)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float epsilon;
        Vec3 a;
        bool equal;
    };
    // nextafter gives the smallest float above each bound, so the cases sit on both sides of it:
    // VertexEpsilon admits 1e-8 and EdgeEpsilon admits 1e-10.
    const float beyond8 = std::nextafter(1e-8f, 1.0f);
    const float beyond10 = std::nextafter(1e-10f, 1.0f);
    // A NaN component never compares equal, and 1e-8, which passes VertexEpsilon, fails
    // EdgeEpsilon.
    const Case cases[] = {
        {VertexEpsilon, Vec3(1e-8f, 0, 0), true},
        {VertexEpsilon, Vec3(0, -1e-8f, 0), true},
        {VertexEpsilon, Vec3(0, 0, beyond8), false},
        {VertexEpsilon, Vec3(-beyond8, 0, 0), false},
        {VertexEpsilon, Vec3(nan, 0, 0), false},
        {EdgeEpsilon, Vec3(0, 1e-10f, 0), true},
        {EdgeEpsilon, Vec3(0, 0, beyond10), false},
        {EdgeEpsilon, Vec3(1e-8f, 0, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlmostEqual(c.a, Vec3(0, 0, 0), c.epsilon), c.equal)
            << c.epsilon << " " << c.a.x << " " << c.a.y << " " << c.a.z;
    }
    // Without an epsilon argument the bound is the same as with VertexEpsilon.
    EXPECT_TRUE(AlmostEqual(Vec3(1e-8f, 0, 0), Vec3(0, 0, 0)));
    EXPECT_FALSE(AlmostEqual(Vec3(beyond8, 0, 0), Vec3(0, 0, 0)));
}
