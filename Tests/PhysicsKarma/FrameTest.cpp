// The engine's frame against the kit's (z negated): poses written into bodies read back
// unchanged, gravity pulls along its engine axis, static models sit where their targets show
// them, and fast bodies stop at thin walls.

#include "PhysicsKarma/PhysicsFixture.h"

#include <cmath>
#include <ostream>

namespace PhysicsTest {
namespace {

const Box<float> UnitCube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);

Matrix4x4<float> Pose(float degrees, const Vector3<float>& axis, const Vector3<float>& at)
{
    Matrix4x4<float> m;
    m.FromAxisAngle(degrees * float(M_PI) / 180.0f, axis);
    m(3, 0) = at.x;
    m(3, 1) = at.y;
    m(3, 2) = at.z;
    return m;
}

void ExpectPose(const Matrix4x4<float>& actual, const Matrix4x4<float>& expected, float tolerance,
                const std::string& what)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.Data()[i], expected.Data()[i], tolerance) << what << " element " << i;
    }
}

struct PoseCase {
    const char* name;
    float degrees;
    Vector3<float> axis;
    Vector3<float> at;
};

void PrintTo(const PoseCase& c, std::ostream* os)
{
    *os << c.name;
}

class PoseRoundTripTest : public PhysicsFixture, public ::testing::WithParamInterface<PoseCase> {};

// A pose written into a body (at set-up, and again through SyncFromTarget) comes back to the
// target unchanged after a step of no length: position and rotation about every axis.
TEST_P(PoseRoundTripTest, ComesBackUnchangedAfterAStepOfZero)
{
    const PoseCase& c = GetParam();
    const Matrix4x4<float> pose = Pose(c.degrees, c.axis, c.at);
    auto mesh = Drawable("Mesh", UnitCube, 0.0f, 0.0f, 0.0f);
    mesh->transform = pose;
    auto body = MakeBody("Body", "Mesh");
    ASSERT_NE(body->GetKitBody(), nullptr);
    Run(1, 0.0f);
    ASSERT_FALSE(mesh->transforms.empty());
    ExpectPose(mesh->transforms.back(), pose, 2e-5f, "set-up");

    const Matrix4x4<float> other = Pose(-c.degrees / 2, c.axis, Vector3<float>(c.at.z, 1, -4));
    mesh->transform = other;
    body->SyncFromTarget();
    Run(1, 0.0f);
    ExpectPose(mesh->transforms.back(), other, 2e-5f, "SyncFromTarget");
}

INSTANTIATE_TEST_SUITE_P(
    Poses, PoseRoundTripTest,
    ::testing::Values(PoseCase{"Yaw30", 30.0f, {0, 1, 0}, {1, 2, 3}},
                      PoseCase{"Yaw150", 150.0f, {0, 1, 0}, {0, 0, -5}},
                      PoseCase{"Pitch40", 40.0f, {1, 0, 0}, {-2, 1, 4}},
                      PoseCase{"Roll50", 50.0f, {0, 0, 1}, {3, -1, 2}},
                      PoseCase{"Oblique70", 70.0f, {1, 2, 3}, {0.5f, 0.25f, -7}},
                      PoseCase{"Half turn", 180.0f, {0, 0, 1}, {0, 0, 1}}),
    [](const auto& info) {
        std::string name = info.param.name;
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    });

struct GravityCase {
    const char* name;
    Vector3<float> gravity;
};

void PrintTo(const GravityCase& c, std::ostream* os)
{
    *os << c.name;
}

class GravityTest : public PhysicsFixture, public ::testing::WithParamInterface<GravityCase> {};

// A free body falls along the gravity given in engine axes, whichever axis that is.
TEST_P(GravityTest, PullsAlongItsEngineAxis)
{
    const Vector3<float> g = GetParam().gravity;
    auto pulled = MakeActor<Vl::PhysicsKarma::Universe>("Pulled", {{"Gravity", g}});
    auto stone =
        MakeActor<Vl::PhysicsKarma::Material>("PulledStone", {{"Universe", Id("Pulled")}});
    auto mesh = Drawable("Mesh", UnitCube, 1.0f, 2.0f, 3.0f);
    auto body = MakeActor<RecordingBody>("Body", {{"Universe", Id("Pulled")},
                                                  {"Material", Id("PulledStone")},
                                                  {"Model", Id("Mesh")},
                                                  {"Target", Id("Mesh")}});
    for (int i = 0; i < 25; ++i) {
        pulled->Update(0.02f);
        body->Update(0.02f);
    }
    // Half a second: about g / 8 from the start, along g.
    ASSERT_FALSE(mesh->transforms.empty());
    const Matrix4x4<float>& pose = mesh->transforms.back();
    const Vector3<float> moved(pose(3, 0) - 1.0f, pose(3, 1) - 2.0f, pose(3, 2) - 3.0f);
    EXPECT_TRUE(VectorNear(moved, Vector3<float>(g.x / 8, g.y / 8, g.z / 8), 0.05f))
        << moved.x << " " << moved.y << " " << moved.z;
}

