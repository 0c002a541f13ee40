// A step run as parts: the world stepped keeping the forces gathered for the whole step.

#include "Karma/KitFixture.h"

namespace KarmaTest {
namespace {

using StepPartsTest = KitFixture;

// A moving ball keeps the force and torque it gathered through a part of a step, and a ball its
// owner holds still, which takes none, is given none by it; the plain step clears the moving one's.
TEST_F(StepPartsTest, StepKeepingForcesLeavesEachBodyTheForcesItHad)
{
    const auto ball = [this](float x) {
        return McdModelGetBody(Dynamic(McdSphereCreate(framework, 0.5f), x, 10.0f, 0.0f));
    };
    MdtBodyID moving = ball(0.0f);
    MdtBodyID held = ball(5.0f);
    MdtBodyDisable(held);
    for (MdtBodyID body : {moving, held}) {
        MdtBodyAddForce(body, 2.0f, 0.0f, 0.0f);
        MdtBodyAddTorque(body, 0.0f, 0.0f, 0.5f);
    }
    const auto expectForces = [](MdtBodyID body, float force, float torque) {
        float f[3];
        float t[3];
        MdtBodyGetForce(body, f);
        MdtBodyGetTorque(body, t);
        EXPECT_FLOAT_EQ(f[0], force);
        EXPECT_FLOAT_EQ(t[2], torque);
    };
    MdtWorldStepKeepingForces(world, 0.05f);
    expectForces(moving, 2.0f, 0.5f);
    expectForces(held, 0.0f, 0.0f);
    MdtWorldStepKeepingForces(world, 0.05f);
    MdtWorldStep(world, 0.05f);
    expectForces(moving, 0.0f, 0.0f);
    expectForces(held, 0.0f, 0.0f);
    // The force acted on each of the three steps.
    float v[3];
    MdtBodyGetLinearVelocity(moving, v);
    EXPECT_NEAR(v[0], 2.0f / MdtBodyGetMass(moving) * 0.15f, 1e-5f);
    EXPECT_NEAR(MdtWorldGetTime(world), 0.15f, 1e-6f);
}

} // namespace
} // namespace KarmaTest
