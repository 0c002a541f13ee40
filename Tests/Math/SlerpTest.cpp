#include "Core/Math/Quaternion.h"

#include "Math/MathTestSupport.h"

#include <cmath>

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

namespace {
const Quat Quarter(0, 0.7071068f, 0, 0.7071068f); // 90 degrees about y
}

TEST(SlerpTest, QuarterTurnHalfwayIsEighthTurnAndEndsAreKeys)
{
    EXPECT_TRUE(Near(Slerp(Quat(), Quarter, 0.5f), Quat(0, 0.3826834f, 0, 0.9238795f)));
    EXPECT_TRUE(Near(Slerp(Quat(), Quarter, 0.0f), Quat(), 1e-6f));
    EXPECT_TRUE(Near(Slerp(Quat(), Quarter, 1.0f), Quarter, 1e-6f));
}

TEST(SlerpTest, NearlyEqualQuaternionsBlendLinearly)
{
    // d within FLT_EPSILON of 1: acos would be 0 and sin(theta) 0, so the blend is linear.
    const Quat a(0, 0, 0, 1);
    const Quat b(0, 1e-4f, 0, 1);
    ASSERT_LE(1 - a.Dot(b), 1.1920929e-7f);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        const Quat q = Slerp(a, b, t);
        EXPECT_TRUE(Near(q, Quat(0, t * 1e-4f, 0, 1), 1e-7f)) << t;
    }
    const Quat same = Slerp(Quarter, Quarter, 0.5f);
    EXPECT_TRUE(Near(same, Quarter, 1e-6f));
}

TEST(SlerpTest, AntipodalKeysBlendThroughPerpendicularQuaternion)
{
    // Exactly unit quaternions, so that q . -q is exactly -1.
    for (const Quat& q : {Quat(), Quat(1, 0, 0, 0), Quat(0, 1, 0, 0), Quat(0.5f, -0.5f, 0.5f, 0.5f)}) {
        const Quat perpendicular(-q.y, q.x, -q.w, q.z);
        EXPECT_TRUE(Near(Slerp(q, -q, 0.0f), q, 1e-6f));
        EXPECT_TRUE(Near(Slerp(q, -q, 1.0f), perpendicular, 1e-6f));
        const Quat half = Slerp(q, -q, 0.5f);
        EXPECT_NEAR(half.Dot(half), 1.0f, 1e-5f);
        EXPECT_NEAR(half.Dot(q), std::sqrt(0.5f), 1e-5f);
    }
}

TEST(SlerpTest, NegativeDotTakesTheLongWay)
{
    // No turn to the shorter arc: theta = 135 degrees, both weights sin(67.5) / sin(135).
    const Quat q = Slerp(Quat(), -Quarter, 0.5f);
    EXPECT_TRUE(Near(q, Quat(0, -0.9238795f, 0, 0.3826834f)));
}
