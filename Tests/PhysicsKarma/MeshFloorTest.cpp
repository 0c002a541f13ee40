// Bodies on a floor mesh behave as on a flat box: what lands on an edge or a corner turns flat
// at once, what slides without friction slides straight over the mesh's triangle edges, and
// what bounces flat stays flat.

#include "PhysicsKarma/PhysicsFixture.h"

#include "PhysicsKarma/Contact.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace PhysicsTest {
namespace {

constexpr float Step = 1.0f / 30.0f;

float Height(const ShapeDrawable& d)
{
    return d.transform(3, 1);
}

// How far in degrees the body's nearest axis is turned from upright: 0 for a box lying flat on
// any of its faces.
float Tilt(const ShapeDrawable& d)
{
    float best = 0.0f;
    for (int r = 0; r < 3; ++r) {
        const float length = std::hypot(d.transform(r, 0), d.transform(r, 1), d.transform(r, 2));
        best = std::max(best, std::fabs(d.transform(r, 1)) / length);
    }
    return std::acos(std::min(best, 1.0f)) * 180.0f / 3.14159265f;
}

// The drawable turned by the angle in degrees about the axis (through its centre).
void Turn(ShapeDrawable& d, float x, float y, float z, float degrees)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    x /= length, y /= length, z /= length;
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float t = 1.0f - c;
    const float r[3][3] = {{t * x * x + c, t * x * y + s * z, t * x * z - s * y},
                           {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
                           {t * x * z + s * y, t * y * z - s * x, t * z * z + c}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            d.transform(i, k) = r[i][k];
        }
    }
}

class MeshFloorTest : public PhysicsFixture {
protected:
    // A static floor with its top at y = 0, 40 m wide: a triangle list of square cells split in
    // two triangles each, or a box.
    // `half`: half its width.
    // `slope`: its tilt in degrees about z, rising along x.
    // `facingDown`: a triangle list's triangles wound the other way, facing down.
    void Floor(const std::string& type, int cells, float half = 20.0f, float slope = 0.0f,
               bool facingDown = false)
    {
        auto floor = Drawable("Floor", Box<float>(-half, -1.0f, -half, half, 0.0f, half), 0.0f,
                              0.0f, 0.0f);
        if (type == "TriangleList") {
            floor->box = Box<float>(-half, 0.0f, -half, half, 0.0f, half);
            floor->SetGrid(-half, half, cells);
            for (std::size_t i = 0; facingDown && i + 2 < floor->triangles.size(); i += 3) {
                std::swap(floor->triangles[i + 1], floor->triangles[i + 2]);
            }
        }
        Turn(*floor, 0.0f, 0.0f, 1.0f, slope);
        MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", type}});
    }
    // A static floor mesh 40 m wide of 40 cm cells, its corners up to 3 mm above or below y = 0,
    // each the same for every triangle meeting there.
    void RoughFloor()
    {
        auto floor = Drawable("Floor", Box<float>(-20.0f, -0.01f, -20.0f, 20.0f, 0.01f, 20.0f),
                              0.0f, 0.0f, 0.0f);
        floor->SetGrid(-20.0f, 20.0f, 100);
        for (Vector3<float>& corner : floor->triangles) {
            const float h = std::sin(corner.x * 12.9898f + corner.z * 78.233f) * 43758.547f;
            corner.y += 0.003f * (2.0f * (h - std::floor(h)) - 1.0f);
        }
        MakeBody("FloorBody", "Floor",
                 {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    }
    // No friction between the stone bodies.
    void Frictionless()
    {
        MakeActor<Vl::PhysicsKarma::Contact>("StoneOnStone",
                                             {{"Material1", Id("Stone")},
                                              {"Material2", Id("Stone")},
                                              {"Type", std::string("FrictionZero")}});
    }
    boost::intrusive_ptr<ShapeDrawable> Dynamic(const std::string& id, const Box<float>& box,
                                                const std::string& type, float x, float y,
                                                float z)
    {
        auto d = Drawable(id.c_str(), box, x, y, z);
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", type}});
        return d;
    }
    // A 1 m cylinder lying on its round, its axis level along (axisX, 0, axisZ): a log. It is
    // turned before its body is made, which takes its pose from it.
    // `box`: its size, its axis along y (1 m long and 1 m across unless given).
    boost::intrusive_ptr<ShapeDrawable> Log(const std::string& id, float x, float y, float z,
                                            float axisX, float axisZ,
                                            const Box<float>& box = Box<float>(-0.5f, -0.5f, -0.5f,
                                                                               0.5f, 0.5f, 0.5f))
    {
        auto d = Drawable(id.c_str(), box, x, y, z);
        // The cylinder's axis is its y: a quarter turn about the level axis across it.
        Turn(*d, axisZ, 0.0f, -axisX, 90.0f);
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("Cylinder")}});
        return d;
    }
    // A log as a hull: a prism of 24 sides, 2 m long along z, its corners 25 cm from its axis,
    // lying on a side (whose middle is HullLogRest from the axis).
    boost::intrusive_ptr<ShapeDrawable> HullLog(const std::string& id, float x, float y, float z)
    {
        auto d = Drawable(id.c_str(), Box<float>(-0.25f, -0.25f, -1.0f, 0.25f, 0.25f, 1.0f), x, y,
                          z);
        d->vertices.clear();
        for (int k = 0; k < 24; ++k) {
            const float a = 3.14159265f * (1.0f + 2.0f * float(k)) / 24.0f;
            for (const float end : {-1.0f, 1.0f}) {
                d->vertices.emplace_back(0.25f * std::cos(a), 0.25f * std::sin(a), end);
            }
        }
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("ConvexMesh")}});
        return d;
    }
    static constexpr float HullLogRest = 0.25f * 0.99144486f; // cos 7.5 degrees
};

// A body's case on each floor: a triangle list and a box slab, the reference.
template <class Case>
struct OnFloor {
    Case body;
    const char* floor;
};

template <class Case>
std::string FloorCaseName(const OnFloor<Case>& c)
{
    return std::string(c.body.name) + "On" + c.floor;
}

template <class Case>
void PrintTo(const OnFloor<Case>& c, std::ostream* os)
{
    *os << FloorCaseName(c);
}

template <class Case, std::size_t N>
std::vector<OnFloor<Case>> OnBothFloors(const Case (&bodies)[N])
{
    std::vector<OnFloor<Case>> cases;
    for (const char* floor : {"TriangleList", "Box"}) {
        for (const Case& c : bodies) {
            cases.push_back({c, floor});
        }
    }
    return cases;
}

struct LandingCase {
    const char* name;
    const char* shape;
    Box<float> box;
    float axis[3];
    float degrees;
    float height; // of the centre when dropped
};

class LandingOnAnEdgeTest : public MeshFloorTest,
                            public ::testing::WithParamInterface<OnFloor<LandingCase>> {};

// Dropped about a metre onto an edge or a corner (over the middle of a 5 m cell, where two of
// its triangles meet), a body tips over and lies flat within two seconds, as on a slab, and
// stays on the floor.
TEST_P(LandingOnAnEdgeTest, LiesFlatWithinTwoSeconds)
{
    const LandingCase& c = GetParam().body;
    Floor(GetParam().floor, 8);
    auto body = Drawable("Body", c.box, 2.5f, c.height, 2.5f);
    Turn(*body, c.axis[0], c.axis[1], c.axis[2], c.degrees);
    MakeBody("BodyBody", "Body", {{"GeometryType", std::string(c.shape)}});
    Run(60, Step);
    // Lying flat, it rests on its largest face.
    const float thinnest = std::min({c.box.max.x, c.box.max.y, c.box.max.z});
    EXPECT_LT(Tilt(*body), 2.0f);
    EXPECT_NEAR(Height(*body), thinnest, 0.02f);
    Run(240, Step);
    EXPECT_LT(Tilt(*body), 2.0f);
    EXPECT_NEAR(Height(*body), thinnest, 0.02f);
}

const Box<float> Cube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);

const LandingCase Landings[] = {
    {"CubeOnAnEdge", "Box", Cube, {0.0f, 0.0f, 1.0f}, 30.0f, 1.5f},
    {"CubeOnACorner", "Box", Cube, {1.0f, 0.0f, 1.0f}, 40.0f, 1.5f},
    {"HullCubeOnAnEdge", "ConvexMesh", Cube, {0.0f, 0.0f, 1.0f}, 30.0f, 1.5f},
    {"HullCubeOnACorner", "ConvexMesh", Cube, {1.0f, 0.0f, 1.0f}, 40.0f, 1.5f},
    // A 2 m plank dropped from a metre turned 30 degrees about its long axis lands on its edge.
    {"PlankOnAnEdge", "Box", Box<float>(-1.0f, -0.05f, -0.5f, 1.0f, 0.05f, 0.5f),
     {1.0f, 0.0f, 0.0f}, 30.0f, 1.0f},
};

