/*
 * Checks the TCB interpolator for Vec3 and Quat values. Adding a key updates the InTangent and
 * OutTangent of stored keys from their tension, continuity and bias. Interpolate eases u with Ease
 * and then blends two keys with Hermite weights. Rotation keys keep their parameters but blend by
 * Slerp. ReferenceTangents recomputes every tangent from a finished key list, so the randomised
 * test can compare it with tangents built one AddKey at a time.
 */
#include "Core/Math/InterpolatorTCB.h"

#include "Math/MathTestSupport.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <vector>

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

using TCB = InterpolatorTCB<float, Vec3>;
using TCBKey = TCB::Key;

namespace {

// Parameters left at zero give tangents that average the incoming and outgoing chords, with no
// easing.
boost::shared_ptr<TCBKey> MakeKey(float time, const Vec3& value, float tension = 0,
                                  float continuity = 0, float bias = 0, float easeFrom = 0,
                                  float easeTo = 0)
{
    return boost::make_shared<TCBKey>(time, value, tension, continuity, bias, easeFrom, easeTo);
}

struct Tangents {
    Vec3 in;
    Vec3 out;
};

// Tangents of a finished key list, computed directly from the Kochanek-Bartels weights and the
// start and end rules in their plain form.
std::vector<Tangents> ReferenceTangents(const std::vector<boost::shared_ptr<TCBKey>>& k)
{
    const int n = static_cast<int>(k.size());
    std::vector<Tangents> result(n);
    auto p = [&](int i) { return k[i]->Value; };
    // With two keys there are no neighbours to weigh, so each tangent is the chord scaled by (1 -
    // tension) of its own key.
    if (n == 2) {
        result[0].out = (p(1) - p(0)) * (1 - k[0]->Tension);
        result[1].in = (p(1) - p(0)) * (1 - k[1]->Tension);
        return result;
    }
    // Start rule: out(0) = 1.5 (p1 - p0) - r0 (p2 - p0), where r0 is the first gap over twice the
    // span of the first three keys.
    const float r0 = (k[1]->Time - k[0]->Time) / (2 * (k[2]->Time - k[0]->Time));
    result[0].out = ((p(1) - p(0)) * 1.5f - (p(2) - p(0)) * r0) * (1 - k[0]->Tension);
    for (int i = 1; i < n - 1; ++i) {
        const float t = 1 - k[i]->Tension, c = k[i]->Continuity, b = k[i]->Bias;
        const Vec3 incoming = p(i) - p(i - 1), outgoing = p(i + 1) - p(i);
        // With tension, continuity and bias at zero, every weight is 1/2, so both tangents are the
        // mean of the two chords.
        result[i].in = incoming * (t * (1 - c) * (1 + b) / 2) + outgoing * (t * (1 + c) * (1 - b) / 2);
        result[i].out = incoming * (t * (1 + c) * (1 + b) / 2) + outgoing * (t * (1 - c) * (1 - b) / 2);
    }
    const int l = n - 1;
    // The end rule mirrors the start rule, using the last gap over twice the span of the last
    // three keys.
    const float rl = (k[l]->Time - k[l - 1]->Time) / (2 * (k[l]->Time - k[l - 2]->Time));
    result[l].in = ((p(l) - p(l - 1)) * 1.5f - (p(l) - p(l - 2)) * rl) * (1 - k[l]->Tension);
    return result;
}

} // namespace

TEST(InterpolatorTCBTest, TwoKeysWithoutTensionMoveInAStraightLine)
{
    TCB tcb;
    const auto k0 = MakeKey(0, Vec3(0, 0, 0));
    const auto k1 = MakeKey(2, Vec3(10, 0, 0));
    tcb.AddKey(k0);
    EXPECT_EQ(k0->OutTangent, Vec3(0, 0, 0)); // one key: nothing to compute
    tcb.AddKey(k1);
    // With tension 0 both tangents equal the chord (10, 0, 0), and a Hermite curve with chord
    // tangents is linear, giving 5 * time.
    EXPECT_EQ(k0->OutTangent, Vec3(10, 0, 0));
    EXPECT_EQ(k1->InTangent, Vec3(10, 0, 0));
    for (float time : {0.5f, 1.0f, 1.5f}) {
        EXPECT_TRUE(Near(tcb.Interpolate(time), Vec3(5 * time, 0, 0))) << time;
    }
}

