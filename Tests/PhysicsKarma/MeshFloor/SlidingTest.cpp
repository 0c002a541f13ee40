// Bodies sliding and bouncing on a floor mesh as on a slab: straight over the triangles' edges,
// level and in place, over the seam of two slabs and down a gentle slope.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

struct MovingCase {
    const char* name;
    const char* shape;
    Box<float> box;
    float z; // across the mesh: in a cell, or on a line of its cells
};

class SlidingTest : public MeshFloorTest, public ::testing::WithParamInterface<OnFloor<MovingCase>> {};

// Set sliding at 5 m/s without friction over a floor mesh of 40 cm cells, an upright barrel or a
// 10 cm box slides straight on for four seconds, as over a slab: it neither trips on the
// triangles' edges nor turns, slows or veers.
TEST_P(SlidingTest, SlidesStraightOverTheTriangleEdges)
{
    const MovingCase& c = GetParam().body;
    Frictionless();
    Floor(GetParam().floor, 100);
    auto body = Dynamic("Body", c.box, c.shape, -15.0f, c.box.max.y, c.z);
    Run(2, Step);
    MdtBodySetLinearVelocity(bodies.back()->GetKitBody(), 5.0f, 0.0f, 0.0f);
    float highestTilt = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        Run(1, Step);
        highestTilt = std::max(highestTilt, Tilt(*body));
    }
    EXPECT_LT(highestTilt, 1.0f);
    EXPECT_NEAR(body->transform(3, 0), -15.0f + 5.0f * 120 * Step, 0.05f);
    EXPECT_NEAR(body->transform(3, 2), c.z, 0.02f);
    EXPECT_NEAR(Height(*body), c.box.max.y, 0.01f);
}

const MovingCase Sliders[] = {{"BarrelInACell", "Cylinder", Barrel, 3.0f},
                              {"BarrelOnALine", "Cylinder", Barrel, 3.2f},
                              {"SmallBoxInACell", "Box", Small, 3.0f},
                              {"SmallBoxOnALine", "Box", Small, 3.2f}};

INSTANTIATE_TEST_SUITE_P(Bodies, SlidingTest, ::testing::ValuesIn(OnBothFloors(Sliders)),
                         [](const auto& info) { return FloorCaseName(info.param); });

class FastSlidingTest : public MeshFloorTest,
                        public ::testing::WithParamInterface<OnFloor<MovingCase>> {};

// Set sliding at 20 m/s without friction (two thirds of a metre a step, more than half its own
// thickness), a crate, a hull crate or an upright barrel set down on the floor 8 m from its edge
// covers 20 m in a second on a floor mesh, and flies off the edge: nothing holds it back for
// touching the floor it slides on.
TEST_P(FastSlidingTest, KeepsItsSpeedOverTheFloorAndOffItsEdge)
{
    const MovingCase& c = GetParam().body;
    Frictionless();
    Floor(GetParam().floor, 8);
    // Set down touching the floor at no depth, and set moving at once.
    auto body = Dynamic("Body", c.box, c.shape, 12.0f, c.box.max.y, c.z);
    MdtBodySetLinearVelocity(bodies.back()->GetKitBody(), 20.0f, 0.0f, 0.0f);
    Run(12, Step);
    EXPECT_NEAR(body->transform(3, 0), 12.0f + 20.0f * 12 * Step, 0.1f);
    EXPECT_NEAR(Height(*body), c.box.max.y, 0.01f);
    Run(18, Step);
    EXPECT_NEAR(body->transform(3, 0), 12.0f + 20.0f * 30 * Step, 0.1f);
    EXPECT_LT(Height(*body), c.box.max.y - 0.5f);
}

const MovingCase FastSliders[] = {{"Crate", "Box", Barrel, 3.0f},
                                  {"HullCrate", "ConvexMesh", Barrel, 3.0f},
                                  {"Barrel", "Cylinder", Barrel, 3.0f}};

// On a box slab the body set down at no depth is still held for its first step.
INSTANTIATE_TEST_SUITE_P(Bodies, FastSlidingTest,
                         ::testing::Values(OnFloor<MovingCase>{FastSliders[0], "TriangleList"},
                                           OnFloor<MovingCase>{FastSliders[1], "TriangleList"},
                                           OnFloor<MovingCase>{FastSliders[2], "TriangleList"}),
                         [](const auto& info) { return FloorCaseName(info.param); });

