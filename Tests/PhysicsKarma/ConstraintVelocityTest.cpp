// A body under a "Constraint" keeps no motion that the constraint takes back: held at a limit,
// it loses the speed out of the box on that axis, as at a wall; kept upright, it loses the spin
// about the level axes. Its motion along the free axes and its spin about the vertical stay.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

#include "PhysicsKarma/Constraint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace PhysicsTest {
namespace {

// A frame length, with the universe stepping it whole (a 0.2 s frame in four parts).
struct Frame {
    const char* name;
    float length;
};

const Frame Frames[] = {{"Frame60th", 1.0f / 60.0f}, {"Frame30th", 1.0f / 30.0f},
                        {"Frame200ms", 0.2f}};

Vector3<float> KitVelocity(const RecordingBody& body)
{
    float v[3];
    MdtBodyGetLinearVelocity(body.GetKitBody(), v);
    return Vector3<float>(v[0], v[1], v[2]);
}

Vector3<float> KitSpin(const RecordingBody& body)
{
    float w[3];
    MdtBodyGetAngularVelocity(body.GetKitBody(), w);
    return Vector3<float>(w[0], w[1], w[2]);
}

float& Axis(Vector3<float>& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// One limit: the kit axis (0 x, 1 y, 2 z; the kit's z is the engine's negated) and its side
// (-1 the lowest position, +1 the highest).
struct Limit {
    const char* name;
    int axis;
    float side;
};

const Limit Limits[] = {{"MinX", 0, -1.0f}, {"MaxX", 0, 1.0f}, {"MinY", 1, -1.0f},
                        {"MaxY", 1, 1.0f},  {"MinZ", 2, -1.0f}, {"MaxZ", 2, 1.0f}};

struct LimitCase {
    Limit limit;
    Frame frame;
};

std::vector<LimitCase> LimitCases()
{
    std::vector<LimitCase> cases;
    for (const Frame& frame : Frames) {
        for (const Limit& limit : Limits) {
            cases.push_back({limit, frame});
        }
    }
    return cases;
}

class ConstraintVelocityTest : public MeshFloorTest,
                               public ::testing::WithParamInterface<LimitCase> {};

// A 1 m crate (1 kg) at a single limit through 0 on one kit axis, pushed out of the box across
// it by 20 N every frame (and by gravity) for two seconds, moving at 1 m/s along the other
// level axes. After every frame it is at the limit, its kit speed out of the box is no more
// than one frame's gain, and its speed along the free axes is as without the limit: 1 m/s
// level and the free fall's downwards. Before, the speed out of the box grew frame by frame
// while the position was put back.
TEST_P(ConstraintVelocityTest, HeldAtALimitTheBodyLosesItsSpeedOutOfTheBoxOnly)
{
    const Limit limit = GetParam().limit;
    const float dt = GetParam().frame.length;
    universe->SetTreshold(dt);
    Vector3<float> lowest(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    Vector3<float> highest(FLT_MAX, FLT_MAX, FLT_MAX);
    Axis(limit.side < 0.0f ? lowest : highest, limit.axis) = 0.0f;
    auto constraint = MakeActor<Vl::PhysicsKarma::Constraint>("Limit",
                                            {{"PositionMin", lowest}, {"PositionMax", highest}});
    auto crate = Drawable("Crate", Cube, 0.0f, 0.0f, 0.0f);
    auto body = MakeBody("CrateBody", "Crate",
                         {{"GeometryType", std::string("Box")}, {"Constraint", Id("Limit")}});
    Vector3<float> level(1.0f, 0.0f, 1.0f);
    Axis(level, limit.axis) = 0.0f;
    MdtBodySetLinearVelocity(body->GetKitBody(), level.x, level.y, level.z);
    // The push in the kit's axes, handed over in the engine's.
    Vector3<float> push(0.0f, 0.0f, 0.0f);
    Axis(push, limit.axis) = 20.0f * limit.side;
    const Vector3<float> enginePush(push.x, push.y, -push.z);
    const float gain = (20.0f + 9.81f) * dt + 1e-3f;
    const int frames = static_cast<int>(2.0f / dt + 0.5f);
    for (int f = 1; f <= frames; ++f) {
        body->ApplyForce(enginePush);
        Run(1, dt);
        const float* m = crate->transform.Data();
        const Vector3<float> enginePosition(m[12], m[13], m[14]);
        const Vector3<float> kitPosition(enginePosition.x, enginePosition.y, -enginePosition.z);
        Vector3<float> position = kitPosition;
        ASSERT_NEAR(Axis(position, limit.axis), 0.0f, 1e-4f) << "frame " << f;
        Vector3<float> v = KitVelocity(*body);
        ASSERT_LE(Axis(v, limit.axis) * limit.side, gain) << "frame " << f;
        for (int a : {0, 2}) {
            if (a != limit.axis) {
                ASSERT_NEAR(Axis(v, a), 1.0f, 1e-3f) << "axis " << a << ", frame " << f;
            }
        }
        if (limit.axis != 1) {
            ASSERT_NEAR(v.y, -9.81f * dt * float(f), 0.01f * 9.81f * dt * float(f))
                << "frame " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, ConstraintVelocityTest, ::testing::ValuesIn(LimitCases()),
                         [](const auto& info) {
                             return std::string(info.param.limit.name) + info.param.frame.name;
                         });

class ConstraintSpinTest : public MeshFloorTest, public ::testing::WithParamInterface<Frame> {};

// Two 1 m crates falling freely side by side and turned by 0.5 N m about the vertical every
// frame; the one under a constraint (upright, no position limits) is also turned about both
// level axes. Its spin about the level axes stays within one frame's gain, and about the
// vertical it spins up as the free crate does. Before, the level spin grew without bound while
// the pose was set upright every frame.
TEST_P(ConstraintSpinTest, KeptUprightTheBodyLosesItsSpinAboutTheLevelAxesOnly)
{
    const float dt = GetParam().length;
    universe->SetTreshold(dt);
    auto constraint = MakeActor<Vl::PhysicsKarma::Constraint>("Upright", {});
    Drawable("Held", Cube, -5.0f, 0.0f, 0.0f);
    auto held = MakeBody("HeldBody", "Held",
                         {{"GeometryType", std::string("Box")}, {"Constraint", Id("Upright")}});
    Drawable("Free", Cube, 5.0f, 0.0f, 0.0f);
    auto free = MakeBody("FreeBody", "Free", {{"GeometryType", std::string("Box")}});
    // 1 kg, 1 m: 1/6 kg m^2 about every axis through the middle.
    const float gain = 0.5f * 6.0f * dt + 1e-3f;
    const int frames = static_cast<int>(2.0f / dt + 0.5f);
    for (int f = 1; f <= frames; ++f) {
        held->ApplyTorque(Vector3<float>(0.5f, 0.5f, 0.5f));
        free->ApplyTorque(Vector3<float>(0.0f, 0.5f, 0.0f));
        Run(1, dt);
        const Vector3<float> w = KitSpin(*held);
        ASSERT_LE(std::fabs(w.x), gain) << "frame " << f;
        ASSERT_LE(std::fabs(w.z), gain) << "frame " << f;
        const float vertical = KitSpin(*free).y;
        ASSERT_NEAR(w.y, vertical, 0.02f * std::fabs(vertical) + 1e-3f) << "frame " << f;
    }
    EXPECT_GT(KitSpin(*held).y, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Frames, ConstraintSpinTest, ::testing::ValuesIn(Frames),
                         [](const auto& info) { return std::string(info.param.name); });

class HeldOverABallTest : public MeshFloorTest, public ::testing::WithParamInterface<Frame> {};

// A 2 m crate held 3 m above a slab (its middle at y 4 or higher) over a ball lying on the slab
// under its edge, for twenty seconds: the ball, 2 m under the crate, is never met (no
// "Collision" between them) and stays where it lies, and the crate's kit speed stays within a
// frame's fall. Before, the crate's kit speed downwards grew frame by frame (past 100 m/s)
// while it was put back every frame.
TEST_P(HeldOverABallTest, TheBallUnderAHeldCrateIsNeverMet)
{
    const float dt = GetParam().length;
    universe->SetTreshold(dt);
    Floor("Box", 1);
    auto ball = Dynamic("Ball", Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), "Sphere", 0.9f,
                        0.5f, 0.0f);
    auto ballBody = bodies.back();
    auto crate = HeldCrate();
    auto crateBody = bodies.back();
    const int frames = static_cast<int>(20.0f / dt + 0.5f);
    for (int f = 1; f <= frames; ++f) {
        Run(1, dt);
        ASSERT_NEAR(Height(*crate), 4.0f, 1e-3f) << "frame " << f;
        const Vector3<float> v = KitVelocity(*crateBody);
        ASSERT_LE(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 9.81f * dt + 1e-3f)
            << "frame " << f;
        ASSERT_TRUE(crateBody->collisions.empty()) << "frame " << f;
        for (const auto& c : ballBody->collisions) {
            ASSERT_NE(c.first, Identifier("CrateBody")) << "frame " << f;
        }
        ASSERT_NEAR(ball->transform(3, 0), 0.9f, 1e-3f) << "frame " << f;
        ASSERT_NEAR(ball->transform(3, 2), 0.0f, 1e-3f) << "frame " << f;
        ASSERT_NEAR(Height(*ball), 0.5f, 0.01f) << "frame " << f;
    }
}

// A ball dropped onto the top of a held 2 m crate (the crate's top 5 m above a slab) comes to
// rest on it and stays there for twenty seconds (within 10 cm: the crate is put back up a
// part's fall under the ball after every part). Before, the crate, moving down in the kit ever
// faster while it was put back, threw the ball off onto the slab within two seconds.
TEST_P(HeldOverABallTest, ABallOnAHeldCrateRestsOnIt)
{
    const float dt = GetParam().length;
    universe->SetTreshold(dt);
    Floor("Box", 1);
    auto crate = HeldCrate();
    auto ball = Dynamic("Ball", Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), "Sphere", 0.0f,
                        6.0f, 0.0f);
    Run(static_cast<int>(2.0f / dt + 0.5f), dt);
    const int frames = static_cast<int>(18.0f / dt + 0.5f);
    for (int f = 1; f <= frames; ++f) {
        Run(1, dt);
        ASSERT_NEAR(Height(*ball), 5.5f, 0.1f) << "frame " << f;
        ASSERT_NEAR(ball->transform(3, 0), 0.0f, 0.05f) << "frame " << f;
        ASSERT_NEAR(ball->transform(3, 2), 0.0f, 0.05f) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, HeldOverABallTest, ::testing::ValuesIn(Frames),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace PhysicsTest