TEST(InterpolatorTCBTest, ThreeEvenKeysGetUnitTangents)
{
    TCB tcb;
    const auto k0 = MakeKey(0, Vec3(0, 0, 0));
    const auto k1 = MakeKey(1, Vec3(1, 0, 0));
    const auto k2 = MakeKey(2, Vec3(2, 0, 0));
    for (const auto& k : {k0, k1, k2}) {
        tcb.AddKey(k);
    }
    // The start rule gives 1.5 * 1 - 0.25 * 2 = 1, the end rule mirrors it, and the middle key
    // averages two unit chords.
    EXPECT_TRUE(Near(k0->OutTangent, Vec3(1, 0, 0)));
    EXPECT_TRUE(Near(k1->InTangent, Vec3(1, 0, 0)));
    EXPECT_TRUE(Near(k1->OutTangent, Vec3(1, 0, 0)));
    EXPECT_TRUE(Near(k2->InTangent, Vec3(1, 0, 0)));
    // Time 1.25 is u = 0.25 in the second segment. Unit tangents on unit chords keep the curve at
    // x = 1.25.
    EXPECT_TRUE(Near(tcb.Interpolate(1.25f), Vec3(1.25f, 0, 0)));
}

TEST(InterpolatorTCBTest, HermiteBlendOfHandComputedCurve)
{
    // Tension 0.5 halves the tangents: out(0) = in(1) = (2, 0, 0) over a segment (0,0,0)-(4,0,0)
    // with a sideways second key value (4, 4, 0).
    TCB tcb;
    tcb.AddKey(MakeKey(0, Vec3(0, 0, 0), 0.5f));
    tcb.AddKey(MakeKey(1, Vec3(4, 4, 0), 0.5f));
    // u = 0.5: h1 = h2 = 0.5, h3 = 0.125, h4 = -0.125, tangents (2, 2, 0) each.
    EXPECT_TRUE(Near(tcb.Interpolate(0.5f), Vec3(2, 2, 0)));
    // u = 0.25: h1 = 0.84375, h2 = 0.15625, h3 = 0.140625, h4 = -0.046875.
    const float expected = 0.15625f * 4 + (0.140625f - 0.046875f) * 2;
    // y follows the same weights as x because the chord and the tangents match in x and y, so both
    // equal 0.625 + 0.1875 = 0.8125.
    EXPECT_TRUE(Near(tcb.Interpolate(0.25f), Vec3(expected, expected, 0)));
}

TEST(InterpolatorTCBTest, EaseMapsEndsToEndsWithoutNaN)
{
    struct Case {
        float u, a, b, expected;
    };
    const Case cases[] = {
        {0.25f, 0, 0, 0.25f},       // no ease: identity
        {0.25f, 1, 0, 0.0625f},     // ease from 1: k = 1, u^2
        {1.0f, 1, 0, 1.0f},         // ease-to weight 0 at u = 1
        {1.0f, 0.3f, 0, 1.0f},
        {0.0f, 0.5f, 0.5f, 0.0f},
        {1.0f, 0.5f, 0.5f, 1.0f},
        {0.5f, 0.5f, 0.5f, 0.5f},   // symmetric ease passes the middle
        {1.0f, 2.0f, 2.0f, 1.0f},   // weights above 1 in sum are scaled down
        {0.75f, 0, 1, 1 - 0.0625f}, // ease to 1 mirrors ease from 1
    };
    for (const Case& c : cases) {
        // The arguments are u, the ease-from weight and the ease-to weight, and the result is the
        // eased u.
        const float result = TCB::Ease(c.u, c.a, c.b);
        EXPECT_NEAR(result, c.expected, 1e-6f) << c.u << " " << c.a << " " << c.b;
    }

    TCB tcb;
    // Ease-from 1 on the first key and ease-to 0 on the second give Ease(u, 1, 0), the u-squared
    // case from the table.
    tcb.AddKey(MakeKey(0, Vec3(0, 0, 0), 0, 0, 0, 1, 0));
    tcb.AddKey(MakeKey(2, Vec3(10, 0, 0), 0, 0, 0, 0, 0));
    const Vec3 end = tcb.Interpolate(2);
    EXPECT_TRUE(Near(end, Vec3(10, 0, 0)));
    // u = 0.25 eases to 1/16 before the straight-line Hermite blend.
    EXPECT_TRUE(Near(tcb.Interpolate(0.5f), Vec3(10 * 0.0625f, 0, 0)));
}

