// The kit really simulates: bodies fall, collide with fixed models and come to rest.

#include "Karma/KitFixture.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace KarmaTest {
namespace {

using SimulationTest = KitFixture;

TEST_F(SimulationTest, FreeBodyFallsUnderGravityAndKeepsItsPoseArrayCurrent)
{
    McdModelID ball = Dynamic(McdSphereCreate(framework, 0.5f), 0.0f, 10.0f, 0.0f);
    for (int i = 0; i < 50; ++i) {
        Step(0.02f);
    }
    // One second of free fall: about 4.9 down, falling at about 9.8.
    EXPECT_NEAR(Height(ball), 10.0f - 4.9f, 0.15f);
    float velocity[3];
    MdtBodyGetLinearVelocity(McdModelGetBody(ball), velocity);
    EXPECT_NEAR(velocity[1], -9.81f, 0.1f);
    EXPECT_NEAR(MdtWorldGetTime(world), 1.0f, 1e-4f);
}

// Each island of touching bodies is advanced by the smallest safe time among its own bodies:
// a free body far away takes the whole step while a pair held back by a time of impact takes
// its short one, both bodies of the pair alike, and the world's clock goes on by the step.
TEST_F(SimulationTest, IslandsTakeTheirOwnSafeTimeAndTheClockKeepsPace)
{
    McdModelID far = Dynamic(McdSphereCreate(framework, 0.5f), 40.0f, 100.0f, 0.0f);
    McdModelID lower = Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.0f, 10.0f, 0.0f);
    McdModelID upper = Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.0f, 10.99f, 0.0f);
    const float step = 0.02f;
    for (int i = 0; i < 25; ++i) {
        // Both boxes overlap, so their contacts join them into one island; only the lower one
        // is held back.
        McdModelPairContainer pairs = FirstPairs(step);
        MstHandleCollisions(&pairs, space, world, bridge);
        MdtBodySetSafeTime(McdModelGetBody(lower), 1e-4f);
        MdtWorldStep(world, step);
    }
    // Half a second of free fall for the far ball: 9.81 * 0.02^2 * 25 * 26 / 2.
    EXPECT_NEAR(100.0f - Height(far), 1.2753f, 0.01f);
    EXPECT_GT(Height(lower), 10.0f - 0.01f);
    EXPECT_GT(Height(upper), 10.9f);
    EXPECT_NEAR(MdtWorldGetTime(world), 0.5f, 1e-4f);
}

struct FallCase {
    const char* name;
    McdGeometryType shape;
    float restingHeight; // of the falling body's centre above the floor top at y = 0
};

// Cases print as their name.
void PrintTo(const FallCase& c, std::ostream* os)
{
    *os << c.name;
}

class FallOntoFloorTest : public KitFixture, public ::testing::WithParamInterface<FallCase> {};

