/*
 * Tests Follower: Velocity divides the movement since the previous call by the elapsed time, and
 * Bind keeps its hold on the named actor only while that actor lives.
 */
#include "SoundFmod/ThreeDSound/Follower.h"

#include "Core/Debug/LogCapture.h"
#include "Orrel/Dag/Leafs/Light.h"

#include <gtest/gtest.h>

namespace {

using Vl::Core::Math::Vector3;
using Vl::SoundFmod::ThreeDSound::Follower;

void ExpectVector(const Vector3<float>& actual, const Vector3<float>& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(FollowerTest, VelocityIsTheMotionOverTheTimeAndZeroAtFirst)
{
    Follower follower;
    // Trace: the first call has no earlier position and gives zero. (4,3,5) minus (3,3,3) is
    // (1,0,2), divided by 0.5 gives (2,0,4). Not moving gives zero.
    ExpectVector(follower.Velocity({3.0f, 3.0f, 3.0f}, 0.5f), {0.0f, 0.0f, 0.0f});
    ExpectVector(follower.Velocity({4.0f, 3.0f, 5.0f}, 0.5f), {2.0f, 0.0f, 4.0f});
    ExpectVector(follower.Velocity({4.0f, 3.0f, 5.0f}, 0.1f), {0.0f, 0.0f, 0.0f});
    // No time elapsed: no velocity rather than an infinite one.
    ExpectVector(follower.Velocity({9.0f, 9.0f, 9.0f}, 0.0f), {0.0f, 0.0f, 0.0f});
    // The zero-time call still recorded (9,9,9): (10,9,9) minus it is (1,0,0) over 1 s.
    ExpectVector(follower.Velocity({10.0f, 9.0f, 9.0f}, 1.0f), {1.0f, 0.0f, 0.0f});
}

TEST(FollowerTest, LetsGoOfAnActorThatWasDestroyed)
{
    Vl::Core::Debug::LogCapture log;
    boost::intrusive_ptr<Vl::Orrel::Dag::Leafs::Light> light(new Vl::Orrel::Dag::Leafs::Light());
    light->SetId("Lamp");
    Follower follower;
    // Bind finds the light by its id, "Lamp"; the other arguments are passed as they are.
    ASSERT_TRUE(follower.Bind("Lamp", "Sender", "f", "file", 1));
    EXPECT_TRUE(follower.Drawable());
    light.reset();
    // Destroying the light empties the binding; no dangling actor is returned.
    EXPECT_FALSE(follower.Drawable());
    // Another actor taking the name later is not the one that was bound.
    boost::intrusive_ptr<Vl::Orrel::Dag::Leafs::Light> other(new Vl::Orrel::Dag::Leafs::Light());
    other->SetId("Lamp");
    EXPECT_FALSE(follower.Drawable());
    // Letting go is silent: nothing is logged.
    EXPECT_TRUE(log.GetEntries().empty());
}

} // namespace