TEST(InterpolatorTCBTest, TangentsBuiltKeyByKeyEqualReferenceFromFinishedList)
{
    Random random(2024);
    for (int round = 0; round < 30; ++round) {
        // Key counts start at 2, so the two-key rule and the start, middle and end rules all get
        // exercised.
        const int n = random.Integer(2, 9);
        std::vector<boost::shared_ptr<TCBKey>> keys;
        float time = random.Uniform(-2, 2);
        for (int i = 0; i < n; ++i) {
            keys.push_back(MakeKey(time, random.Vector(10), random.Uniform(-1, 1),
                                   random.Uniform(-1, 1), random.Uniform(-1, 1)));
            // Gaps of at least 0.1 keep times strictly increasing, so no divisor in the reference
            // rules is zero.
            time += random.Uniform(0.1f, 3);
        }
        TCB tcb;
        for (const auto& k : keys) {
            tcb.AddKey(k);
        }
        const std::vector<Tangents> reference = ReferenceTangents(keys);
        for (int i = 0; i < n; ++i) {
            // The first key has no incoming segment and the last key has no outgoing one, so those
            // tangents are not compared.
            if (i > 0) {
                EXPECT_TRUE(Near(keys[i]->InTangent, reference[i].in, 1e-4f)) << round << " " << i;
            }
            if (i < n - 1) {
                EXPECT_TRUE(Near(keys[i]->OutTangent, reference[i].out, 1e-4f)) << round << " " << i;
            }
        }
    }
}

TEST(InterpolatorTCBTest, KeysSharingATimeKeepTangentsFinite)
{
    TCB tcb;
    for (int i = 0; i < 4; ++i) {
        // Four keys at time 1 make every span zero, including the 2 * (t2 - t0) divisor of the
        // start and end rules.
        tcb.AddKey(MakeKey(1, Vec3(float(i), 0, 0)));
    }
    for (const auto& key : tcb.GetKeys()) {
        const auto& k = static_cast<const TCBKey&>(*key);
        EXPECT_TRUE(std::isfinite(k.InTangent.x) && std::isfinite(k.OutTangent.x));
    }
    const Vec3 v = tcb.Interpolate(1);
    EXPECT_TRUE(std::isfinite(v.x));
}

TEST(InterpolatorTCBTest, RotationKeysKeepParametersButBlendLinearly)
{
    using TCBR = InterpolatorTCB<float, Quat>;
    TCBR tcb;
    const Quat quarter(0, 0.7071068f, 0, 0.7071068f);
    // On Vec3 keys, tension 1 would zero the tangents and ease-from 1 would square u. The expected
    // values are plain Slerp at t, so rotations ignore these parameters when blending.
    tcb.AddKey(boost::make_shared<TCBR::Key>(0.0f, Quat(), 1.0f, 0.5f, -0.5f, 1.0f, 0.0f));
    tcb.AddKey(boost::make_shared<TCBR::Key>(1.0f, quarter, 1.0f, 0.5f, -0.5f, 0.0f, 1.0f));
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        EXPECT_TRUE(Near(tcb.Interpolate(t), Slerp(Quat(), quarter, t), 1e-6f)) << t;
    }
    // The key is read back through its own class to show that its parameters are stored unchanged.
    const auto& key = static_cast<const TCBR::Key&>(*tcb.GetKeys()[0]);
    EXPECT_EQ(key.Continuity, 0.5f);
    EXPECT_EQ(key.EaseFrom, 1.0f);
}