TEST_P(FallOntoFloorTest, BodyFallsOntoFixedBoxAndRests)
{
    Fixed(McdBoxCreate(framework, 20.0f, 1.0f, 20.0f), 0.0f, -0.5f, 0.0f);
    McdGeometryID shape = nullptr;
    switch (GetParam().shape) {
    case McdTypeSphere:
        shape = McdSphereCreate(framework, 0.5f);
        break;
    case McdTypeCylinder:
        shape = McdCylinderCreate(framework, 0.5f, 2.0f);
        break;
    case McdTypeConvexMesh: {
        const float cube[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
        shape = McdConvexMeshCreateHull(framework, cube, 8, 1.0f);
        break;
    }
    default:
        shape = McdBoxCreate(framework, 1.0f, 1.0f, 1.0f);
        break;
    }
    ASSERT_NE(shape, nullptr);
    McdModelID body = Dynamic(shape, 0.0f, 3.0f, 0.0f);
    for (int i = 0; i < 200; ++i) {
        Step(0.02f);
    }
    EXPECT_NEAR(Height(body), GetParam().restingHeight, 0.05f);
    float velocity[3];
    MdtBodyGetLinearVelocity(McdModelGetBody(body), velocity);
    EXPECT_NEAR(velocity[1], 0.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FallOntoFloorTest,
                         ::testing::Values(FallCase{"Box", McdTypeBox, 0.5f},
                                           FallCase{"Sphere", McdTypeSphere, 0.5f},
                                           FallCase{"Cylinder", McdTypeCylinder, 1.0f},
                                           FallCase{"Convex", McdTypeConvexMesh, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Hands out two triangles making the square (-5, 0, -5)..(5, 0, 5), facing up.
float sFloor[4][3] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
float sUp[3] = {0, 1, 0};
int sGeneratorCalls = 0;

int FloorTriangles(McdModelPairID pair, _McdUserTriangle* t, MeReal*, MeReal, int maximum)
{
    ++sGeneratorCalls;
    EXPECT_NE(pair->model2, nullptr);
    EXPECT_GE(maximum, 2);
    const int corners[2][3] = {{0, 2, 1}, {0, 3, 2}};
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 3; ++c) {
            t[i].vertices[c] = sFloor[corners[i][c]];
        }
        t[i].normal = sUp;
        t[i].flags = 31;
    }
    return 2;
}

TEST_F(SimulationTest, TriangleListTakesItsTrianglesFromTheGeneratorAndHoldsABody)
{
    const float lowest[3] = {-5, 0, -5};
    const float highest[3] = {5, 0, 5};
    sGeneratorCalls = 0;
    McdGeometryID list = McdTriangleListCreate(framework, lowest, highest, 2, &FloorTriangles);
    McdModelID floor = Fixed(list, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(floor, nullptr);
    EXPECT_GE(sGeneratorCalls, 1);
    McdModelID box = Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.0f, 2.0f, 0.0f);
    for (int i = 0; i < 150; ++i) {
        Step(0.02f);
    }
    EXPECT_NEAR(Height(box), 0.5f, 0.06f);
}

// A ball set with its centre on a cylinder's centre, or on a corner of a floor mesh, where
// ODE's colliders answer contacts without a direction: the world steps on, the bodies are
// pushed apart, and every pose stays a number.
TEST_F(SimulationTest, BallCentredOnACylinderOrAMeshCornerIsPushedOut)
{
    McdModelID ball = Dynamic(McdSphereCreate(framework, 0.5f), 0.0f, 3.0f, 0.0f);
    McdModelID barrel = Dynamic(McdCylinderCreate(framework, 0.5f, 1.0f), 0.0f, 3.0f, 0.0f);
    const float lowest[3] = {-5, 0, -5};
    const float highest[3] = {5, 0, 5};
    Fixed(McdTriangleListCreate(framework, lowest, highest, 2, &FloorTriangles), 0.0f, 0.0f,
          0.0f);
    McdModelID onCorner = Dynamic(McdSphereCreate(framework, 0.5f), 5.0f, 0.0f, 5.0f);
    for (int i = 0; i < 30; ++i) {
        Step(1.0f / 30.0f);
    }
    for (McdModelID m : {ball, barrel, onCorner}) {
        const float* pose = MdtBodyGetTransformPtr(McdModelGetBody(m));
        for (int k = 0; k < 16; ++k) {
            ASSERT_TRUE(std::isfinite(pose[k]));
        }
    }
    const float* a = MdtBodyGetTransformPtr(McdModelGetBody(ball));
    const float* b = MdtBodyGetTransformPtr(McdModelGetBody(barrel));
    EXPECT_GT(std::hypot(a[12] - b[12], a[13] - b[13], a[14] - b[14]), 0.5f);
}

TEST_F(SimulationTest, DisabledBodyIsNotMovedAndStepsThatAreNotPositiveMoveNothing)
{
    McdModelID ball = Dynamic(McdSphereCreate(framework, 0.5f), 0.0f, 10.0f, 0.0f);
    MdtBodyDisable(McdModelGetBody(ball));
    Step(0.02f);
    EXPECT_FLOAT_EQ(Height(ball), 10.0f);
    MdtBodyEnable(McdModelGetBody(ball));
    Step(std::nanf(""));
    Step(-1.0f);
    EXPECT_FLOAT_EQ(Height(ball), 10.0f);
    Step(0.02f);
    EXPECT_LT(Height(ball), 10.0f);
}

TEST_F(SimulationTest, ForcesAccumulateUntilTheStepAndResetClearsThem)
{
    MdtWorldSetGravity(world, 0.0f, 0.0f, 0.0f);
    McdModelID ball = Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.0f, 0.0f, 0.0f);
    MdtBodyID body = McdModelGetBody(ball);
    EXPECT_NEAR(MdtBodyGetMass(body), 1.0f, 1e-5f);
    MdtBodyAddForce(body, 1.0f, 0.0f, 0.0f);
    MdtBodyAddForce(body, 1.0f, 0.0f, -4.0f);
    float force[3];
    MdtBodyGetForce(body, force);
    EXPECT_FLOAT_EQ(force[0], 2.0f);
    EXPECT_FLOAT_EQ(force[2], -4.0f);
    Step(0.5f);
    float velocity[3];
    MdtBodyGetLinearVelocity(body, velocity);
    EXPECT_NEAR(velocity[0], 1.0f, 1e-4f); // a = 2, for 0.5 s
    MdtBodyAddTorque(body, 0.0f, 3.0f, 0.0f);
    MdtBodyResetForces(body);
    MdtBodyGetForce(body, force);
    float torque[3];
    MdtBodyGetTorque(body, torque);
    EXPECT_FLOAT_EQ(force[0], 0.0f);
    EXPECT_FLOAT_EQ(torque[1], 0.0f);
}

} // namespace
} // namespace KarmaTest