INSTANTIATE_TEST_SUITE_P(Bodies, LandingOnAnEdgeTest, ::testing::ValuesIn(OnBothFloors(Landings)),
                         [](const auto& info) { return FloorCaseName(info.param); });

struct MovingCase {
    const char* name;
    const char* shape;
    Box<float> box;
    float z; // across the mesh: in a cell, or on a line of its cells
};

const Box<float> Barrel(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
const Box<float> Small(-0.05f, -0.05f, -0.05f, 0.05f, 0.05f, 0.05f);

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

// Crates of 1000 t (density 1e6) set down at rest on a floor mesh of 13 cm cells, with friction,
// hold still for a minute. Each stands over some fifty of the mesh's corners, all as deep as its
// own: before, every one made a contact, and which eight the crate kept changed from step to
// step as it shook by a fraction of a millimetre, so that some crates crept 2 cm a minute.
TEST_F(MeshFloorTest, HeavyCratesSetDownAtRestHoldStill)
{
    Floor("TriangleList", 300);
    Rough(0.6f);
    const float placed[][2] = {{-2.6329f, -13.0791f}, {0.3901f, -14.0696f}, {6.5199f, 9.0271f},
                               {12.6965f, -1.9151f},  {-17.9762f, 1.3269f}, {3.4919f, 11.3644f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> crates;
    for (const auto& p : placed) {
        const std::string id = "Crate" + std::to_string(crates.size());
        crates.push_back(Drawable(id.c_str(), Barrel, p[0], 0.501f, p[1]));
        MakeBody((id + "Body").c_str(), id.c_str(),
                 {{"GeometryType", std::string("Box")}, {"Density", 1e6f}});
    }
    Run(1800, Step);
    for (std::size_t i = 0; i < crates.size(); ++i) {
        const ShapeDrawable& crate = *crates[i];
        EXPECT_NEAR(Height(crate), 0.5f, 0.005f) << i;
        EXPECT_NEAR(crate.transform(3, 0), placed[i][0], 0.002f) << i;
        EXPECT_NEAR(crate.transform(3, 2), placed[i][1], 0.002f) << i;
        EXPECT_LT(Tilt(crate), 0.5f) << i;
    }
}

// A room of one triangle list, its floor and a wall at x = 10 in the same mesh: bodies resting on
// the floor and pushed at 20 m/s towards the wall stop at it, and a pebble and a small cube
// falling down along the wall land on the floor at its foot. None leaves the room through the
// wall or the floor: touching the floor, they still meet the wall, and the other way round.
TEST_F(MeshFloorTest, BodiesTouchingAMeshStillMeetItsOtherFaces)
{
    auto room = Drawable("Room", Box<float>(-10.0f, 0.0f, -10.0f, 10.0f, 3.0f, 10.0f), 0.0f, 0.0f,
                         0.0f);
    room->SetGrid(-10.0f, 10.0f, 20);
    // The wall faces into the room (-x).
    const Vector3<float> low0(10.0f, 0.0f, -10.0f), high0(10.0f, 3.0f, -10.0f);
    const Vector3<float> low1(10.0f, 0.0f, 10.0f), high1(10.0f, 3.0f, 10.0f);
    for (const Vector3<float>& p : {low0, low1, high0, high0, low1, high1}) {
        room->triangles.push_back(p);
    }
    MakeBody("RoomBody", "Room", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    struct Pushed {
        const char* shape;
        Box<float> box;
        float z;
    };
    const Pushed pushed[] = {{"Box", Barrel, -4.0f}, {"Box", Small, -1.0f}, {"Sphere", Barrel, 2.0f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> moving;
    for (const Pushed& p : pushed) {
        moving.push_back(Dynamic("Pushed" + std::to_string(moving.size()), p.box, p.shape, 5.0f,
                                 p.box.max.y, p.z));
    }
    const auto pebble = Dynamic("Pebble", Small, "Sphere", 9.95f, 2.9f, 5.0f);
    const auto cube = Dynamic("Cube", Small, "Box", 9.95f, 2.9f, 7.0f);
    Run(2, Step);
    for (std::size_t i = 0; i < moving.size(); ++i) {
        // The room's body comes first.
        MdtBodySetLinearVelocity(bodies[1 + i]->GetKitBody(), 20.0f, 0.0f, 0.0f);
    }
    Run(60, Step);
    for (const auto& body : moving) {
        EXPECT_LT(body->transform(3, 0), 10.0f) << body->GetId().GetText();
        EXPECT_GT(Height(*body), 0.0f) << body->GetId().GetText();
    }
    for (const auto& small : {pebble, cube}) {
        EXPECT_NEAR(Height(*small), 0.05f, 0.01f) << small->GetId().GetText();
        EXPECT_LT(small->transform(3, 0), 10.0f) << small->GetId().GetText();
    }
}

// A floor mesh of one large triangle holds what is dropped onto it from 10 m, as a floor of two
// does: boxes, hulls, balls and cylinders, 10 cm to 1 m thick. (A thin hull went through it.)
TEST_F(MeshFloorTest, FloorOfOneTriangleHoldsWhatLandsOnIt)
{
    auto floor = Drawable("Floor", Box<float>(-20.0f, 0.0f, -20.0f, 40.0f, 0.0f, 40.0f), 0.0f,
                          0.0f, 0.0f);
    // Facing up, as the grid's triangles are wound.
    floor->triangles = {Vector3<float>(-20.0f, 0.0f, -20.0f), Vector3<float>(-20.0f, 0.0f, 40.0f),
                        Vector3<float>(40.0f, 0.0f, -20.0f)};
    MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    std::vector<boost::intrusive_ptr<ShapeDrawable>> dropped;
    for (const char* shape : {"ConvexMesh", "Box", "Sphere", "Cylinder"}) {
        for (const float thickness : {0.1f, 0.5f, 1.0f}) {
            const int k = static_cast<int>(dropped.size());
            dropped.push_back(Dynamic("Dropped" + std::to_string(k),
                                      Box<float>(-0.5f, -thickness / 2, -0.5f, 0.5f, thickness / 2, 0.5f),
                                      shape, -12.0f + 3.0f * float(k % 6), 10.0f,
                                      -12.0f + 3.0f * float(k / 6)));
        }
    }
    Run(120, Step);
    for (const auto& body : dropped) {
        EXPECT_GT(Height(*body), 0.0f) << body->GetId().GetText();
    }
}

struct DroppedCase {
    const char* name;
    const char* shape;
    float step;
};

class LandingDepthTest : public MeshFloorTest,
                         public ::testing::WithParamInterface<OnFloor<DroppedCase>> {};

// A body dropped flat onto a slab or a floor mesh lands on it: it sinks no more than about 2 cm
// into it on landing, however fast it comes, and then rests on it. Before, one falling less than half its
// own thickness a step was not held, and sank as far as it came in its last step (a 1 m crate
// from 2 m 18 cm), to rise out over some frames. Bodies of 10 cm to 2 m, from 2 m and 10 m.
TEST_P(LandingDepthTest, SinksNoMoreThanTwoCentimetres)
{
    const DroppedCase& c = GetParam().body;
    Floor(GetParam().floor, 8);
    struct Drop {
        float size;
        float fall; // of its lowest point, to the floor
    };
    std::vector<Drop> drops;
    for (const float size : {0.1f, 0.5f, 1.0f, 2.0f}) {
        for (const float fall : {2.0f, 10.0f}) {
            drops.push_back({size, fall});
        }
    }
    std::vector<boost::intrusive_ptr<ShapeDrawable>> dropped;
    for (std::size_t k = 0; k < drops.size(); ++k) {
        const float h = drops[k].size / 2;
        dropped.push_back(Dynamic("Dropped" + std::to_string(k), Box<float>(-h, -h, -h, h, h, h),
                                  c.shape, -15.0f + 10.0f * float(k % 4), drops[k].fall + h,
                                  -15.0f + 10.0f * float(k / 4)));
    }
    std::vector<float> deepest(drops.size(), 0.0f);
    for (int frame = 0; frame < static_cast<int>(2.5f / c.step); ++frame) {
        Run(1, c.step);
        for (std::size_t k = 0; k < drops.size(); ++k) {
            deepest[k] = std::max(deepest[k], drops[k].size / 2 - Height(*dropped[k]));
        }
    }
    for (std::size_t k = 0; k < drops.size(); ++k) {
        const Drop& d = drops[k];
        EXPECT_LT(deepest[k], 0.02f) << d.size << " m dropped " << d.fall << " m";
        EXPECT_NEAR(Height(*dropped[k]), d.size / 2, 0.005f) << d.size << " m dropped " << d.fall << " m";
    }
}

const DroppedCase DroppedBodies[] = {
    {"CrateAt30Hz", "Box", 1.0f / 30.0f},      {"CrateAt60Hz", "Box", 1.0f / 60.0f},
    {"HullCrateAt30Hz", "ConvexMesh", 1.0f / 30.0f}, {"HullCrateAt60Hz", "ConvexMesh", 1.0f / 60.0f},
    {"BarrelAt30Hz", "Cylinder", 1.0f / 30.0f},  {"BarrelAt60Hz", "Cylinder", 1.0f / 60.0f},
    {"BallAt30Hz", "Sphere", 1.0f / 30.0f},      {"BallAt60Hz", "Sphere", 1.0f / 60.0f}};

INSTANTIATE_TEST_SUITE_P(Bodies, LandingDepthTest, ::testing::ValuesIn(OnBothFloors(DroppedBodies)),
                         [](const auto& info) { return FloorCaseName(info.param); });

// The corners of a convex hull log: a twelve-sided prism 2 m long along x and 0.5 m across, a
// flat face down when it lies level, 0.25 m from the axis.
std::vector<Vector3<float>> HullLogCorners()
{
    const float radius = 0.25f / std::cos(3.14159265f / 12.0f);
    std::vector<Vector3<float>> corners;
    for (int k = 0; k < 12; ++k) {
        const float a = 3.14159265f * (1.0f + 2.0f * float(k)) / 12.0f;
        for (const float x : {-1.0f, 1.0f}) {
            corners.emplace_back(x, radius * std::cos(a), radius * std::sin(a));
        }
    }
    return corners;
}

// How a body is dropped in a landing case: its shape, its size, and how it is turned.
struct Attitude {
    const char* name;
    const char* shape;
    Box<float> box;
    float axis[3];
    float degrees;
    bool twelveSided; // a convex hull log: a twelve-sided prism along x
};

struct LandingOn {
    Attitude body;
    const char* floor;
    int cells;
};

std::string LandingOnName(const ::testing::TestParamInfo<LandingOn>& info)
{
    return std::string(info.param.body.name) + "On" + info.param.floor +
           std::to_string(info.param.cells);
}

void PrintTo(const LandingOn& c, std::ostream* os)
{
    *os << c.body.name << " on " << c.floor << " of " << c.cells << " cells";
}

class LandingAttitudeTest : public MeshFloorTest, public ::testing::WithParamInterface<LandingOn> {
protected:
    // The body's corners in its own frame: the box's, or the prism's.
    static std::vector<Vector3<float>> Corners(const Attitude& a)
    {
        std::vector<Vector3<float>> corners;
        if (a.twelveSided) {
            return HullLogCorners();
        }
        for (const float x : {a.box.min.x, a.box.max.x}) {
            for (const float y : {a.box.min.y, a.box.max.y}) {
                for (const float z : {a.box.min.z, a.box.max.z}) {
                    corners.emplace_back(x, y, z);
                }
            }
        }
        return corners;
    }
    // The height of the body's lowest point: a cylinder's axis is its y, its radius half its
    // box's width; a ball's radius half its box's width.
    static float Lowest(const ShapeDrawable& d, const Attitude& a)
    {
        const auto& t = d.transform;
        const std::string shape = a.shape;
        const float radius = (a.box.max.x - a.box.min.x) / 2;
        if (shape == "Sphere") {
            return t(3, 1) - radius;
        }
        if (shape == "Cylinder") {
            const float up = std::min(1.0f, std::fabs(t(1, 1)));
            return t(3, 1) - (a.box.max.y - a.box.min.y) / 2 * up -
                   radius * std::sqrt(1.0f - up * up);
        }
        float lowest = 1e30f;
        for (const Vector3<float>& c : Corners(a)) {
            lowest = std::min(lowest, t(3, 1) + c.x * t(0, 1) + c.y * t(1, 1) + c.z * t(2, 1));
        }
        return lowest;
    }
};

// A body falling onto a slab or a level floor mesh (of two triangles, or of 100 x 100 cells) is
// held where it lands, whatever its shape, its speed and the way it comes down: flat, a little
// aslant and turned, a log on its round. Its lowest point sinks no more than 2 cm below the
// floor, and it comes to rest on it. Each case drops bodies from 2, 10 and 40 m, over the mesh's
// inner edges and off them. A hull whose corners came down on the edges between the mesh's
// cells met it as a wall and sank 29 cm; a crate landing a little aslant, held at its first
// corner's touch, sank 15 to 55 cm; a log on its round on a mesh was never held (7 to 31 cm),
// and a barrel on its cap coming down on an inner edge of the fine mesh sank 7 cm.
TEST_P(LandingAttitudeTest, SinksNoMoreThanTwoCentimetres)
{
    const Attitude& a = GetParam().body;
    Floor(GetParam().floor, GetParam().cells);
    // On the 40 cm cells' lines (a 1 m body's side at -12 and 0), on the two-triangle mesh's
    // diagonal (x + z = 0), and off both.
    const float places[][2] = {{-12.5f, -12.5f}, {2.0f, -2.0f}, {8.3f, 6.1f},
                               {-12.5f, 0.5f},   {6.0f, -6.0f}, {8.3f, -9.7f},
                               {-12.5f, 12.5f},  {-6.0f, 6.0f}, {14.7f, 2.3f}};
    const float falls[] = {2.0f, 10.0f, 40.0f};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> dropped;
    for (std::size_t k = 0; k < std::size(places); ++k) {
        const std::string id = "Dropped" + std::to_string(k);
        auto d = Drawable(id.c_str(), a.box, places[k][0], 0.0f, places[k][1]);
        if (a.twelveSided) {
            d->vertices = Corners(a);
        }
        if (a.degrees != 0.0f) {
            Turn(*d, a.axis[0], a.axis[1], a.axis[2], a.degrees);
        }
        // Its lowest point `fall` above the floor.
        d->transform(3, 1) = falls[k / 3] - Lowest(*d, a);
        d->position.y = d->transform(3, 1);
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string(a.shape)}});
        dropped.push_back(d);
    }
    Rough(0.6f);
    std::vector<float> deepest(dropped.size(), 0.0f);
    for (int frame = 0; frame < 150; ++frame) {
        Run(1, Step);
        for (std::size_t k = 0; k < dropped.size(); ++k) {
            deepest[k] = std::max(deepest[k], -Lowest(*dropped[k], a));
        }
    }
    for (std::size_t k = 0; k < dropped.size(); ++k) {
        const float x = places[k][0];
        const float z = places[k][1];
        EXPECT_LT(deepest[k], 0.02f) << "from " << falls[k / 3] << " m at " << x << ", " << z;
        EXPECT_NEAR(Lowest(*dropped[k], a), 0.0f, 0.005f)
            << "from " << falls[k / 3] << " m at " << x << ", " << z;
    }
}

const Box<float> Metre(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
const Box<float> HullLog(-1.0f, -0.25f, -0.25f, 1.0f, 0.25f, 0.25f);

const Attitude Attitudes[] = {
    {"Crate", "Box", Metre, {0, 1, 0}, 0.0f, false},
    {"HullCrate", "ConvexMesh", Metre, {0, 1, 0}, 0.0f, false},
    // Turned 30 degrees about an axis 1.1 degrees off upright: about a degree aslant.
    {"HullCrateAslant", "ConvexMesh", Metre, {0.02f, 1, 0}, 30.0f, false},
    {"CrateAslant", "Box", Metre, {0.02f, 1, 0}, 30.0f, false},
    // A cylinder's axis is its y: a quarter turn about x lays it on its round.
    {"Log", "Cylinder", Metre, {1, 0, 0}, 90.0f, false},
    {"Barrel", "Cylinder", Metre, {0, 1, 0}, 0.0f, false},
    {"Ball", "Sphere", Metre, {0, 1, 0}, 0.0f, false},
    {"HullLogLevel", "ConvexMesh", HullLog, {0, 1, 0}, 0.0f, true}};

std::vector<LandingOn> LandingCases()
{
    std::vector<LandingOn> cases;
    for (const Attitude& a : Attitudes) {
        cases.push_back({a, "Box", 1});
        cases.push_back({a, "TriangleList", 1});
        cases.push_back({a, "TriangleList", 100});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Floors, LandingAttitudeTest, ::testing::ValuesIn(LandingCases()),
                         LandingOnName);

// Convex hull logs (twelve-sided prisms 2 m long and 0.5 m across) dropped flat from 3 m onto a
// floor mesh of 40 cm cells whose corners lie up to 3 mm above or below its level land on it and
// lie where they land. Landing at a quarter of a metre a step, they touch the uneven mesh at
// once, where the step's contacts found nothing: they were let sink to their axis, rolled off,
// and some fell through.
TEST_F(MeshFloorTest, HullLogsLandOnARoughMesh)
{
    RoughFloor();
    std::vector<boost::intrusive_ptr<ShapeDrawable>> logs;
    const float placed[][2] = {{-14.89f, -7.7f}, {-9.52f, -7.7f}, {-4.15f, -7.7f},
                               {1.22f, -7.7f},   {6.59f, -7.7f},  {11.96f, -7.7f},
                               {-12.3f, 4.1f},   {-3.7f, 5.3f},   {8.8f, 3.9f}};
    for (const auto& p : placed) {
        const std::string id = "Log" + std::to_string(logs.size());
        auto log = Drawable(id.c_str(), Box<float>(-1.0f, -0.25f, -0.25f, 1.0f, 0.25f, 0.25f), p[0],
                            3.25f, p[1]);
        log->vertices = HullLogCorners();
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("ConvexMesh")}});
        logs.push_back(log);
    }
    Rough(0.6f);
    std::vector<float> lowest(logs.size(), 10.0f);
    for (int frame = 0; frame < 150; ++frame) {
        Run(1, Step);
        for (std::size_t i = 0; i < logs.size(); ++i) {
            lowest[i] = std::min(lowest[i], Height(*logs[i]));
        }
    }
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const ShapeDrawable& log = *logs[i];
        EXPECT_NEAR(Height(log), 0.25f, 0.01f) << i;
        EXPECT_GT(lowest[i], 0.15f) << i;
        EXPECT_LT(std::hypot(log.transform(3, 0) - placed[i][0], log.transform(3, 2) - placed[i][1]),
                  0.5f)
            << i;
    }
}

// Crates, hull crates and barrels standing on their cap (1 m), and logs lying on their round
// (2 m long, 0.5 m across), dropped flat from 10 m and 40 m onto the floor mesh a few
// millimetres uneven, land where they fall as on a slab: no deeper than about 1 cm, level, in
// place. Their first touch is on a bump of the mesh under them: held at that touch, they met the
// floor by that one point and were turned over about it, sank a fifth of their size and were
// thrown metres aside, or met it by none and fell through; a log sank its other end 17 cm.
TEST_F(MeshFloorTest, BodiesDroppedFarOntoARoughMeshLandFlatInPlace)
{
    RoughFloor();
    struct Drop {
        std::string shape;
        float fall; // of its lowest point, to the floor
        float x;
        float z;
    };
    std::vector<Drop> drops;
    for (const char* shape : {"Box", "ConvexMesh", "Cylinder", "Log"}) {
        for (const float fall : {10.0f, 40.0f}) {
            for (int i = 0; i < 4; ++i) {
                // Spread over the floor, each at another place in its cell.
                const float k = float(drops.size());
                drops.push_back({shape, fall, -17.0f + 4.4f * float(drops.size() % 8) + 0.13f * k,
                                 -16.0f + 8.5f * float(drops.size() / 8) + 0.2f * k});
            }
        }
    }
    std::vector<boost::intrusive_ptr<ShapeDrawable>> dropped;
    std::vector<float> rest;
    for (const Drop& d : drops) {
        const std::string id = "Dropped" + std::to_string(dropped.size());
        rest.push_back(d.shape == "Log" ? 0.25f : 0.5f);
        if (d.shape == "Log") {
            dropped.push_back(Log(id, d.x, d.fall + rest.back(), d.z, 0.0f, 1.0f,
                                  Box<float>(-0.25f, -1.0f, -0.25f, 0.25f, 1.0f, 0.25f)));
        } else {
            dropped.push_back(Dynamic(id, Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f),
                                      d.shape, d.x, d.fall + rest.back(), d.z));
        }
    }
    std::vector<float> lowest(drops.size(), 100.0f);
    for (int frame = 0; frame < 150; ++frame) {
        Run(1, Step);
        for (std::size_t k = 0; k < drops.size(); ++k) {
            lowest[k] = std::min(lowest[k], Height(*dropped[k]));
        }
    }
    for (std::size_t k = 0; k < drops.size(); ++k) {
        const Drop& d = drops[k];
        const ShapeDrawable& body = *dropped[k];
        const std::string what = d.shape + " dropped " + std::to_string(d.fall) + " m at " +
                                 std::to_string(d.x) + ", " + std::to_string(d.z);
        EXPECT_GT(lowest[k], rest[k] - 0.015f) << what;
        EXPECT_NEAR(Height(body), rest[k], 0.005f) << what;
        // A log may roll a little about its axis as it lands; its axis stays level.
        const float axisRise = std::asin(std::min(std::fabs(body.transform(1, 1)), 1.0f)) *
                               180.0f / 3.14159265f;
        EXPECT_LT(d.shape == "Log" ? axisRise : Tilt(body), 1.0f) << what;
        EXPECT_LT(std::hypot(body.transform(3, 0) - d.x, body.transform(3, 2) - d.z), 0.05f)
            << what;
    }
}

