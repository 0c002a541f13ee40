/*
 * Checks Quaternion<float>: its x, y, z, w layout, conversion to and from axis and angle, and the
 * results for no rotation and for a zero axis.
 */
#include "Core/Math/Quaternion.h"

#include "Math/MathTestSupport.h"

#include <cmath>
#include <cstddef>

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

TEST(QuaternionTest, DefaultIsIdentityWithWLast)
{
    const Quat q;
    EXPECT_EQ(q, Quat(0, 0, 0, 1));
    static_assert(offsetof(Quat, w) == 3 * sizeof(float), "w is stored last");
}

TEST(QuaternionTest, FromAxisAngleUsesHalfAngleAndAnyAxisLength)
{
    Quat q;
    q.FromAxisAngle(3.14159265f / 2, Vec3(0, 5, 0));
    // A quarter turn has half angle pi/4, whose sine and cosine are both 0.7071068; the axis
    // length of 5 must not show in the result.
    EXPECT_TRUE(Near(q, Quat(0, 0.7071068f, 0, 0.7071068f)));
}

TEST(QuaternionTest, AxisAngleRoundTripsForRandomRotations)
{
    Random random;
    for (int i = 0; i < 200; ++i) {
        const Vec3 axis = random.Axis();
        // The angle stays inside (0, 2 pi), away from both ends, where the axis of the round trip
        // is not determined.
        const float angle = random.Uniform(0.01f, 6.2f);
        Quat q;
        q.FromAxisAngle(angle, axis);
        EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);

        float angleBack = 0;
        Vec3 axisBack;
        q.ToAxisAngle(angleBack, axisBack);
        EXPECT_NEAR(angleBack, angle, 2e-3f);
        Vec3 unit = axis;
        unit.Normalize();
        EXPECT_TRUE(Near(axisBack, unit, 2e-3f));
    }
}

TEST(QuaternionTest, ToAxisAngleIsFiniteAtNoRotation)
{
    const float pi = 3.14159265f;
    struct Case {
        Quat q;
        float angle;
    };
    // acos is defined only on [-1, 1], so the rows just beyond 1 and -1 expect the angles of 1 and
    // -1.
    const Case cases[] = {
        {Quat(0, 0, 0, 1), 0.0f},
        {Quat(0, 0, 0, -1), 2 * pi},           // no rotation written with the opposite sign
        {Quat(0, 0, 0, 1.0000002f), 0.0f},     // rounding beyond 1
        {Quat(0, 0, 0, -1.0000002f), 2 * pi},  // and beyond -1
        {Quat(0, 0, 0, 0.5f), 2 * std::acos(0.5f)}, // zero vector part, non-unit
    };
    for (const Case& c : cases) {
        float angle = -1;
        Vec3 axis;
        c.q.ToAxisAngle(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-5f) << c.q.w;
        // With no vector part the axis comes back as (1, 0, 0).
        EXPECT_EQ(axis, Vec3(1, 0, 0)) << c.q.w;

        Quat back;
        back.FromAxisAngle(angle, axis);
        EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.w));
    }
    Quat identity;
    identity.FromAxisAngle(0.0f, Vec3(1, 0, 0));
    EXPECT_EQ(identity, Quat());
}

TEST(QuaternionTest, FromAxisAngleWithZeroAxisIsIdentity)
{
    for (float angle : {0.0f, 1.0f, -2.5f}) {
        Quat q(1, 2, 3, 4);
        q.FromAxisAngle(angle, Vec3(0, 0, 0));
        EXPECT_EQ(q, Quat()) << angle;
    }
}