namespace KarmaTest {
namespace {

// A hull whose points lie away from its model's origin (ODE's convex shape wants its origin
// inside), fixed at a turned pose: a box dropped over its middle rests on it.
TEST_F(SimulationTest, FixedHullAwayFromItsOriginHoldsABox)
{
    const float slab[8][3] = {{2, -1, 1}, {8, -1, 1}, {2, 0, 1}, {8, 0, 1},
                              {2, -1, 5}, {8, -1, 5}, {2, 0, 5}, {8, 0, 5}};
    McdGeometryID hull = McdConvexMeshCreateHull(framework, slab, 8, 1.0f);
    ASSERT_NE(hull, nullptr);
    // Turned 90 degrees about y (row vectors: x goes to -z) and moved by (1, 0, 0): the middle
    // (5, -0.5, 3) lies at (4, -0.5, -5).
    float* pose = poses[poseCount++];
    const float turned[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
    std::copy(turned, turned + 16, pose);
    ASSERT_NE(MstFixedModelCreate(universe, hull, pose), nullptr);
    McdModelID box = Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 4.0f, 2.0f, -5.0f);
    for (int i = 0; i < 150; ++i) {
        Step(0.02f);
    }
    EXPECT_NEAR(Height(box), 0.5f, 0.06f);
}

} // namespace
} // namespace KarmaTest

namespace KarmaTest {
namespace {

// The time of impact of a ball of radius 0.05 at 60 m/s, 3 m short of a wall 2 cm thick: the
// space pairs them for the ball's path although their boxes are apart, and the safe time is
// when the ball first touches the wall.
TEST_F(SimulationTest, FastBallIsPairedAlongItsPathAndItsSafeTimeIsTheTimeOfImpact)
{
    MdtWorldSetGravity(world, 0.0f, 0.0f, 0.0f);
    McdModelID wall = Fixed(McdBoxCreate(framework, 0.02f, 4.0f, 4.0f), 1.0f, 0.0f, 0.0f);
    McdModelID ball = Dynamic(McdSphereCreate(framework, 0.05f), 0.0f, 0.0f, 0.0f);
    MdtBodySetLinearVelocity(McdModelGetBody(ball), 60.0f, 0.0f, 0.0f);
    const float step = 1.0f / 30.0f; // 2 m of path
    McdModelPairContainer pairs = FirstPairs(step);
    ASSERT_EQ(pairs.count, 1);
    McdModelPairID pair = pairs.pairs[0];
    EXPECT_TRUE((pair->model1 == ball && pair->model2 == wall) ||
                (pair->model1 == wall && pair->model2 == ball));
    // Touching when the ball's front reaches x 0.99: (0.99 - 0.05) / 60.
    EXPECT_NEAR(McdPairSafeTime(pair, step), 0.94f / 60.0f, 1e-4f);
    // The query leaves the ball where it was.
    float p[3];
    MdtBodyGetPosition(McdModelGetBody(ball), p);
    EXPECT_FLOAT_EQ(p[0], 0.0f);
    // A slow ball (1 cm a step) does not limit the step.
    MdtBodySetLinearVelocity(McdModelGetBody(ball), 0.3f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(McdPairSafeTime(pair, step), step);

    MdtBodySetLinearVelocity(McdModelGetBody(ball), 60.0f, 0.0f, 0.0f);
    for (int i = 0; i < 20; ++i) {
        Step(step);
        EXPECT_LT(MdtBodyGetTransformPtr(McdModelGetBody(ball))[12], 0.99f) << i;
    }
}

// Generator of a floor square (-5..5) at a height the test changes.
float sFloorHeight = 0.0f;
float sMovingFloor[4][3];

int MovingFloor(McdModelPairID, _McdUserTriangle* t, MeReal*, MeReal, int)
{
    const float corners[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    for (int i = 0; i < 4; ++i) {
        sMovingFloor[i][0] = corners[i][0];
        sMovingFloor[i][1] = sFloorHeight;
        sMovingFloor[i][2] = corners[i][1];
    }
    const int order[2][3] = {{0, 2, 1}, {0, 3, 2}};
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 3; ++c) {
            t[i].vertices[c] = sMovingFloor[order[i][c]];
        }
        t[i].normal = sUp;
        t[i].flags = 31;
    }
    return 2;
}

// A triangle list whose triangles change is rebuilt when its model is updated: a box resting on
// it follows the floor down.
TEST_F(SimulationTest, TriangleListIsRebuiltWhenItsTrianglesChange)
{
    sFloorHeight = 0.0f;
    const float lowest[3] = {-5, -5, -5};
    const float highest[3] = {5, 5, 5};
    McdGeometryID list = McdTriangleListCreate(framework, lowest, highest, 2, &MovingFloor);
    McdModelID floor = Fixed(list, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(floor, nullptr);
    McdModelID box = Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.0f, 1.0f, 0.0f);
    for (int i = 0; i < 100; ++i) {
        Step(0.02f);
    }
    EXPECT_NEAR(Height(box), 0.5f, 0.06f);
    sFloorHeight = -2.0f;
    // The steps alone do not ask for the triangles again; the update of the model does.
    Step(0.02f);
    EXPECT_NEAR(Height(box), 0.5f, 0.06f);
    McdModelUpdate(floor);
    for (int i = 0; i < 100; ++i) {
        Step(0.02f);
    }
    EXPECT_NEAR(Height(box), -1.5f, 0.06f);
}

// The slide values of a material pair move the surface under a resting box like a conveyor.
TEST_F(SimulationTest, SlideOfTheContactParametersCarriesARestingBox)
{
    Fixed(McdBoxCreate(framework, 40.0f, 1.0f, 40.0f), 0.0f, -0.5f, 0.0f);
    McdModelID box = Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.0f, 0.5f, 0.0f);
    MdtContactParamsID p = MstBridgeGetContactParams(bridge, 0, 0);
    MdtContactParamsSetFriction(p, 100.0f);
    MdtContactParamsSetPrimarySlide(p, 2.0f);
    MdtContactParamsSetSecondarySlide(p, 1.0f);
    for (int i = 0; i < 50; ++i) {
        Step(0.02f);
    }
    float v[3];
    MdtBodyGetLinearVelocity(McdModelGetBody(box), v);
    // Carried along the floor at about the slide speeds combined (the kit picks the directions).
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[2] * v[2]), std::sqrt(5.0f), 0.3f);
    EXPECT_NEAR(v[1], 0.0f, 0.05f);
}

} // namespace
} // namespace KarmaTest