class BouncingTest : public MeshFloorTest, public ::testing::WithParamInterface<OnFloor<MovingCase>> {};

// Dropped flat from 2.5 m above the floor with a restitution of 0.9, over the line where two
// triangles of a 5 m cell meet, a crate or a barrel bounces straight up and down for three
// seconds, as on a slab: no landing turns it or throws it sideways.
TEST_P(BouncingTest, BouncesFlatInPlace)
{
    const MovingCase& c = GetParam().body;
    MakeActor<Vl::PhysicsKarma::Contact>("StoneOnStone", {{"Material1", Id("Stone")},
                                                          {"Material2", Id("Stone")},
                                                          {"Restitution", 0.9f}});
    Floor(GetParam().floor, 8);
    auto body = Dynamic("Body", c.box, c.shape, -3.0f, 3.0f, c.z);
    float highestTilt = 0.0f;
    float farthest = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
        Run(1, Step);
        highestTilt = std::max(highestTilt, Tilt(*body));
        farthest = std::max(farthest, std::hypot(body->transform(3, 0) + 3.0f,
                                                 body->transform(3, 2) - c.z));
    }
    EXPECT_LT(highestTilt, 2.0f);
    EXPECT_LT(farthest, 0.05f);
}

const MovingCase Bouncers[] = {{"Crate", "Box", Cube, 3.0f},
                               {"Barrel", "Cylinder", Barrel, 3.0f},
                               {"HullCrate", "ConvexMesh", Cube, 3.0f}};

INSTANTIATE_TEST_SUITE_P(Bodies, BouncingTest, ::testing::ValuesIn(OnBothFloors(Bouncers)),
                         [](const auto& info) { return FloorCaseName(info.param); });

// Crates (Box and ConvexMesh) and upright barrels, 1 m and 10 cm, dropped onto a slab with a
// restitution of 0.8 from 3 m and 8 m, flat or a quarter of a degree aslant, bounce level in
// place for ten seconds. Before, a body landing a little aslant met the slab by its lower side
// only, bounced off it and was flipped over; a small crate landing fast was held at the very
// touch, where one corner took the whole landing, and was flipped and thrown metres aside.
TEST_F(MeshFloorTest, CratesAndBarrelsBouncingOnASlabBounceLevelInPlace)
{
    // How far aslant (degrees), and from how high.
    const std::pair<float, float> Drops[] = {
        {0.0f, 3.0f}, {0.0f, 8.0f}, {0.25f, 3.0f}, {0.25f, 8.0f}};
    MakeActor<Vl::PhysicsKarma::Contact>("StoneOnStone", {{"Material1", Id("Stone")},
                                                          {"Material2", Id("Stone")},
                                                          {"Restitution", 0.8f}});
    Floor("Box", 8);
    struct Dropped {
        boost::intrusive_ptr<ShapeDrawable> body;
        float x, z;
        float tilt = 0.0f;
        float drift = 0.0f;
    };
    std::vector<Dropped> dropped;
    for (const char* shape : {"Box", "ConvexMesh", "Cylinder"}) {
        for (const Box<float>& box : {Cube, Small}) {
            for (const auto& [aslant, height] : Drops) {
                const std::string id = "Crate" + std::to_string(dropped.size());
                const float x = -17.5f + 5.0f * float(dropped.size() % 8);
                const float z = -12.5f + 5.0f * float(dropped.size() / 8);
                auto d = Drawable(id.c_str(), box, x, height + box.max.y, z);
                Turn(*d, 1.0f, 0.0f, 1.0f, aslant);
                MakeBody((id + "Body").c_str(), id.c_str(),
                         {{"GeometryType", std::string(shape)}});
                dropped.push_back({d, x, z});
            }
        }
    }
    for (int frame = 0; frame < 300; ++frame) {
        Run(1, Step);
        for (Dropped& d : dropped) {
            d.tilt = std::max(d.tilt, Tilt(*d.body));
            d.drift = std::max(d.drift, std::hypot(d.body->transform(3, 0) - d.x,
                                                   d.body->transform(3, 2) - d.z));
        }
    }
    for (const Dropped& d : dropped) {
        EXPECT_LT(d.tilt, 3.0f) << d.body->GetId().GetText();
        EXPECT_LT(d.drift, 0.1f) << d.body->GetId().GetText();
    }
}

