// Behaviour common to every interpolator kind: empty and single-key answers, clamping, and the
// cached segment search.
#include "Math/InterpolatorKinds.h"

#include <vector>

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

// Each typed test gets Kind, one struct from AllInterpolatorKinds, which supplies the interpolator
// type and a Make for random keys.
template <typename Kind>
class InterpolatorTest : public ::testing::Test {
protected:
    using Interp = typename Kind::Interp;

    // Keys at strictly increasing, unevenly spaced times from 1.
    std::vector<typename Interp::KeyPtr> MakeKeys(Random& random, int count)
    {
        std::vector<typename Interp::KeyPtr> keys;
        // Starting at time 1 leaves room below the first key, and gaps of 0.1 to 2 keep every span
        // non-zero and uneven.
        float time = 1.0f;
        for (int i = 0; i < count; ++i) {
            keys.push_back(Kind::Make(time, random));
            time += random.Uniform(0.1f, 2.0f);
        }
        return keys;
    }

    // Keys go in through AddKey in vector order, which MakeKeys produces sorted by time.
    static void Fill(Interp& interpolator, const std::vector<typename Interp::KeyPtr>& keys)
    {
        for (const auto& key : keys) {
            interpolator.AddKey(key);
        }
    }
};

// Every TYPED_TEST below runs once for each of the six kinds.
TYPED_TEST_SUITE(InterpolatorTest, AllInterpolatorKinds);

TYPED_TEST(InterpolatorTest, EmptyGivesDefaultAndOneKeyGivesItsValueAtAnyTime)
{
    using Interp = typename TypeParam::Interp;
    Interp interpolator;
    // With no keys, the result equals a value-initialised object of the returned type.
    EXPECT_EQ(interpolator.Interpolate(3.0f), decltype(interpolator.Interpolate(0.0f))());

    Random random;
    const auto key = TypeParam::Make(5.0f, random);
    interpolator.AddKey(key);
    for (float time : {-10.0f, 5.0f, 100.0f}) {
        // Exact equality: a single key's value comes back at times before, at and after it.
        EXPECT_EQ(interpolator.Interpolate(time), key->GetValue()) << time;
    }
}

TYPED_TEST(InterpolatorTest, KeyTimesGiveKeyValuesAndTimesOutsideAreClamped)
{
    using Interp = typename TypeParam::Interp;
    Random random(7);
    const auto keys = this->MakeKeys(random, 5);
    Interp interpolator;
    this->Fill(interpolator, keys);
    for (const auto& key : keys) {
        // Each key time must give its own value within 1e-4, allowing for curve and rotation
        // rounding.
        EXPECT_TRUE(Near(interpolator.Interpolate(key->Time), key->GetValue(), 1e-4f))
            << key->Time;
    }
    // Times outside the range clamp: -50 gives the first key's value and 1e6 the last key's value.
    EXPECT_TRUE(Near(interpolator.Interpolate(-50.0f), keys.front()->GetValue(), 1e-4f));
    EXPECT_TRUE(Near(interpolator.Interpolate(1e6f), keys.back()->GetValue(), 1e-4f));
}