namespace KarmaTest {
namespace {

struct PressCase {
    const char* name;
    float heavyDensity;
    McdGeometryType light;
};

void PrintTo(const PressCase& c, std::ostream* os)
{
    *os << c.name;
}

class PressedAgainstWallTest : public KitFixture, public ::testing::WithParamInterface<PressCase> {};

// A light 2 m body stands on the floor against a fixed wall, and a 2 m crate thousands of times
// heavier is pushed into it from the other side with half its weight, as a heavy crate leaning
// on it would: for five seconds the light body stays out of the wall, and the crate stays out
// of the light body.
TEST_P(PressedAgainstWallTest, LightBodyIsNotPressedIntoTheWall)
{
    Fixed(McdBoxCreate(framework, 40.0f, 2.0f, 40.0f), 0.0f, -1.0f, 0.0f);
    // The wall's face is at x = 2.
    Fixed(McdBoxCreate(framework, 0.2f, 6.0f, 40.0f), 2.1f, 3.0f, 0.0f);
    McdGeometryID lightShape = GetParam().light == McdTypeSphere
                                   ? McdSphereCreate(framework, 1.0f)
                                   : McdBoxCreate(framework, 2.0f, 2.0f, 2.0f);
    McdModelID light = Dynamic(lightShape, 1.0f, 1.0f, 0.0f);
    McdModelID heavy = Dynamic(McdBoxCreate(framework, 2.0f, 2.0f, 2.0f), -1.0f, 1.0f, 0.0f);
    MstAutoSetMassProperties(heavy, GetParam().heavyDensity);
    MdtBodyID body = McdModelGetBody(heavy);
    const float push = 0.5f * 9.81f * MdtBodyGetMass(body);
    float deepest = 0.0f;
    float overlap = 0.0f;
    for (int i = 0; i < 150; ++i) {
        MdtBodyAddForce(body, push, 0.0f, 0.0f);
        Step(1.0f / 30.0f);
        const float lightX = MdtBodyGetTransformPtr(McdModelGetBody(light))[12];
        const float heavyX = MdtBodyGetTransformPtr(body)[12];
        deepest = std::max(deepest, lightX + 1.0f - 2.0f);
        overlap = std::max(overlap, heavyX + 1.0f - (lightX - 1.0f));
    }
    EXPECT_LT(deepest, 0.01f) << "the light body is pressed " << deepest << " m into the wall";
    EXPECT_LT(overlap, 0.02f) << "the crate is pressed " << overlap << " m into the light body";
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, PressedAgainstWallTest,
    ::testing::Values(PressCase{"BoxByCrate3000", 3000.0f, McdTypeBox},
                      PressCase{"BoxBySteel", 7800.0f, McdTypeBox},
                      PressCase{"BallBySteel", 7800.0f, McdTypeSphere}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace KarmaTest
