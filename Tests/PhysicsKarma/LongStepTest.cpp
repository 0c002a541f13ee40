// Long steps: a universe whose "Treshold" lets frames of a tenth of a second up to a second
// through still stacks crates as at the usual frame times, on a floor mesh and on a box slab.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

#include <boost/any.hpp>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace PhysicsTest {
namespace {

const Box<float> Crate(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
constexpr int TowerHeight = 6;

class LongStepTest : public MeshFloorTest {
protected:
    // A tower of six 2 m crates standing on the floor at x = z = 0, set down at rest, with
    // friction between them as scenes give it.
    void Tower()
    {
        Rough(0.5f);
        for (int k = 0; k < TowerHeight; ++k) {
            const std::string id = "T" + std::to_string(k);
            crates.push_back(Dynamic(id, Crate, "Box", 0.0f, 1.0f + 2.0f * float(k), 0.0f));
        }
    }
    // Every crate where it was set down: on the one under it, unturned.
    void ExpectTowerStands(const std::string& what) const
    {
        for (int k = 0; k < TowerHeight; ++k) {
            const ShapeDrawable& crate = *crates[static_cast<std::size_t>(k)];
            EXPECT_NEAR(Height(crate), 1.0f + 2.0f * float(k), 0.05f) << what << " crate " << k;
            EXPECT_NEAR(crate.transform(3, 0), 0.0f, 0.05f) << what << " crate " << k;
            EXPECT_NEAR(crate.transform(3, 2), 0.0f, 0.05f) << what << " crate " << k;
            EXPECT_LT(Tilt(crate), 2.0f) << what << " crate " << k;
        }
    }
    std::vector<boost::intrusive_ptr<ShapeDrawable>> crates;
};

struct StepCase {
    const char* name;
    float step;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class TowerAtLongStepsTest : public LongStepTest,
                             public ::testing::WithParamInterface<OnFloor<StepCase>> {};

// The tower stands for half a minute of frames as long as the step, the "Treshold" raised to let
// them through. Before, it fell at 0.15 s, and at 0.5 s and 1 s crates went through the mesh.
TEST_P(TowerAtLongStepsTest, StandsForHalfAMinute)
{
    const OnFloor<StepCase>& c = GetParam();
    Floor(c.floor, 20);
    Tower();
    universe->SetTreshold(c.body.step);
    Run(static_cast<int>(30.0f / c.body.step + 0.5f), c.body.step);
    ExpectTowerStands(FloorCaseName(c));
}

// The usual frame time and the default treshold stand for reference.
const StepCase Steps[] = {{"Step0_033", 1.0f / 30.0f}, {"Step0_05", 0.05f}, {"Step0_1", 0.1f},
                          {"Step0_15", 0.15f},         {"Step0_5", 0.5f},   {"Step1", 1.0f}};

INSTANTIATE_TEST_SUITE_P(Floors, TowerAtLongStepsTest, ::testing::ValuesIn(OnBothFloors(Steps)),
                         [](const auto& info) { return FloorCaseName(info.param); });

// Frames of 0.2 s cut to 0.01 s for three seconds, then let through whole: the tower stands on.
// Before, the top crate was thrown off the floor once the steps grew.
TEST_F(LongStepTest, TowerStandsWhenTheStepGrowsMidRun)
{
    Floor("TriangleList", 20);
    Tower();
    universe->SetTreshold(0.01f);
    Run(15, 0.2f);
    ExpectTowerStands("at 0.01 s");
    universe->SetTreshold(0.2f);
    Run(100, 0.2f);
    ExpectTowerStands("at 0.2 s");
}

// A ball falling free is pushed along x by a force and turned by a torque, both applied every
// frame, for about two seconds: at steps of 0.5 s, run in parts, the force and torque act on every
// part, and the ball ends as fast and spinning as at 0.05 s steps. The world's clock goes on by
// the whole step each frame.
class ForcesAtLongStepsTest : public LongStepTest,
                              public ::testing::WithParamInterface<StepCase> {};

TEST_P(ForcesAtLongStepsTest, ForcesAppliedForAFrameActOnItsWholeStep)
{
    const float step = GetParam().step;
    universe->SetTreshold(step);
    Drawable("Ball", Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), 0.0f, 100.0f, 0.0f);
    auto ball = MakeBody("BallBody", "Ball", {{"GeometryType", std::string("Sphere")}});
    MdtBodyID kit = ball->GetKitBody();
    const float mass = MdtBodyGetMass(kit);
    const float inertia = 0.4f * mass * 0.25f; // a solid ball of radius 0.5 m
    const int frames = static_cast<int>(2.0f / step + 0.5f);
    for (int i = 0; i < frames; ++i) {
        boost::any force(Vector3<float>(3.0f * mass, 0.0f, 0.0f));
        ball->SendMsg(Identifier("Test"), "ApplyForce", force);
        boost::any torque(Vector3<float>(0.0f, 2.0f * inertia, 0.0f));
        ball->SendMsg(Identifier("Test"), "ApplyTorque", torque);
        Run(1, step);
        EXPECT_NEAR(MdtWorldGetTime(universe->GetWorld()), step * float(i + 1), 1e-4f);
    }
    float v[3];
    MdtBodyGetLinearVelocity(kit, v);
    const float time = step * float(frames);
    EXPECT_NEAR(v[0], 3.0f * time, 1e-3f);
    EXPECT_NEAR(v[1], -9.81f * time, 1e-3f);
    float w[3];
    MdtBodyGetAngularVelocity(kit, w);
    EXPECT_NEAR(w[1], 2.0f * time, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Steps, ForcesAtLongStepsTest,
                         ::testing::Values(StepCase{"Step0_05", 0.05f}, StepCase{"Step0_15", 0.15f},
                                           StepCase{"Step1", 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ball resting on the floor meets it in every part of a long step, and hears of it each time.
TEST_F(LongStepTest, ABodyHearsOfItsContactsInEveryPartOfAStep)
{
    Floor("Box", 1);
    Drawable("Ball", Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), 0.0f, 0.5f, 0.0f);
    auto ball = MakeBody("BallBody", "Ball", {{"GeometryType", std::string("Sphere")}});
    universe->SetTreshold(0.5f);
    Run(1, 0.5f);
    const auto& heard = ball->collisions;
    EXPECT_EQ(heard.size(), 10u);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](const auto& c) {
        return c.first.GetText() == "FloorBody";
    }));
}

} // namespace
} // namespace PhysicsTest
