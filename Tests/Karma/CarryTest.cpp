// Bodies carried by their owner (MdtBodyCarryTo): placed where they are put, not moved by the
// world, pushing what they meet at the pace they are carried, and keeping that pace after.

#include "KitFixture.h"

#include <cmath>

namespace KarmaTest {
namespace {

class CarryTest : public KitFixture, public ::testing::WithParamInterface<bool> {
protected:
    CarryTest() { MdtWorldSetGravity(world, 0.0f, 0.0f, 0.0f); }

    void CarryTo(MdtBodyID body, float x, float turn = 0.0f)
    {
        const float position[3] = {x, 0.0f, 0.0f};
        MdtBodyCarryTo(body, position, std::cos(turn / 2.0f), 0.0f, std::sin(turn / 2.0f), 0.0f);
    }
};

// A 1 m box carried at 3 m/s, held (disabled) or left enabled, into a free 1 m box: the free box
// is pushed ahead at that pace and never reaches into the carried one, which is where it was put
// after every step. Let go, the held one keeps the velocity and spin it was carried at; the
// enabled one keeps its own (here none): the scene's moves placed it, they did not set its pace.
TEST_P(CarryTest, PushesWhatItMeetsAtThePaceItIsCarried)
{
    const bool held = GetParam();
    McdModelID ram = Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), -1.2f, 0.0f, 0.0f);
    McdModelID box = Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.0f, 0.0f, 0.0f);
    MdtBodyID body = McdModelGetBody(ram);
    if (held) {
        MdtBodyDisable(body);
    }
    const float step = 0.02f;
    float x = -1.2f;
    for (int k = 1; k <= 30; ++k) {
        x += 3.0f * step;
        CarryTo(body, x, 0.002f * float(k));
        Step(step);
        ASSERT_FLOAT_EQ(MdtBodyGetTransformPtr(body)[12], x) << "step " << k;
        ASSERT_GT(MdtBodyGetTransformPtr(McdModelGetBody(box))[12] - x, 0.98f) << "step " << k;
    }
    float v[3];
    MdtBodyGetLinearVelocity(McdModelGetBody(box), v);
    // The pace, and at most the speed bodies set into each other are pushed apart at.
    EXPECT_GT(v[0], 2.9f);
    EXPECT_LT(v[0], 4.1f);
    MdtBodyGetLinearVelocity(body, v);
    EXPECT_NEAR(v[0], held ? 3.0f : 0.0f, 1e-3f);
    float spin[3];
    MdtBodyGetAngularVelocity(body, spin);
    EXPECT_NEAR(spin[1], held ? 0.002f / step : 0.0f, 1e-3f);
    Step(step);
    EXPECT_NEAR(MdtBodyGetTransformPtr(body)[12], x, 1e-3f);
    EXPECT_EQ(MdtBodyIsEnabled(body) != 0, !held);
}

INSTANTIATE_TEST_SUITE_P(HeldOrEnabled, CarryTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Held" : "Enabled"; });

// A body carried further than its own size in one step jumps: the box it is set beside is
// pushed out of it no faster than bodies set into each other are, and the jumper keeps no
// velocity of the jump.
TEST_F(CarryTest, AMoveFurtherThanItsSizeIsAJump)
{
    McdModelID ram = Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), -8.0f, 0.0f, 0.0f);
    McdModelID box = Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.0f, 0.0f, 0.0f);
    MdtBodyID body = McdModelGetBody(ram);
    MdtBodyDisable(body);
    CarryTo(body, -0.9f);
    Step(0.02f);
    float v[3];
    MdtBodyGetLinearVelocity(McdModelGetBody(box), v);
    EXPECT_LE(v[0], 1.01f);
    MdtBodyGetLinearVelocity(body, v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(MdtBodyGetTransformPtr(body)[12], -0.9f);
}

// An enabled body that jumps is only placed: the world moves it in that very step, as it moves
// a body set anywhere, and it stays enabled.
TEST_F(CarryTest, AnEnabledBodyThatJumpsFallsInTheSameStep)
{
    MdtWorldSetGravity(world, 0.0f, -9.81f, 0.0f);
    McdModelID ball = Dynamic(McdSphereCreate(framework, 0.5f), 0.0f, 0.0f, 0.0f);
    MdtBodyID body = McdModelGetBody(ball);
    const float up[3] = {0.0f, 5.0f, 0.0f};
    MdtBodyCarryTo(body, up, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NE(MdtBodyIsEnabled(body), 0);
    Step(0.02f);
    float v[3];
    MdtBodyGetLinearVelocity(body, v);
    EXPECT_NEAR(v[1], -9.81f * 0.02f, 1e-4f);
    EXPECT_LT(Height(ball), 5.0f);
}

// A falling ball the scene nudges a centimetre aside keeps falling as fast as before: the nudge
// places it, it does not set its pace.
TEST_F(CarryTest, AnEnabledBodyNudgedKeepsItsOwnMotion)
{
    MdtWorldSetGravity(world, 0.0f, -9.81f, 0.0f);
    McdModelID ball = Dynamic(McdSphereCreate(framework, 0.5f), 0.0f, 50.0f, 0.0f);
    MdtBodyID body = McdModelGetBody(ball);
    for (int k = 0; k < 10; ++k) {
        Step(0.02f);
    }
    float before[3];
    MdtBodyGetLinearVelocity(body, before);
    const float* p = MdtBodyGetTransformPtr(body);
    const float aside[3] = {p[12] + 0.01f, p[13], p[14]};
    MdtBodyCarryTo(body, aside, 1.0f, 0.0f, 0.0f, 0.0f);
    Step(0.02f);
    float v[3];
    MdtBodyGetLinearVelocity(body, v);
    EXPECT_NEAR(v[0], 0.0f, 1e-4f);
    EXPECT_LE(v[1], before[1]);
    Step(0.02f);
    MdtBodyGetLinearVelocity(body, v);
    EXPECT_NEAR(v[1], before[1] - 9.81f * 0.02f * 2.0f, 0.2f);
}

} // namespace
} // namespace KarmaTest
