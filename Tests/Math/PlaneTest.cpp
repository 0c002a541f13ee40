/*
 * Checks that Plane<float> divides the normal and d by the normal's length, and that it keeps a
 * zero normal as it is.
 */
#include "Core/Math/Plane.h"

#include "Math/MathTestSupport.h"

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

TEST(PlaneTest, ConstructorDividesAllFourValuesByNormalLength)
{
    // (0,3,4) has length 5: d becomes 10/5 = 2, and the point (0,3,4) adds its dot product 5 to
    // give 7.
    const Plane<float> p(0, 3, 4, 10);
    EXPECT_TRUE(Near(p.normal, Vec3(0, 0.6f, 0.8f), 1e-6f));
    EXPECT_FLOAT_EQ(p.d, 2.0f);
    EXPECT_FLOAT_EQ(p.Distance(Vec3(0, 0, 0)), 2.0f);
    EXPECT_FLOAT_EQ(p.Distance(Vec3(0, 3, 4)), 7.0f);
}

TEST(PlaneTest, ZeroNormalStaysZeroInsteadOfNaN)
{
    const Plane<float> unset;
    EXPECT_EQ(unset.normal, Vec3(0, 0, 0));
    const Plane<float> zero(0, 0, 0, 5);
    EXPECT_EQ(zero.normal, Vec3(0, 0, 0));
    EXPECT_EQ(zero.d, 5.0f);
}
