// A body under a "Constraint" bears what rests on it or pushes against it at a limit: a platform
// held up carries a load heavier than itself, a stop held at a highest position stops a heavy
// crate slid into it, and a platform whose lowest position is raised frame by frame lifts its
// load.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

#include "PhysicsKarma/Constraint.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace PhysicsTest {
namespace {

const Box<float> TwoMetres(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);

std::string DensityName(float density)
{
    const int tenths = static_cast<int>(density * 10.0f + 0.5f);
    return "Density" + std::to_string(tenths / 10) +
           (tenths % 10 != 0 ? "_" + std::to_string(tenths % 10) : std::string());
}

struct LoadCase {
    float density;
    int rate; // frames a second
};

std::vector<LoadCase> LoadCases()
{
    std::vector<LoadCase> cases;
    for (const int rate : {30, 60}) {
        for (const float density : {0.5f, 1.0f, 5.0f, 20.0f}) {
            cases.push_back({density, rate});
        }
    }
    return cases;
}

class HeldPlatformLoadTest : public MeshFloorTest,
                             public ::testing::WithParamInterface<LoadCase> {
protected:
    boost::intrusive_ptr<ShapeDrawable> Load(const char* id, float density, float x, float y,
                                             float z)
    {
        auto d = Drawable(id, TwoMetres, x, y, z);
        MakeBody((std::string(id) + "Body").c_str(), id,
                 {{"GeometryType", std::string("Box")}, {"Density", density}});
        return d;
    }
};

// A 2 m crate of density 0.5 to 20 set on a 2 m platform crate (density 1) that a constraint
// keeps with its middle at y 4 or higher, over a slab, for a minute: the load rests on the
// platform (its middle at y 6 within 2 cm, within 2 cm of the platform's middle across) and
// the platform stays at y 4. Before, a load heavier than the platform sank into it and then
// dropped through it onto the slab: density 5 or 20 at once, density 1 after half a minute.
TEST_P(HeldPlatformLoadTest, TheLoadRestsOnTheHeldPlatform)
{
    const float dt = 1.0f / static_cast<float>(GetParam().rate);
    universe->SetTreshold(dt);
    Floor("Box", 1);
    auto platform = HeldCrate();
    auto load = Load("Load", GetParam().density, 0.0f, 6.0f, 0.0f);
    const int frames = 60 * GetParam().rate;
    for (int f = 1; f <= frames; ++f) {
        Run(1, dt);
        ASSERT_NEAR(Height(*platform), 4.0f, 1e-3f) << "frame " << f;
        ASSERT_NEAR(Height(*load), 6.0f, 0.02f) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Loads, HeldPlatformLoadTest, ::testing::ValuesIn(LoadCases()),
                         [](const auto& info) {
                             return DensityName(info.param.density) + "At" +
                                    std::to_string(info.param.rate) + "Hz";
                         });

class HeldStopTest : public HeldPlatformLoadTest {};

// A 2 m crate on a slab that a constraint keeps at x 0 or less (a stop), and a 2 m crate of
// density 0.5 to 20 slid into it along x at 10 m/s from x -5, for five seconds at 30 and 60 Hz,
// friction as scenes set it: the stop stays at x 0; the slid crate goes no further into the
// stop than one frame's travel at its starting speed (two crates meeting are caught by the
// contacts of the step after they touch), and is pushed back out, to rest in front of the
// stop (its middle between x -2.1 and -1.99) from the third second on. Before, the stop gave way
// inside every step and was put back after it: a crate of density 5 went 84 cm into it, and
// one of density 20 passed through it.
TEST_P(HeldStopTest, ACrateSlidIntoAHeldStopStopsInFrontOfIt)
{
    const float dt = 1.0f / static_cast<float>(GetParam().rate);
    universe->SetTreshold(dt);
    Floor("Box", 1);
    Rough();
    auto limit = MakeActor<Vl::PhysicsKarma::Constraint>(
        "StopLimit", {{"PositionMin", Vector3<float>(-FLT_MAX, -FLT_MAX, -FLT_MAX)},
                      {"PositionMax", Vector3<float>(0.0f, FLT_MAX, FLT_MAX)}});
    auto stop = Drawable("Stop", TwoMetres, 0.0f, 1.0f, 0.0f);
    MakeBody("StopBody", "Stop",
             {{"GeometryType", std::string("Box")}, {"Constraint", Id("StopLimit")}});
    auto slid = Load("Slid", GetParam().density, -5.0f, 1.0f, 0.0f);
    MdtBodySetLinearVelocity(bodies.back()->GetKitBody(), 10.0f, 0.0f, 0.0f);
    const int frames = 5 * GetParam().rate;
    for (int f = 1; f <= frames; ++f) {
        Run(1, dt);
        ASSERT_LE(stop->transform(3, 0), 1e-3f) << "frame " << f;
        ASSERT_LE(slid->transform(3, 0), -2.0f + 10.0f * dt) << "frame " << f;
        if (f >= 3 * GetParam().rate) {
            ASSERT_LE(slid->transform(3, 0), -1.99f) << "frame " << f;
            ASSERT_GE(slid->transform(3, 0), -2.1f) << "frame " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Crates, HeldStopTest, ::testing::ValuesIn(LoadCases()),
                         [](const auto& info) {
                             return DensityName(info.param.density) + "At" +
                                    std::to_string(info.param.rate) + "Hz";
                         });

class HeldLiftTest : public HeldPlatformLoadTest {};

// A lift: a 2 m platform crate on a slab that a constraint keeps with its middle at y 1 or
// higher, a 2 m crate of density 0.5 to 20 resting on it, and the constraint's lowest y raised
// by 0.6 m a second (a step each frame) from 1 to 7, then kept there a second: the load rides
// on the platform (its middle 2 m over the platform's, within 2 cm, and within 2 cm of it
// across) all the way. The platform is free across: with its load it keeps what sideways speed
// the solver leaves it at lift-off, a centimetre or two over the ride in some orders of the
// solver's constraints. Before, the load sank into the platform as it rose.
TEST_P(HeldLiftTest, APlatformRaisedByItsConstraintLiftsItsLoad)
{
    const int rate = GetParam().rate;
    const float dt = 1.0f / static_cast<float>(rate);
    universe->SetTreshold(dt);
    Floor("Box", 1);
    auto lift = MakeActor<Vl::PhysicsKarma::Constraint>(
        "Lift", {{"PositionMin", Vector3<float>(-FLT_MAX, 1.0f, -FLT_MAX)},
                 {"PositionMax", Vector3<float>(FLT_MAX, FLT_MAX, FLT_MAX)}});
    auto platform = Drawable("Platform", TwoMetres, 0.0f, 1.0f, 0.0f);
    MakeBody("PlatformBody", "Platform",
             {{"GeometryType", std::string("Box")}, {"Constraint", Id("Lift")}});
    auto load = Load("Load", GetParam().density, 0.0f, 3.0f, 0.0f);
    Run(rate, dt);
    const float rise = 0.6f * dt;
    float lowest = 1.0f;
    for (int f = 1; lowest < 7.0f || f <= rate; ++f) {
        if (lowest < 7.0f) {
            lowest = std::min(7.0f, 1.0f + rise * static_cast<float>(f));
            DagTest::SetProperties(*lift,
                                   {{"PositionMin", Vector3<float>(-FLT_MAX, lowest, -FLT_MAX)}});
        }
        Run(1, dt);
        ASSERT_NEAR(Height(*platform), lowest, 1e-3f) << "frame " << f;
        ASSERT_NEAR(Height(*load) - Height(*platform), 2.0f, 0.02f) << "frame " << f;
        ASSERT_NEAR(load->transform(3, 0), platform->transform(3, 0), 0.02f) << "frame " << f;
        ASSERT_NEAR(load->transform(3, 2), platform->transform(3, 2), 0.02f) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Loads, HeldLiftTest, ::testing::ValuesIn(LoadCases()),
                         [](const auto& info) {
                             return DensityName(info.param.density) + "At" +
                                    std::to_string(info.param.rate) + "Hz";
                         });

} // namespace
} // namespace PhysicsTest
