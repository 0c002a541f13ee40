/*
 * Checks the cubic Bezier interpolator for Vec3 and Quat values. A translation key holds a time, a
 * value, an incoming control and an outgoing control. Between two keys, the curve runs from the
 * first value through the first key's outgoing control and the second key's incoming control to
 * the second value, with u the fraction of the segment's time span. Rotation keys hold only a time
 * and a value.
 */
#include "Core/Math/InterpolatorBezier.h"

#include "Math/MathTestSupport.h"

#include <boost/make_shared.hpp>

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

using Bezier = InterpolatorBezier<float, Vec3>;
using BezierR = InterpolatorBezier<float, Quat>;

TEST(InterpolatorBezierTest, ControlPointsOnTheChordGiveAStraightLine)
{
    Bezier bezier;
    // The arguments are time, value, incoming control and outgoing control. The first key's
    // incoming control is never used.
    bezier.AddKey(boost::make_shared<Bezier::Key>(0.0f, Vec3(0, 0, 0), Vec3(), Vec3(1, 0, 0)));
    // Controls at one and two thirds of the chord make the blend linear: 3u(1-u)^2 * 1 + 3u^2(1-u)
    // * 2 + u^3 * 3 = 3u.
    bezier.AddKey(boost::make_shared<Bezier::Key>(1.0f, Vec3(3, 0, 0), Vec3(2, 0, 0), Vec3()));
    for (float u : {0.0f, 0.25f, 0.5f, 1.0f}) {
        EXPECT_TRUE(Near(bezier.Interpolate(u), Vec3(3 * u, 0, 0))) << u;
    }
}

TEST(InterpolatorBezierTest, CurveUsesOutgoingControlOfStartAndIncomingControlOfEnd)
{
    Bezier bezier;
    // The unused controls (incoming of the first key, outgoing of the last) are far away, so
    // taking the wrong control of a key shows.
    bezier.AddKey(boost::make_shared<Bezier::Key>(2.0f, Vec3(0, 0, 0), Vec3(99, 99, 99),
                                                  Vec3(0, 1, 0)));
    bezier.AddKey(boost::make_shared<Bezier::Key>(4.0f, Vec3(1, 0, 0), Vec3(1, 1, 0),
                                                  Vec3(-99, 99, 0)));
    // u = 0.5: 0.125 P0 + 0.375 out(0) + 0.375 in(1) + 0.125 P1.
    EXPECT_TRUE(Near(bezier.Interpolate(3.0f), Vec3(0.5f, 0.75f, 0)));
    // u = 0.25: 27/64 P0 + 27/64 out(0) + 9/64 in(1) + 1/64 P1.
    EXPECT_TRUE(Near(bezier.Interpolate(2.5f), Vec3(10.0f / 64, 36.0f / 64, 0)));
}

TEST(InterpolatorBezierTest, RotationBlendsBetweenNeighbouringKeys)
{
    BezierR bezier;
    const Quat quarter(0, 0.7071068f, 0, 0.7071068f);
    bezier.AddKey(boost::make_shared<BezierR::Key>(0.0f, Quat()));
    bezier.AddKey(boost::make_shared<BezierR::Key>(1.0f, quarter));
    EXPECT_TRUE(Near(bezier.Interpolate(0.0f), Quat()));
    EXPECT_TRUE(Near(bezier.Interpolate(1.0f), quarter));
    // The expected value is the eighth turn about y, halfway in angle: sin(pi / 8) = 0.3826834 and
    // cos(pi / 8) = 0.9238795.
    EXPECT_TRUE(Near(bezier.Interpolate(0.5f), Quat(0, 0.3826834f, 0, 0.9238795f)));
}