// Two box slabs 20 m long with their tops at y = 0, abutting at x = 10.
class SlabSeamTest : public MeshFloorTest {
protected:
    void Slabs()
    {
        for (const float x : {0.0f, 20.0f}) {
            const std::string id = "Slab" + std::to_string(static_cast<int>(x));
            Drawable(id.c_str(), Box<float>(-10.0f, -1.0f, -5.0f, 10.0f, 0.0f, 5.0f), x, 0.0f,
                     0.0f);
            MakeBody((id + "Body").c_str(), id.c_str(),
                     {{"Static", true}, {"GeometryType", std::string("Box")}});
        }
    }
};

// Set sliding at 8 m/s without friction over the seam of two abutting slabs, a 4 m plank and a
// 10 cm box slide on as over one slab: neither stops at the next slab's side, turns or slows.
TEST_F(SlabSeamTest, BodiesSlideOverTheSeamAsOverOneSlab)
{
    Frictionless();
    Slabs();
    const Box<float> plank(-2.0f, -0.05f, -0.5f, 2.0f, 0.05f, 0.5f);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> sliders = {
        Dynamic("Plank", plank, "Box", -5.0f, plank.max.y, -2.0f),
        Dynamic("SmallBox", Small, "Box", -5.0f, Small.max.y, 2.0f)};
    Run(2, Step);
    for (std::size_t i = bodies.size() - sliders.size(); i < bodies.size(); ++i) {
        MdtBodySetLinearVelocity(bodies[i]->GetKitBody(), 8.0f, 0.0f, 0.0f);
    }
    std::vector<float> highestTilt(sliders.size(), 0.0f);
    for (int frame = 0; frame < 90; ++frame) {
        Run(1, Step);
        for (std::size_t i = 0; i < sliders.size(); ++i) {
            highestTilt[i] = std::max(highestTilt[i], Tilt(*sliders[i]));
        }
    }
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        const ShapeDrawable& d = *sliders[i];
        EXPECT_LT(highestTilt[i], 1.0f) << i;
        // Past the seam by 9 m.
        EXPECT_NEAR(d.transform(3, 0), -5.0f + 8.0f * 90 * Step, 0.1f) << i;
        EXPECT_NEAR(Height(d), 0.05f, 0.01f) << i;
    }
}

class GentleSlopeTest : public MeshFloorTest, public ::testing::WithParamInterface<const char*> {};

// Balls set down at rest on a 2.5 degree slope of 40 cm cells roll down it, as on a slab: a
// ball rolls down any slope steeper than about 2 degrees, wherever it is set on the mesh.
TEST_P(GentleSlopeTest, BallsSetDownAtRestRollDown)
{
    const float degrees = 2.5f;
    Rough(0.6f);
    Floor(GetParam(), 100, 20.0f, degrees);
    const float tangent = std::tan(degrees * 3.14159265f / 180.0f);
    const float normalY = std::cos(degrees * 3.14159265f / 180.0f);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> balls;
    std::vector<float> startX;
    struct Placed {
        float x, z;
    };
    for (const Placed p : {Placed{-0.0219f, -10.0f}, Placed{3.0752f, -5.0f}, Placed{6.2722f, 0.0f},
                           Placed{1.37f, 5.0f}}) {
        // A millimetre above the slope.
        balls.push_back(Dynamic("Ball" + std::to_string(balls.size()), Barrel, "Sphere", p.x,
                                p.x * tangent + 0.501f / normalY, p.z));
        startX.push_back(p.x);
    }
    Run(300, Step);
    for (std::size_t i = 0; i < balls.size(); ++i) {
        // On a slab a ball rolls 4.8 m down in ten seconds.
        EXPECT_LT(balls[i]->transform(3, 0), startX[i] - 3.0f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, GentleSlopeTest, ::testing::Values("TriangleList", "Box"));

} // namespace
} // namespace PhysicsTest