// A floor mesh wound either way: its triangles facing up, as the engine's meshes face, or down;
// of 150 x 150 cells (13 cm) or 8 x 8 (2.5 m).
struct Winding {
    const char* name;
    bool down;
    int cells;
};

class WindingTest : public MeshFloorTest, public ::testing::WithParamInterface<Winding> {
protected:
    // The floor 20 m wide, its top at y = 0, wound as the case says.
    void WoundFloor()
    {
        const int cells = GetParam().cells;
        auto floor = Drawable("Floor", Box<float>(-10.0f, 0.0f, -10.0f, 10.0f, 0.0f, 10.0f), 0.0f,
                              0.0f, 0.0f);
        floor->SetGrid(-10.0f, 10.0f, cells);
        if (GetParam().down) {
            for (std::size_t i = 0; i + 2 < floor->triangles.size(); i += 3) {
                std::swap(floor->triangles[i + 1], floor->triangles[i + 2]);
            }
        }
        MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    }
};

// Every shape set down at rest on the floor mesh, or dropped onto it from 2 m and 10 m, comes to
// rest on it, on cells of 13 cm and of 2.5 m, whichever way the floor's triangles are wound. (A
// floor facing down held only boxes: balls, cylinders and hulls fell through it.)
TEST_P(WindingTest, FloorHoldsEveryShape)
{
    struct Shape {
        const char* type;
        Box<float> box;
        bool lying; // a cylinder on its round
    };
    const Shape shapes[] = {{"Box", Cube, false},
                            {"ConvexMesh", Cube, false},
                            {"Sphere", Cube, false},
                            {"Cylinder", Cube, false},
                            {"Cylinder", Cube, true},
                            {"ConvexMesh", Box<float>(-0.5f, -0.05f, -0.5f, 0.5f, 0.05f, 0.5f), false}};
    WoundFloor();
    std::vector<std::pair<boost::intrusive_ptr<ShapeDrawable>, float>> placed;
    for (const float drop : {0.0f, 2.0f, 10.0f}) {
        for (const Shape& shape : shapes) {
            const int k = static_cast<int>(placed.size());
            const std::string id = "Body" + std::to_string(k);
            const float x = -7.3f + 2.5f * float(k % 7);
            const float z = -7.3f + 2.5f * float(k / 7);
            const float rest = shape.box.max.y;
            if (shape.lying) {
                placed.emplace_back(Log(id, x, rest + drop, z, 1.0f, 0.0f), rest);
            } else {
                placed.emplace_back(Dynamic(id, shape.box, shape.type, x, rest + drop, z), rest);
            }
        }
    }
    Run(120, Step);
    for (const auto& [body, rest] : placed) {
        EXPECT_NEAR(Height(*body), rest, 0.02f) << body->GetId().GetText();
    }
}