INSTANTIATE_TEST_SUITE_P(Axes, GravityTest,
                         ::testing::Values(GravityCase{"Down", {0, -9.81f, 0}},
                                           GravityCase{"TowardsMinusZ", {0, 0, -9.81f}},
                                           GravityCase{"TowardsPlusZ", {0, 0, 9.81f}},
                                           GravityCase{"Oblique", {2, -4, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

using StaticFrameTest = PhysicsFixture;

TEST_F(StaticFrameTest, TurnedBoxHasAProperRotationAndItsCentreTurnedWithIt)
{
    // Bounds centred on (2, 1, 0); the target turned 90 degrees about y: the centre lies at
    // engine (0, 1, -2), kit (0, 1, 2).
    auto mesh = Drawable("BoxMesh", Box<float>(1.0f, 0.5f, -1.0f, 3.0f, 1.5f, 1.0f), 0, 0, 0);
    mesh->transform = Pose(90.0f, {0, 1, 0}, {0, 0, 0});
    auto box = MakeBody("BoxBody", "BoxMesh",
                        {{"Static", true}, {"GeometryType", std::string("Box")}});
    const float* f = box->GetFixedMatrix();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(VectorNear(Vector3<float>(f[12], f[13], f[14]), Vector3<float>(0, 1, 2)))
        << f[12] << " " << f[13] << " " << f[14];
    // The kit's rotation is the engine's seen with z negated: a turn of -90 degrees about y,
    // determinant +1.
    Matrix4x4<float> expected = Pose(-90.0f, {0, 1, 0}, {0, 1, 2});
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(f[i], expected.Data()[i], 1e-6f) << i;
    }
}

struct FloorCase {
    const char* name;
    const char* type;
};

void PrintTo(const FloorCase& c, std::ostream* os)
{
    *os << c.name;
}

class StaticFloorTest : public PhysicsFixture, public ::testing::WithParamInterface<FloorCase> {};

// A floor whose shape lies away from its own origin, placed off-centre and turned: a crate
// dropped over where the floor shows comes to rest on it.
TEST_P(StaticFloorTest, CrateDroppedOverAnOffCentreTurnedFloorRestsOnIt)
{
    auto floor = Drawable("Floor", Box<float>(2.0f, -1.0f, 1.0f, 8.0f, 0.0f, 5.0f), 0, 0, 0);
    floor->transform = Pose(35.0f, {0, 1, 0}, {-1.0f, 0.0f, 2.0f});
    MakeBody("FloorBody", "Floor",
             {{"Static", true}, {"GeometryType", std::string(GetParam().type)}});
    // The floor's middle (5, 0, 3) where the target shows it.
    const Matrix4x4<float>& t = floor->transform;
    const float x = 5 * t(0, 0) + 3 * t(2, 0) + t(3, 0);
    const float z = 5 * t(0, 2) + 3 * t(2, 2) + t(3, 2);
    auto crate = Drawable("Crate", UnitCube, x, 2.0f, z);
    MakeBody("CrateBody", "Crate", {{"GeometryType", std::string("Box")}});
    Run(150);
    const Matrix4x4<float>& pose = crate->transforms.back();
    EXPECT_NEAR(pose(3, 1), 0.5f, 0.06f);
    // Still over the floor (6 by 4): a hull's single contacts may let the crate shift a little.
    EXPECT_NEAR(pose(3, 0), x, 0.75f);
    EXPECT_NEAR(pose(3, 2), z, 0.75f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, StaticFloorTest,
                         ::testing::Values(FloorCase{"TriangleList", "TriangleList"},
                                           FloorCase{"ConvexMesh", "ConvexMesh"},
                                           FloorCase{"Box", "Box"}),
                         [](const auto& info) { return std::string(info.param.name); });

using FastBodyTest = PhysicsFixture;

// A ball of 0.1 m at 60 m/s moves a metre a frame; the universe limits its step to the time of
// impact, so it stops at a wall of 2 cm instead of passing through.
TEST_F(FastBodyTest, StopsAtAThinWall)
{
    Drawable("Wall", Box<float>(-0.01f, -2.0f, -2.0f, 0.01f, 2.0f, 2.0f), 3.0f, 1.0f, 0.0f);
    MakeBody("WallBody", "Wall", {{"Static", true}, {"GeometryType", std::string("Box")}});
    auto ball = Drawable("Ball", Box<float>(-0.05f, -0.05f, -0.05f, 0.05f, 0.05f, 0.05f), 0.0f,
                         1.0f, 0.0f);
    auto body = MakeBody("BallBody", "Ball", {{"GeometryType", std::string("Sphere")}});
    MdtBodySetLinearVelocity(body->GetKitBody(), 60.0f, 0.0f, 0.0f);
    float farthest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        Run(1, 1.0f / 60.0f);
        farthest = std::max(farthest, ball->transforms.back()(3, 0));
    }
    EXPECT_LT(farthest, 3.0f - 0.01f);
    EXPECT_GT(farthest, 2.5f);
    EXPECT_FALSE(body->collisions.empty());
}

} // namespace
} // namespace PhysicsTest
