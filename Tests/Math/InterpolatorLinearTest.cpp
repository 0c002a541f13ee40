/*
 * Checks the linear interpolator. Vec3 values blend at constant speed between the keys around a
 * time and clamp outside the key range, and Quat values blend with Slerp. Keys at equal times give
 * the later key, and keys are held by shared pointer, so later edits to a key show in the results.
 */
#include "Core/Math/InterpolatorLinear.h"

#include "Math/MathTestSupport.h"

#include <boost/make_shared.hpp>

#include <cmath>

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

using LinearT = InterpolatorLinear<float, Vec3>;
using LinearR = InterpolatorLinear<float, Quat>;

TEST(InterpolatorLinearTest, TranslationMovesAtConstantSpeedAndClamps)
{
    LinearT linear;
    linear.AddKey(boost::make_shared<LinearT::Key>(0.0f, Vec3(0, 0, 0)));
    linear.AddKey(boost::make_shared<LinearT::Key>(2.0f, Vec3(10, 0, 0)));
    linear.AddKey(boost::make_shared<LinearT::Key>(3.0f, Vec3(10, 4, 0)));
    struct Case {
        float time;
        Vec3 value;
    };
    // Traced by hand: 0.5 is a quarter of the way from 0 to 2, giving x = 2.5. 2.25 is a quarter
    // of the way from 2 to 3, giving y = 1. -1 and 30 clamp to the first and last values.
    const Case cases[] = {{0.5f, Vec3(2.5f, 0, 0)}, {-1.0f, Vec3(0, 0, 0)},
                          {2.0f, Vec3(10, 0, 0)},   {2.25f, Vec3(10, 1, 0)},
                          {3.0f, Vec3(10, 4, 0)},   {30.0f, Vec3(10, 4, 0)},
                          {1.0f, Vec3(5, 0, 0)}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(linear.Interpolate(c.time), c.value)) << c.time;
    }
}

TEST(InterpolatorLinearTest, RotationBlendsWithSlerp)
{
    LinearR linear;
    const Quat quarter(0, 0.7071068f, 0, 0.7071068f);
    linear.AddKey(boost::make_shared<LinearR::Key>(1.0f, Quat()));
    linear.AddKey(boost::make_shared<LinearR::Key>(3.0f, quarter));
    // A tolerance of 0 demands exactly what Slerp gives at t = (2 - 1) / (3 - 1) = 0.5.
    EXPECT_TRUE(Near(linear.Interpolate(2.0f), Slerp(Quat(), quarter, 0.5f), 0.0f));
    EXPECT_TRUE(Near(linear.Interpolate(2.0f), Quat(0, 0.3826834f, 0, 0.9238795f)));
}

TEST(InterpolatorLinearTest, KeysSharingATimeGiveTheLaterKeyInsteadOfNaN)
{
    LinearT translation;
    translation.AddKey(boost::make_shared<LinearT::Key>(1.0f, Vec3(1, 0, 0)));
    translation.AddKey(boost::make_shared<LinearT::Key>(1.0f, Vec3(2, 0, 0)));
    // Time 0 clamps to 1, so both calls land on the zero-length span. They must give the later
    // value and not a 0 / 0 fraction.
    EXPECT_EQ(translation.Interpolate(1.0f), Vec3(2, 0, 0));
    EXPECT_EQ(translation.Interpolate(0.0f), Vec3(2, 0, 0));

    LinearR rotation;
    const Quat quarter(0, 0.7071068f, 0, 0.7071068f);
    rotation.AddKey(boost::make_shared<LinearR::Key>(1.0f, Quat()));
    rotation.AddKey(boost::make_shared<LinearR::Key>(1.0f, quarter));
    const Quat q = rotation.Interpolate(1.0f);
    EXPECT_TRUE(Near(q, quarter)) << q.x << " " << q.w;
}

TEST(InterpolatorLinearTest, KeysAreSharedNotCopied)
{
    LinearT linear;
    const auto key = boost::make_shared<LinearT::Key>(0.0f, Vec3(1, 2, 3));
    linear.AddKey(key);
    // The test writes through the reference from GetValue, and the interpolator sees the change
    // because it holds this same shared key.
    key->GetValue() = Vec3(4, 5, 6);
    EXPECT_EQ(linear.Interpolate(0.0f), Vec3(4, 5, 6));
    EXPECT_EQ(linear.GetKeys().front(), key);
}