// Bodies pushed at 6 m/s against a wall of the mesh from its back are stopped by it on their
// own side, as bodies meeting its front are.
TEST_P(WindingTest, WallStopsBodiesFromEitherSide)
{
    WoundFloor();
    auto wall = Drawable("Wall", Box<float>(0.0f, 0.0f, -10.0f, 0.0f, 3.0f, 10.0f), 0.0f, 0.0f,
                         0.0f);
    // Facing -x: the bodies come from its front, or from behind when the case winds it the
    // other way.
    const Vector3<float> low0(0.0f, 0.0f, -10.0f), high0(0.0f, 3.0f, -10.0f);
    const Vector3<float> low1(0.0f, 0.0f, 10.0f), high1(0.0f, 3.0f, 10.0f);
    wall->triangles = {low0, low1, high0, high0, low1, high1};
    if (GetParam().down) {
        std::swap(wall->triangles[1], wall->triangles[2]);
        std::swap(wall->triangles[4], wall->triangles[5]);
    }
    MakeBody("WallBody", "Wall", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    std::vector<boost::intrusive_ptr<ShapeDrawable>> pushed;
    for (const char* type : {"Box", "ConvexMesh", "Sphere", "Cylinder"}) {
        pushed.push_back(Dynamic(std::string("Pushed") + type, Cube, type, -3.0f, 0.5f,
                                 -6.0f + 3.0f * float(pushed.size())));
    }
    Run(2, Step);
    for (std::size_t i = 0; i < pushed.size(); ++i) {
        // The floor and the wall come first.
        MdtBodySetLinearVelocity(bodies[2 + i]->GetKitBody(), 6.0f, 0.0f, 0.0f);
    }
    Run(60, Step);
    for (const auto& body : pushed) {
        EXPECT_LT(body->transform(3, 0), -0.45f) << body->GetId().GetText();
        EXPECT_NEAR(Height(*body), 0.5f, 0.02f) << body->GetId().GetText();
    }
}

// Hull posts (2 m long, 50 cm thick) and hull crates turned from 0 to 75 degrees, dropped 5 m,
// land on an edge or a corner, tip over and lie on the floor whichever way its triangles are
// wound. (Meeting the back of the triangles, most of the tilted ones fell through: the time of
// impact did not find them touching it.)
TEST_P(WindingTest, TiltedHullsDroppedOntoTheFloorComeToRestOnIt)
{
    WoundFloor();
    struct Dropped {
        Box<float> box;
        float axis[3];
        float rest;
    };
    const Dropped shapes[] = {
        {Box<float>(-0.25f, -1.0f, -0.25f, 0.25f, 1.0f, 0.25f), {1.0f, 0.0f, 0.0f}, 0.25f},
        {Cube, {0.0f, 0.0f, 1.0f}, 0.5f},
        {Cube, {1.0f, 0.0f, 2.0f}, 0.5f}};
    std::vector<std::pair<boost::intrusive_ptr<ShapeDrawable>, float>> dropped;
    for (const Dropped& shape : shapes) {
        for (const float degrees : {0.0f, 15.0f, 30.0f, 40.0f, 60.0f, 75.0f}) {
            const int k = static_cast<int>(dropped.size());
            const std::string id = "Hull" + std::to_string(k);
            auto d = Drawable(id.c_str(), shape.box, -7.5f + 3.0f * float(k % 6),
                              5.0f + shape.box.max.y, -6.0f + 6.0f * float(k / 6));
            Turn(*d, shape.axis[0], shape.axis[1], shape.axis[2], degrees);
            MakeBody((id + "Body").c_str(), id.c_str(),
                     {{"GeometryType", std::string("ConvexMesh")}});
            dropped.emplace_back(d, shape.rest);
        }
    }
    Run(150, Step);
    for (const auto& [body, rest] : dropped) {
        // A post may come to rest on its end (1 m up), a crate on any face.
        const float height = Height(*body);
        EXPECT_TRUE(std::fabs(height - rest) < 0.03f ||
                    (rest < 0.5f && std::fabs(height - 1.0f) < 0.03f))
            << body->GetId().GetText() << " at " << height;
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, WindingTest,
                         ::testing::Values(Winding{"FacingUpCells13cm", false, 150},
                                           Winding{"FacingDownCells13cm", true, 150},
                                           Winding{"FacingUpCells2m5", false, 8},
                                           Winding{"FacingDownCells2m5", true, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

class SunkBallTest : public MeshFloorTest, public ::testing::WithParamInterface<const char*> {};

// Balls of 1 m set into the floor by the scene, from 15 % to 80 % of their size deep (their
// centre below the floor's top for the deepest), rise out of it where they were put and rest on
// it, on a floor mesh of 13 cm cells as on a slab. (On the mesh the deeper ones rolled off the
// small triangles' edges and fell through it.)
TEST_P(SunkBallTest, BallsSetIntoTheFloorRiseOutOfIt)
{
    Floor(GetParam(), 150, 10.0f);
    const float heights[] = {0.35f, 0.25f, 0.15f, 0.05f, -0.1f, -0.3f};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> balls;
    for (const float height : heights) {
        balls.push_back(Dynamic("Ball" + std::to_string(balls.size()), Barrel, "Sphere",
                                -7.43f + 3.0f * float(balls.size()), height, 1.07f));
    }
    Run(150, Step);
    for (std::size_t i = 0; i < balls.size(); ++i) {
        const ShapeDrawable& ball = *balls[i];
        EXPECT_NEAR(Height(ball), 0.5f, 0.02f) << i;
        EXPECT_NEAR(ball.transform(3, 0), -7.43f + 3.0f * float(i), 0.05f) << i;
        EXPECT_NEAR(ball.transform(3, 2), 1.07f, 0.05f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, SunkBallTest, ::testing::Values("TriangleList", "Box"));

// The shapes a scene sets into meshes: a crate, a hull crate, a ball, a barrel standing and one
// lying on its round (a log), each 1 m.
struct SetShape {
    const char* type;
    bool lying;
};
const SetShape SetShapes[] = {{"Box", false},
                              {"ConvexMesh", false},
                              {"Sphere", false},
                              {"Cylinder", false},
                              {"Cylinder", true}};

class SetIntoMeshTest : public MeshFloorTest, public ::testing::WithParamInterface<Winding> {
protected:
    // One of the shapes, 1 m, its centre at (x, y, z).
    boost::intrusive_ptr<ShapeDrawable> Set(const std::string& id, const SetShape& shape, float x,
                                            float y, float z)
    {
        return shape.lying ? Log(id, x, y, z, 1.0f, 0.0f) : Dynamic(id, Cube, shape.type, x, y, z);
    }
    // The case's winding: each triangle's last two corners swapped when it winds the other way.
    void Wind(ShapeDrawable& mesh) const
    {
        if (GetParam().down) {
            for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
                std::swap(mesh.triangles[i + 1], mesh.triangles[i + 2]);
            }
        }
    }
    void MakeMesh(const char* id)
    {
        MakeBody((std::string(id) + "Body").c_str(), id,
                 {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    }
};

// Every shape set into a floor mesh by the scene, from 2 cm to 90 % of its size deep (its centre
// below the floor for the deeper ones), rises out of it where it was put and rests on it, as on
// a slab, whichever way the floor's triangles wind. (Set 2 cm or more into a floor facing down,
// balls, barrels and hulls fell through it; crates with their centre below a floor facing up
// fell through it.)
TEST_P(SetIntoMeshTest, BodiesSetIntoAFloorRiseOutOfIt)
{
    auto floor = Drawable("Floor", Box<float>(-10.0f, 0.0f, -10.0f, 10.0f, 0.0f, 10.0f), 0.0f,
                          0.0f, 0.0f);
    floor->SetGrid(-10.0f, 10.0f, GetParam().cells);
    Wind(*floor);
    MakeMesh("Floor");
    const float depths[] = {0.02f, 0.05f, 0.2f, 0.45f, 0.6f, 0.9f};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> set;
    for (const float depth : depths) {
        for (const SetShape& shape : SetShapes) {
            const int k = static_cast<int>(set.size());
            set.push_back(Set("Body" + std::to_string(k), shape, -8.7f + 2.5f * float(k % 7),
                              0.5f - depth, -8.7f + 2.5f * float(k / 7)));
        }
    }
    Run(150, Step);
    for (std::size_t k = 0; k < set.size(); ++k) {
        const ShapeDrawable& body = *set[k];
        const std::string id = body.GetId().GetText();
        EXPECT_NEAR(Height(body), 0.5f, 0.02f) << id;
        EXPECT_NEAR(body.transform(3, 0), -8.7f + 2.5f * float(k % 7), 0.05f) << id;
        EXPECT_NEAR(body.transform(3, 2), -8.7f + 2.5f * float(k / 7), 0.05f) << id;
        if (k % std::size(SetShapes) != 2 && k % std::size(SetShapes) != 4) {
            // Balls and logs may turn as they roll out.
            EXPECT_LT(Tilt(body), 1.0f) << id;
        }
    }
}

// A body set into a wall of the mesh, through it by a fifth of its size, leaves it on the side
// its centre is on, whichever way the wall winds, and rests on the floor there.
TEST_P(SetIntoMeshTest, BodiesSetIntoAWallLeaveItOnTheSideOfTheirCentre)
{
    auto floor = Drawable("Floor", Box<float>(-10.0f, 0.0f, -10.0f, 10.0f, 0.0f, 10.0f), 0.0f,
                          0.0f, 0.0f);
    floor->SetGrid(-10.0f, 10.0f, GetParam().cells);
    MakeMesh("Floor");
    auto wall = Drawable("Wall", Box<float>(0.0f, 0.0f, -10.0f, 0.0f, 3.0f, 10.0f), 0.0f, 0.0f,
                         0.0f);
    const Vector3<float> low0(0.0f, 0.0f, -10.0f), high0(0.0f, 3.0f, -10.0f);
    const Vector3<float> low1(0.0f, 0.0f, 10.0f), high1(0.0f, 3.0f, 10.0f);
    wall->triangles = {low0, low1, high0, high0, low1, high1};
    Wind(*wall);
    MakeMesh("Wall");
    std::vector<std::pair<boost::intrusive_ptr<ShapeDrawable>, float>> set;
    for (const float side : {-1.0f, 1.0f}) {
        for (const SetShape& shape : SetShapes) {
            const int k = static_cast<int>(set.size());
            set.emplace_back(Set("Body" + std::to_string(k), shape, 0.3f * side, 0.5f,
                                 -8.0f + 1.6f * float(k)),
                             side);
        }
    }
    Run(90, Step);
    for (const auto& [body, side] : set) {
        const std::string id = body->GetId().GetText();
        EXPECT_GT(side * body->transform(3, 0), 0.48f) << id;
        EXPECT_LT(side * body->transform(3, 0), 3.0f) << id;
        EXPECT_NEAR(Height(*body), 0.5f, 0.02f) << id;
    }
}

// In a closed room of one mesh (12 m, its triangles facing in or out), bodies set into its floor
// rise onto it, and bodies set into its walls or its ceiling from inside, their centres inside,
// leave them inside: every one ends on the room's floor.
// A closed room: the case's winding facing its triangles out (as a box's) or in.
class SetIntoRoomTest : public SetIntoMeshTest {};

TEST_P(SetIntoRoomTest, BodiesSetIntoARoomStayInIt)
{
    auto room = Drawable("Room", Box<float>(-6.0f, 0.0f, -6.0f, 6.0f, 4.0f, 6.0f), 0.0f, 0.0f,
                         0.0f);
    // A box's faces as the engine winds them face out of it: the room's face in when the case
    // winds them the other way.
    room->SetBox(room->box);
    Wind(*room);
    MakeMesh("Room");
    std::vector<boost::intrusive_ptr<ShapeDrawable>> set;
    const auto put = [&](const SetShape& shape, float x, float y, float z) {
        set.push_back(Set("Body" + std::to_string(set.size()), shape, x, y, z));
    };
    for (std::size_t i = 0; i < std::size(SetShapes); ++i) {
        const float z = -4.8f + 2.4f * float(i);
        put(SetShapes[i], -5.7f, 1.5f, z);  // 20 cm into a wall
        put(SetShapes[i], -2.5f, 0.3f, z);  // 20 cm into the floor
        put(SetShapes[i], -0.5f, -0.1f, z); // its centre below the floor
        put(SetShapes[i], 1.5f, 3.7f, z);   // 20 cm into the ceiling
        put(SetShapes[i], 5.3f, 0.5f, z);   // on the floor, 20 cm into a wall
    }
    Run(120, Step);
    for (const auto& body : set) {
        const std::string id = body->GetId().GetText();
        EXPECT_NEAR(Height(*body), 0.5f, 0.02f) << id;
        EXPECT_LT(std::fabs(body->transform(3, 0)), 5.5f) << id;
        EXPECT_LT(std::fabs(body->transform(3, 2)), 5.5f) << id;
    }
}

// A crate and a hull crate set 10 cm into the top of a closed mesh block (4 m, 1 m high) by its
// edge, reaching 10 cm past its side, rise onto its top and rest there: the block's side, which
// their centres lie behind, does not push them off it.
TEST_F(MeshFloorTest, CratesSetIntoTheTopOfABlockByItsEdgeRiseOntoIt)
{
    // A box's triangles face out of it.
    Drawable("Block", Box<float>(-2.0f, 0.0f, -2.0f, 2.0f, 1.0f, 2.0f), 0.0f, 0.0f, 0.0f);
    MakeBody("BlockBody", "Block", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    std::vector<boost::intrusive_ptr<ShapeDrawable>> set;
    for (const char* type : {"Box", "ConvexMesh"}) {
        set.push_back(Dynamic(type, Cube, type, 1.6f, 1.4f, set.empty() ? -1.0f : 1.0f));
    }
    Run(90, Step);
    for (const auto& body : set) {
        const std::string id = body->GetId().GetText();
        EXPECT_NEAR(Height(*body), 1.5f, 0.02f) << id;
        EXPECT_LT(Tilt(*body), 1.0f) << id;
        EXPECT_GT(body->transform(3, 0), 1.0f) << id;
        EXPECT_LT(body->transform(3, 0), 1.7f) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, SetIntoMeshTest,
                         ::testing::Values(Winding{"FacingUpCells13cm", false, 150},
                                           Winding{"FacingDownCells13cm", true, 150},
                                           Winding{"FacingUpCells2m5", false, 8},
                                           Winding{"FacingDownCells2m5", true, 8},
                                           Winding{"FacingUpCells20m", false, 1},
                                           Winding{"FacingDownCells20m", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Meshes, SetIntoRoomTest,
                         ::testing::Values(Winding{"FacingOut", false, 0},
                                           Winding{"FacingIn", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class FineMeshDropTest : public MeshFloorTest, public ::testing::WithParamInterface<float> {};

// Balls and logs (cylinders lying on their round) of 1 m dropped 1 to 1.5 m onto a floor mesh of
// 100 x 100 small cells land on it as on a slab: none sinks through among the small triangles,
// and no log rolls away from where it lands.
TEST_P(FineMeshDropTest, RoundBodiesStayWhereTheyLand)
{
    const float half = GetParam();
    Floor("TriangleList", 100, half);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> balls;
    std::vector<boost::intrusive_ptr<ShapeDrawable>> logs;
    for (int i = 0; i < 6; ++i) {
        const float x = -half / 2 + float(i % 3) * half / 3 + 0.05f * float(i);
        const float z = i < 3 ? -half / 3 : half / 3;
        balls.push_back(Dynamic("Ball" + std::to_string(i), Barrel, "Sphere", x, 1.5f + 0.25f * float(i % 3), z));
    }
    for (int i = 0; i < 3; ++i) {
        logs.push_back(Log("Log" + std::to_string(i), -half / 3 + float(i) * half / 3 + 0.07f * float(i),
                           1.5f, 0.03f * float(i), 0.0f, 1.0f));
    }
    Run(300, Step);
    for (const auto& ball : balls) {
        EXPECT_NEAR(Height(*ball), 0.5f, 0.02f) << ball->GetId().GetText();
    }
    for (int i = 0; i < 3; ++i) {
        const ShapeDrawable& log = *logs[static_cast<std::size_t>(i)];
        EXPECT_NEAR(Height(log), 0.5f, 0.02f) << i;
        EXPECT_NEAR(log.transform(3, 0), -half / 3 + float(i) * half / 3 + 0.07f * float(i), 0.3f)
            << i;
        EXPECT_NEAR(log.transform(3, 2), 0.03f * float(i), 0.3f) << i;
    }
}

// Logs set down at rest on the floor mesh, turned every way about the upright, lie still: none
// starts to turn, wander or sink among the small triangles.
TEST_P(FineMeshDropTest, LogsSetDownAtRestLieStill)
{
    const float half = GetParam();
    Floor("TriangleList", 100, half);
    Rough(0.6f);
    struct Placed {
        float x, z, axisX, axisZ;
    };
    const Placed placed[] = {{-3.2f, -4.1f, 1.0f, 0.0f}, {2.05f, -2.9f, 0.0f, 1.0f},
                             {-1.1f, 1.7f, 1.0f, 0.0f},  {3.3f, 3.9f, 0.0f, 1.0f},
                             {-4.4f, 4.6f, 0.6f, 0.8f},  {0.37f, -0.61f, 0.8f, -0.6f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> logs;
    for (const Placed& p : placed) {
        logs.push_back(Log("Log" + std::to_string(logs.size()), p.x, 0.501f, p.z, p.axisX, p.axisZ));
    }
    Run(300, Step);
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const ShapeDrawable& log = *logs[i];
        EXPECT_NEAR(Height(log), 0.5f, 0.01f) << i;
        EXPECT_NEAR(log.transform(3, 0), placed[i].x, 0.05f) << i;
        EXPECT_NEAR(log.transform(3, 2), placed[i].z, 0.05f) << i;
    }
}

// Barrels (1 m cylinders) dropped 1 to 3.5 m tilted onto their rim, or upside down, land on the
// floor mesh and come to rest on it: none turns over on its rim and sinks through the small
// triangles.
TEST_P(FineMeshDropTest, BarrelsLandingOnTheirRimComeToRestOnIt)
{
    Floor("TriangleList", 100, GetParam());
    std::vector<boost::intrusive_ptr<ShapeDrawable>> barrels;
    for (const float tilt : {5.0f, 10.0f, 13.0f, 17.0f, 25.0f, 167.0f}) {
        for (const float height : {1.5f, 2.5f, 4.0f}) {
            const int k = static_cast<int>(barrels.size());
            const std::string id = "Barrel" + std::to_string(k);
            auto barrel = Drawable(id.c_str(), Barrel, -5.5f + 1.6f * float(k % 7), height,
                                   -5.0f + 1.6f * float(k / 7));
            Turn(*barrel, 1.0f, 0.0f, 0.3f, tilt);
            MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("Cylinder")}});
            barrels.push_back(barrel);
        }
    }
    Run(150, Step);
    for (const auto& barrel : barrels) {
        // Standing or lying, a 1 m barrel rests with its centre 0.5 m up.
        EXPECT_NEAR(Height(*barrel), 0.5f, 0.05f) << barrel->GetId().GetText();
    }
}

// Balls and logs set rolling at 4 m/s over the floor mesh roll on without a pause: rolling
// over the small triangles they hop a few millimetres off their edges, and were held in the air
// where their path met the mesh again (the rest of the step lost) for frames on end, as if
// hanging, and fell behind their twins on a slab.
TEST_P(FineMeshDropTest, RoundBodiesRollOnWithoutPausing)
{
    const float half = GetParam();
    Floor("TriangleList", 100, half);
    Rough(0.6f);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> rolling;
    for (int i = 0; i < 3; ++i) {
        const float z = -half / 2 + float(i) * half / 3 + 0.037f * float(i);
        rolling.push_back(Log("Log" + std::to_string(i), -half + 1.0f, 0.5f, z, 0.0f, 1.0f));
        rolling.push_back(Dynamic("Ball" + std::to_string(i), Barrel, "Sphere", -half + 1.0f,
                                  0.5f, z + half / 6));
    }
    for (std::size_t i = 1; i < bodies.size(); ++i) {
        // The floor's body comes first.
        MdtBodySetLinearVelocity(bodies[i]->GetKitBody(), 4.0f, 0.0f, 0.0f);
    }
    std::vector<float> last(rolling.size());
    std::vector<int> paused(rolling.size(), 0);
    // Over the first metres: friction turns them rolling within a few frames, and then they
    // move about 13 cm a frame.
    for (int frame = 0; frame < 45; ++frame) {
        for (std::size_t i = 0; i < rolling.size(); ++i) {
            last[i] = rolling[i]->transform(3, 0);
        }
        Run(1, Step);
        for (std::size_t i = 0; i < rolling.size(); ++i) {
            paused[i] += rolling[i]->transform(3, 0) - last[i] < 0.05f ? 1 : 0;
        }
    }
    for (std::size_t i = 0; i < rolling.size(); ++i) {
        EXPECT_EQ(paused[i], 0) << rolling[i]->GetId().GetText();
        EXPECT_NEAR(Height(*rolling[i]), 0.5f, 0.02f) << rolling[i]->GetId().GetText();
    }
}

// Logs 2 m long and 50 cm across dropped lying level from 4 m with a restitution of 0.8 bounce
// in place, as on a slab, and stay level: ODE's test met a log landing level by a few of the
// triangles under it, all at one end, and a log bounced off turning; landing on one end next,
// it flipped end over end and went metres away.
TEST_P(FineMeshDropTest, BouncyLogsBounceLevelInPlace)
{
    const float half = GetParam();
    Floor("TriangleList", 100, half);
    MakeActor<Vl::PhysicsKarma::Contact>("StoneOnStone",
                                         {{"Material1", Id("Stone")},
                                          {"Material2", Id("Stone")},
                                          {"Type", std::string("Friction2d")},
                                          {"FrictionModel", std::string("NormalForce")},
                                          {"FrictionCoeffecient", 0.6f},
                                          {"Restitution", 0.8f},
                                          {"RestitutionTreshold", 0.1f}});
    const Box<float> long2m(-0.25f, -1.0f, -0.25f, 0.25f, 1.0f, 0.25f);
    struct Placed {
        float x, z, axisX, axisZ;
    };
    const Placed placed[] = {{-3.37f, -2.5f, 0.0f, 1.0f}, {0.11f, 0.03f, 1.0f, 0.0f},
                             {2.9f, 2.71f, 0.6f, 0.8f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> logs;
    for (const Placed& p : placed) {
        logs.push_back(Log("Log" + std::to_string(logs.size()), p.x, 4.0f, p.z, p.axisX, p.axisZ,
                           long2m));
    }
    std::vector<float> steepest(logs.size(), 0.0f);
    std::vector<float> farthest(logs.size(), 0.0f);
    for (int frame = 0; frame < 240; ++frame) {
        Run(1, Step);
        for (std::size_t i = 0; i < logs.size(); ++i) {
            const ShapeDrawable& log = *logs[i];
            // The log's axis is its own y: the second row of its pose.
            steepest[i] = std::max(steepest[i], std::fabs(log.transform(1, 1)));
            farthest[i] = std::max(farthest[i], std::hypot(log.transform(3, 0) - placed[i].x,
                                                           log.transform(3, 2) - placed[i].z));
        }
    }
    for (std::size_t i = 0; i < logs.size(); ++i) {
        // Within about 3 degrees of level, and 10 cm of where it was dropped.
        EXPECT_LT(steepest[i], 0.05f) << i;
        EXPECT_LT(farthest[i], 0.1f) << i;
        EXPECT_NEAR(Height(*logs[i]), 0.25f, 0.02f) << i;
    }
}

// Cells of 13 cm and of 40 cm.
INSTANTIATE_TEST_SUITE_P(Floors, FineMeshDropTest, ::testing::Values(6.65f, 20.0f),
                         [](const auto& info) { return info.param < 10.0f ? "Cells13cm" : "Cells40cm"; });

struct RollingCase {
    const char* name;
    const char* friction; // the contact's friction model
    const char* shape;    // "Sphere", a log ("Cylinder") or a log as a hull ("ConvexMesh")
    float half;           // of a floor of 100 x 100 cells
    float speed;          // set rolling at, m/s
    bool facingDown = false; // the mesh's triangles wound to face down
    // How far apart the twins may end, as a share of the slab twin's run: a hull log rolls
    // from side to side of its outline, each a small landing, and its run varies with the
    // solver's order by a few percent on either floor.
    float within = 0.005f;
};

void PrintTo(const RollingCase& c, std::ostream* os)
{
    *os << c.name;
}

class RollingTwinsTest : public MeshFloorTest, public ::testing::WithParamInterface<RollingCase> {};

// Balls and logs set rolling over a floor mesh of small cells roll as far in two seconds as
// their twins on a slab beside it (within half a percent). On the mesh, ODE's tests pushed them
// aslant at the triangles' edges, and they hopped and slowed; on the slab, a ball rolling 5 to
// 10 cm a step kept the last step's contact as one more behind it, which under the box friction
// model resisted its roll twice over. Balls on a mesh facing down rolled up to a fifth short
// (met by ODE's tests through the mesh wound the other way), and a hull log on the slab rolled
// about two fifths short: each side of its outline it rolled onto met the slab by its far
// corners too, as a face landing does, and it hopped.
TEST_P(RollingTwinsTest, RollAsFarOnAMeshAsOnASlab)
{
    const RollingCase& c = GetParam();
    Floor("TriangleList", 100, c.half, 0.0f, c.facingDown);
    // The slab beside the mesh.
    const float slabZ = 2.0f * c.half + 5.0f;
    Drawable("Slab", Box<float>(-c.half, -1.0f, -c.half, c.half, 0.0f, c.half), 0.0f, 0.0f, slabZ);
    MakeBody("SlabBody", "Slab", {{"Static", true}, {"GeometryType", std::string("Box")}});
    Properties contact = {{"Material1", Id("Stone")},
                          {"Material2", Id("Stone")},
                          {"Type", std::string("Friction2d")},
                          {"FrictionModel", std::string(c.friction)}};
    if (std::string(c.friction) == "Box") {
        contact.emplace_back("Friction", 2.0f);
    } else {
        contact.emplace_back("FrictionCoeffecient", 0.6f);
    }
    MakeActor<Vl::PhysicsKarma::Contact>("StoneOnStone", contact);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> twins;
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 3; ++i) {
            const std::string id = "Body" + std::to_string(k) + std::to_string(i);
            const float z = (k == 0 ? 0.0f : slabZ) - c.half / 2 + float(i) * c.half / 3 +
                            0.037f * float(i);
            const std::string shape = c.shape;
            twins.push_back(shape == "Sphere"     ? Dynamic(id, Barrel, "Sphere", -c.half + 1.0f, 0.5f, z)
                            : shape == "Cylinder" ? Log(id, -c.half + 1.0f, 0.5f, z, 0.0f, 1.0f)
                                                  : HullLog(id, -c.half + 1.0f, HullLogRest, z));
        }
    }
    const float rest = std::string(c.shape) == "ConvexMesh" ? HullLogRest : 0.5f;
    // The floors' bodies come first.
    for (std::size_t i = 2; i < bodies.size(); ++i) {
        MdtBodySetLinearVelocity(bodies[i]->GetKitBody(), c.speed, 0.0f, 0.0f);
    }
    Run(60, Step);
    for (std::size_t i = 0; i < 3; ++i) {
        const ShapeDrawable& onMesh = *twins[i];
        const ShapeDrawable& onSlab = *twins[i + 3];
        const float slabRun = onSlab.transform(3, 0) + c.half - 1.0f;
        // A hull log rolls from side to side of its outline and loses some speed at each.
        EXPECT_GT(slabRun, std::string(c.shape) == "ConvexMesh" ? 0.8f * c.speed : c.speed) << i;
        EXPECT_NEAR(onMesh.transform(3, 0) + c.half - 1.0f, slabRun, c.within * slabRun) << i;
        EXPECT_NEAR(Height(onMesh), rest, 0.01f) << i;
    }
}

const RollingCase RollingCases[] = {
    {"BallsCells13cm", "NormalForce", "Sphere", 6.65f, 4.0f},
    {"LogsCells13cm", "NormalForce", "Cylinder", 6.65f, 4.0f},
    {"BallsUnderBoxFrictionCells13cm", "Box", "Sphere", 6.65f, 3.0f},
    {"BallsUnderBoxFrictionCells40cm", "Box", "Sphere", 20.0f, 3.0f},
    {"LogsUnderBoxFrictionCells13cm", "Box", "Cylinder", 6.65f, 3.0f},
    {"LogsUnderBoxFrictionCells40cm", "Box", "Cylinder", 20.0f, 3.0f},
    {"BallsFacingDownCells13cm", "NormalForce", "Sphere", 6.65f, 4.0f, true},
    {"BallsFacingDownCells40cm", "NormalForce", "Sphere", 20.0f, 4.0f, true},
    {"HullLogsCells13cm", "NormalForce", "ConvexMesh", 6.65f, 3.0f, false, 0.05f},
    {"HullLogsCells40cm", "NormalForce", "ConvexMesh", 20.0f, 3.0f, false, 0.05f}};

INSTANTIATE_TEST_SUITE_P(Floors, RollingTwinsTest, ::testing::ValuesIn(RollingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A closed room of a triangle list, 8 m wide and 4 m high, its floor at y = 0: its triangles
// facing in, or out as a box's faces do.
class MeshRoomTest : public MeshFloorTest, public ::testing::WithParamInterface<bool> {
protected:
    void Room()
    {
        auto room = Drawable("Room", Box<float>(-4.0f, 0.0f, -4.0f, 4.0f, 4.0f, 4.0f), 0.0f,
                             0.0f, 0.0f);
        if (GetParam()) {
            for (std::size_t i = 0; i + 2 < room->triangles.size(); i += 3) {
                std::swap(room->triangles[i + 1], room->triangles[i + 2]);
            }
        }
        MakeBody("RoomBody", "Room", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    }
    // Gives the body the velocity (kit frame) by a force over the coming step, as a scene's
    // push does.
    void Fling(const RecordingBody& body, float x, float y, float z, float step)
    {
        const MdtBodyID kit = body.GetKitBody();
        const float mass = MdtBodyGetMass(kit);
        MdtBodyAddForce(kit, mass * x / step, mass * y / step, mass * z / step);
    }
    // Whether the body's centre lies inside the room, `half` in from its walls.
    static bool Inside(const ShapeDrawable& d, float half)
    {
        const float x = d.transform(3, 0);
        const float y = d.transform(3, 1);
        const float z = d.transform(3, 2);
        return std::fabs(x) < 4.0f - half + 0.05f && std::fabs(z) < 4.0f - half + 0.05f &&
               y > half - 0.05f && y < 4.0f - half + 0.05f;
    }
};

// Crates, hulls, balls and barrels hanging 10 cm under the ceiling or standing 10 cm from a wall,
// flung at it at 25 m/s (more than half their size in a step), are stopped by it and stay in the
// room, whichever way its triangles face. (The time of impact took their path from their
// velocity before the push, and they passed the ceiling in the step that flung them; a hull or
// a barrel standing on the floor went through the wall.)
TEST_P(MeshRoomTest, BodiesFlungAtTheCeilingOrAWallStayInside)
{
    Room();
    const char* types[] = {"Box", "ConvexMesh", "Sphere", "Cylinder"};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> flung;
    std::vector<bool> up;
    for (int k = 0; k < 4; ++k) {
        flung.push_back(Dynamic("Up" + std::to_string(k), Cube, types[k],
                                -3.0f + 2.0f * float(k), 3.4f, -2.0f));
        up.push_back(true);
        // At the wall at x = 4.
        flung.push_back(Dynamic("Aside" + std::to_string(k), Cube, types[k], 3.4f, 0.5f,
                                -3.0f + 2.0f * float(k)));
        up.push_back(false);
    }
    for (std::size_t i = 0; i < flung.size(); ++i) {
        // The room comes first.
        Fling(*bodies[1 + i], up[i] ? 0.0f : 25.0f, up[i] ? 25.0f : 0.0f, 0.0f, Step);
    }
    Run(60, Step);
    for (const auto& body : flung) {
        EXPECT_TRUE(Inside(*body, 0.5f)) << body->GetId().GetText() << " at "
                                         << body->transform(3, 0) << ", " << body->transform(3, 1);
    }
}

// Crates, hulls, balls, barrels and hull logs thrown at 15 m/s at the walls, the ceiling and each
// other tumble about the room and come to rest in it, whichever way its triangles face. (Facing
// out, bodies turning over as they landed met the floor from the front and sank out through it.)
TEST_P(MeshRoomTest, BodiesThrownAboutStayInside)
{
    Room();
    struct Thrown {
        const char* type;
        Box<float> box;
    };
    const Thrown shapes[] = {{"Box", Cube},
                             {"ConvexMesh", Cube},
                             {"Sphere", Cube},
                             {"Cylinder", Box<float>(-0.4f, -0.4f, -0.4f, 0.4f, 0.4f, 0.4f)},
                             {"ConvexMesh", Box<float>(-0.25f, -1.0f, -0.25f, 0.25f, 1.0f, 0.25f)},
                             {"Box", Small}};
    const float ways[5][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> thrown;
    for (int k = 0; k < 6; ++k) {
        for (int i = 0; i < 5; ++i) {
            const Thrown& shape = shapes[k];
            thrown.push_back(Dynamic("Thrown" + std::to_string(5 * k + i), shape.box,
                                     shape.type, -2.5f + 1.25f * float(i), 1.15f,
                                     -2.5f + float(k)));
        }
    }
    Run(2, Step);
    for (std::size_t i = 0; i < thrown.size(); ++i) {
        const float* way = ways[i % 5];
        Fling(*bodies[1 + i], 15.0f * way[0], 15.0f * way[1], 15.0f * way[2], Step);
    }
    for (int frame = 0; frame < 300; ++frame) {
        Run(1, Step);
        for (const auto& body : thrown) {
            // Its centre within the room's walls.
            ASSERT_TRUE(Inside(*body, 0.0f))
                << body->GetId().GetText() << " at frame " << frame << ": " << body->transform(3, 0)
                << ", " << body->transform(3, 1) << ", " << body->transform(3, 2);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, MeshRoomTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FacingIn" : "FacingOut"; });

class RimRollingTest : public MeshFloorTest, public ::testing::WithParamInterface<bool> {};

// A ball of 50 cm set rolling at 3 m/s along the rim of a floor mesh of 1 m cells, 40 cm from
// it, rolls as far as its twin on a slab, as a ball in the mesh's middle does, whichever way the
// mesh faces. Near the rim it met the mesh by ODE's tests and rolled short.
TEST_P(RimRollingTest, BallsAlongTheRimRollAsFarAsOnASlab)
{
    Floor("TriangleList", 40, 20.0f, 0.0f, GetParam());
    Drawable("Slab", Box<float>(-20.0f, -1.0f, -20.0f, 20.0f, 0.0f, 20.0f), 0.0f, 0.0f, 45.0f);
    MakeBody("SlabBody", "Slab", {{"Static", true}, {"GeometryType", std::string("Box")}});
    Rough(0.6f);
    const Box<float> ball(-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f);
    auto twin = Dynamic("Twin", ball, "Sphere", -14.0f, 0.25f, 45.0f);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> rolling;
    for (const float z : {-19.6f, 0.37f}) {
        rolling.push_back(Dynamic("Ball" + std::to_string(rolling.size()), ball, "Sphere", -14.0f,
                                  0.25f, z));
    }
    Run(2, Step);
    // The floors' bodies come first.
    for (std::size_t i = 2; i < bodies.size(); ++i) {
        MdtBodySetLinearVelocity(bodies[i]->GetKitBody(), 3.0f, 0.0f, 0.0f);
    }
    Run(240, Step);
    const float run = twin->transform(3, 0) + 14.0f;
    EXPECT_GT(run, 3.0f);
    for (const auto& b : rolling) {
        EXPECT_NEAR(b->transform(3, 0) + 14.0f, run, 0.01f * run) << b->GetId().GetText();
        EXPECT_NEAR(Height(*b), 0.25f, 0.01f) << b->GetId().GetText();
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, RimRollingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FacingDown" : "FacingUp"; });

} // namespace
} // namespace PhysicsTest