TYPED_TEST(InterpolatorTest, CachedSearchMatchesFreshInterpolatorForRandomTimeSequences)
{
    using Interp = typename TypeParam::Interp;
    Random random(99);
    for (int round = 0; round < 10; ++round) {
        const auto keys = this->MakeKeys(random, random.Integer(2, 12));
        Interp cached;
        this->Fill(cached, keys);
        const float first = keys.front()->Time;
        const float last = keys.back()->Time;

        for (int step = 0; step < 200; ++step) {
            float time;
            // Cases 0 and 1 pick key times and out-of-range times. Any other draw falls through to
            // the default.
            switch (random.Integer(0, 3)) {
            case 0: // exactly at a key
                time = keys[random.Integer(0, static_cast<int>(keys.size()) - 1)]->Time;
                break;
            case 1: // out of range on either side
                time = random.Integer(0, 1) ? first - random.Uniform(0, 5) : last + random.Uniform(0, 5);
                break;
            default: // anywhere, so forward and backward jumps of any size
                time = random.Uniform(first - 1, last + 1);
                break;
            }
            // A new interpolator carries no cached segment, so equal results show that the cache
            // left by earlier jumps changes nothing.
            Interp fresh;
            this->Fill(fresh, keys);
            EXPECT_EQ(cached.Interpolate(time), fresh.Interpolate(time)) << time;

            // The segment is the last key at or before the clamped time, at most n - 2.
            const float clamped = time < first ? first : (time > last ? last : time);
            int expected = 0;
            // Example: with keys at 1, 2 and 3 and time 3, j stops at 1 and expected is 1, the
            // final segment.
            for (int j = 0; j + 1 < static_cast<int>(keys.size()); ++j) {
                if (keys[j]->Time <= clamped) {
                    expected = j;
                }
            }
            // The segment the call leaves behind must match this scan, whatever time the previous
            // call used.
            EXPECT_EQ(cached.GetCurrentSegment(), expected) << time;
        }
    }
}

TYPED_TEST(InterpolatorTest, NullKeyIsRejected)
{
    typename TypeParam::Interp interpolator;
    EXPECT_THROW(interpolator.AddKey(nullptr), Vl::Core::Debug::Exception);
    EXPECT_THROW(interpolator.InsertKey(nullptr), Vl::Core::Debug::Exception);
    // The failed calls must leave the key list empty.
    EXPECT_TRUE(interpolator.GetKeys().empty());
}

TYPED_TEST(InterpolatorTest, InsertKeyPlacesKeyByTime)
{
    using Interp = typename TypeParam::Interp;
    Random random(3);
    const auto keys = this->MakeKeys(random, 4);
    Interp inserted;
    // Keys go in out of order, so InsertKey must place each one by time to match the key list and
    // results of keys added in order.
    for (int i : {2, 0, 3, 1}) {
        inserted.InsertKey(keys[i]);
    }
    Interp added;
    this->Fill(added, keys);
    ASSERT_EQ(inserted.GetKeys().size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(inserted.GetKeys()[i], keys[i]) << i;
    }
    // Times from 0 to 10 in steps of 0.37 cover both clamped ends and the interior of four keys
    // starting at 1.
    for (float time = 0; time < 10; time += 0.37f) {
        EXPECT_TRUE(Near(inserted.Interpolate(time), added.Interpolate(time), 1e-5f)) << time;
    }
}

// Keys of the wrong class are refused by the kinds that read fields of their own key class.
TEST(InterpolatorKeyClassTest, BaseKeyIsRejectedByTCBAndBezier)
{
    // A plain Interpolator key has neither TCB parameters nor Bezier controls.
    const auto translation = boost::make_shared<Interpolator<float, Vec3>::Key>(0.0f, Vec3());
    const auto rotation = boost::make_shared<Interpolator<float, Quat>::Key>(0.0f, Quat());
    InterpolatorTCB<float, Vec3> tcb;
    InterpolatorBezier<float, Vec3> bezier;
    InterpolatorTCB<float, Quat> tcbRotation;
    InterpolatorBezier<float, Quat> bezierRotation;
    EXPECT_THROW(tcb.AddKey(translation), Vl::Core::Debug::Exception);
    EXPECT_THROW(bezier.AddKey(translation), Vl::Core::Debug::Exception);
    EXPECT_THROW(tcbRotation.AddKey(rotation), Vl::Core::Debug::Exception);
    EXPECT_THROW(bezierRotation.InsertKey(rotation), Vl::Core::Debug::Exception);
    // Linear reads only time and value, so a default TCB key, which converts to its key pointer,
    // is accepted.
    InterpolatorLinear<float, Vec3> linear;
    linear.AddKey(boost::make_shared<InterpolatorTCB<float, Vec3>::Key>());
    EXPECT_EQ(linear.GetKeys().size(), 1u);
}
