// What scenes built from bodies rely on: towers of crates stand, a body falling freely keeps
// falling at the pace of the frames while others settle, fast bodies stay above a floor mesh,
// flat boxes hold what lands on them and crates rest on the flat top of a hull.

#include "PhysicsKarma/PhysicsFixture.h"

#include "Karma/Mdt.h"
#include "PhysicsKarma/Contact.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace PhysicsTest {
namespace {

constexpr float Step = 1.0f / 30.0f;
const Box<float> Crate(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
const Box<float> Slab(-20.0f, -1.0f, -20.0f, 20.0f, 0.0f, 20.0f);

// A turn by the angle (in radians) about z: a ramp rising along x.
Matrix4x4<float> TiltedAboutZ(float angle)
{
    Matrix4x4<float> tilt;
    float* m = tilt.Data();
    m[0] = std::cos(angle), m[1] = std::sin(angle);
    m[4] = -std::sin(angle), m[5] = std::cos(angle);
    return tilt;
}

float Height(const ShapeDrawable& d)
{
    return d.transform(3, 1);
}

float Sideways(const ShapeDrawable& d, float x, float z)
{
    return std::hypot(d.transform(3, 0) - x, d.transform(3, 2) - z);
}

class SceneBehaviourTest : public PhysicsFixture {
protected:
    // A static floor of the shape whose top is at y = 0.
    void Floor(const char* type)
    {
        Drawable("Floor", Slab, 0.0f, 0.0f, 0.0f);
        MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string(type)}});
    }
    // A dynamic body of the shape on a new drawable.
    boost::intrusive_ptr<ShapeDrawable> Dynamic(const std::string& id, const Box<float>& box,
                                                const char* type, float x, float y, float z)
    {
        auto d = Drawable(id.c_str(), box, x, y, z);
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string(type)}});
        return d;
    }
    int Logged(int code) const
    {
        int count = 0;
        for (const auto& entry : log.GetEntries()) {
            count += entry.code == code;
        }
        return count;
    }
};

struct TowerCase {
    const char* floor;
    int crates;
    const char* shape = "Box";
    int frames = 300;
};

std::string TowerName(const TowerCase& c)
{
    return std::to_string(c.crates) + c.shape + "On" + c.floor;
}

void PrintTo(const TowerCase& c, std::ostream* os)
{
    *os << TowerName(c);
}

class TowerTest : public SceneBehaviourTest, public ::testing::WithParamInterface<TowerCase> {};

// Crates of 2 m placed resting on each other stand for ten (or twenty) seconds at 30 frames a
// second: none leans, slides or sinks, and the solver reports no failure.
TEST_P(TowerTest, Stands)
{
    Floor(GetParam().floor);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> crates;
    for (int i = 0; i < GetParam().crates; ++i) {
        crates.push_back(Dynamic("Crate" + std::to_string(i), Crate, GetParam().shape, 0.0f,
                                 1.0f + 2.0f * float(i), 0.0f));
    }
    Run(GetParam().frames, Step);
    for (int i = 0; i < GetParam().crates; ++i) {
        EXPECT_NEAR(Height(*crates[i]), 1.0f + 2.0f * float(i), 0.05f) << "crate " << i;
        EXPECT_LT(Sideways(*crates[i], 0.0f, 0.0f), 0.2f) << "crate " << i;
    }
    EXPECT_EQ(Logged(2), 0);
}

INSTANTIATE_TEST_SUITE_P(Floors, TowerTest,
                         ::testing::Values(TowerCase{"TriangleList", 4}, TowerCase{"Box", 4},
                                           TowerCase{"TriangleList", 8}, TowerCase{"Box", 8},
                                           TowerCase{"Box", 4, "ConvexMesh", 600},
                                           TowerCase{"TriangleList", 4, "ConvexMesh", 600},
                                           TowerCase{"ConvexMesh", 4, "ConvexMesh", 600}),
                         [](const auto& info) { return TowerName(info.param); });

struct TallTowerCase {
    const char* shape;
    const char* floor;
    int crates;
    float gravity;
};

std::string TallTowerName(const TallTowerCase& c)
{
    return std::to_string(c.crates) + c.shape + "On" + c.floor + "Gravity" +
           std::to_string(int(c.gravity));
}

void PrintTo(const TallTowerCase& c, std::ostream* os)
{
    *os << TallTowerName(c);
}

class TallTowerTest : public SceneBehaviourTest,
                      public ::testing::WithParamInterface<TallTowerCase> {};

// A tower of 1 m crates with friction, placed touching and off the floor's middle, stands for
// two minutes at 30 frames a second: every ten seconds each crate is still where it was placed,
// within 5 cm in height and 30 cm sideways. Tall towers once rocked until they fell (sixteen
// crates within 20 s; under five times the earth's gravity eight, and even four).
TEST_P(TallTowerTest, StandsForTwoMinutes)
{
    const TallTowerCase& c = GetParam();
    MdtWorldSetGravity(universe->GetWorld(), 0.0f, -c.gravity, 0.0f);
    Rough();
    Floor(c.floor);
    const Box<float> cube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    const float x = 1.3f;
    const float z = -0.7f;
    std::vector<boost::intrusive_ptr<ShapeDrawable>> crates;
    for (int i = 0; i < c.crates; ++i) {
        const float y = 0.5f + float(i);
        crates.push_back(Dynamic("Crate" + std::to_string(i), cube, c.shape, x, y, z));
    }
    for (int second = 10; second <= 120; second += 10) {
        Run(300, Step);
        for (int i = 0; i < c.crates; ++i) {
            ASSERT_NEAR(Height(*crates[i]), 0.5f + float(i), 0.05f)
                << "crate " << i << " at " << second << " s";
            ASSERT_LT(Sideways(*crates[i], x, z), 0.3f)
                << "crate " << i << " at " << second << " s";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Towers, TallTowerTest,
    ::testing::Values(TallTowerCase{"Box", "Box", 16, 9.81f},
                      TallTowerCase{"Box", "TriangleList", 16, 9.81f},
                      TallTowerCase{"ConvexMesh", "Box", 16, 9.81f},
                      TallTowerCase{"ConvexMesh", "TriangleList", 16, 9.81f},
                      TallTowerCase{"Box", "Box", 12, 50.0f},
                      TallTowerCase{"Box", "TriangleList", 12, 50.0f},
                      TallTowerCase{"ConvexMesh", "Box", 12, 50.0f},
                      TallTowerCase{"ConvexMesh", "TriangleList", 12, 50.0f},
                      TallTowerCase{"Box", "Box", 4, 50.0f},
                      TallTowerCase{"ConvexMesh", "TriangleList", 4, 50.0f}),
    [](const auto& info) { return TallTowerName(info.param); });

struct HeavyNeighbourCase {
    const char* shape;
    float density;
};

void PrintTo(const HeavyNeighbourCase& c, std::ostream* os)
{
    *os << c.shape << " beside density " << c.density;
}

class TowerBesideHeavyCrateTest : public SceneBehaviourTest,
                                  public ::testing::WithParamInterface<HeavyNeighbourCase> {};

// A tower of sixteen 1 kg crates stands as still beside a heavy crate resting 20 m away as it
// does alone: bodies that never touch do not change how the others are solved. Before, every
// contact of the world was made as stiff as its heaviest body needed, and the tower wobbled
// until its top crate fell (within 5 s beside a 72 kg crate).
TEST_P(TowerBesideHeavyCrateTest, StandsUnmoved)
{
    const HeavyNeighbourCase& c = GetParam();
    Rough();
    Floor("Box");
    const Box<float> cube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    const float x = -10.0f;
    const float z = 0.0f;
    std::vector<boost::intrusive_ptr<ShapeDrawable>> crates;
    for (int i = 0; i < 16; ++i) {
        crates.push_back(Dynamic("Crate" + std::to_string(i), cube, c.shape, x, 0.5f + float(i), z));
    }
    auto heavy = Drawable("Heavy", cube, 10.0f, 0.5f, 10.0f);
    MakeBody("HeavyBody", "Heavy", {{"GeometryType", std::string("Box")}, {"Density", c.density}});
    for (int second = 5; second <= 30; second += 5) {
        Run(150, Step);
        for (int i = 0; i < 16; ++i) {
            ASSERT_NEAR(Height(*crates[i]), 0.5f + float(i), 0.05f)
                << "crate " << i << " at " << second << " s";
            ASSERT_LT(Sideways(*crates[i], x, z), 0.05f)
                << "crate " << i << " at " << second << " s";
        }
        ASSERT_NEAR(Height(*heavy), 0.5f, 0.005f) << second << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Neighbours, TowerBesideHeavyCrateTest,
                         ::testing::Values(HeavyNeighbourCase{"Box", 72.0f},
                                           HeavyNeighbourCase{"Box", 7800.0f},
                                           HeavyNeighbourCase{"ConvexMesh", 7800.0f}),
                         [](const auto& info) {
                             return std::string(info.param.shape) + "Density" +
                                    std::to_string(int(info.param.density));
                         });

struct SoftCase {
    const char* floor;
    float softness;
};

void PrintTo(const SoftCase& c, std::ostream* os)
{
    *os << c.floor << " softness " << c.softness;
}

class SoftContactTest : public SceneBehaviourTest,
                        public ::testing::WithParamInterface<SoftCase> {};

// A contact's softness is the same small give for a body of any mass: 1 m crates and hulls of
// wood (600 kg) and steel (7800 kg) set on the floor sink no more than a 1 kg crate does, and
// all of them less than 2 cm at a softness of 0.03. Before, the softness gave way by force:
// wood fell through the floor from 0.001 on, steel from 0.0001.
TEST_P(SoftContactTest, BodiesOfAnyMassSinkAlike)
{
    const SoftCase& c = GetParam();
    MakeActor<Vl::PhysicsKarma::Contact>("StoneOnStone", {{"Material1", Id("Stone")},
                                                          {"Material2", Id("Stone")},
                                                          {"Softness", c.softness}});
    Floor(c.floor);
    const Box<float> cube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    struct Set {
        const char* shape;
        float density;
    };
    const Set set[] = {{"Box", 1.0f}, {"Box", 600.0f}, {"Box", 7800.0f}, {"ConvexMesh", 600.0f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> bodies;
    for (const Set& b : set) {
        const std::string id = "Body" + std::to_string(bodies.size());
        bodies.push_back(Drawable(id.c_str(), cube, -6.0f + 4.0f * float(bodies.size()), 0.5f, 0.0f));
        MakeBody((id + "Body").c_str(), id.c_str(),
                 {{"GeometryType", std::string(b.shape)}, {"Density", b.density}});
    }
    Run(300, Step);
    const float light = Height(*bodies[0]);
    EXPECT_GT(light, 0.48f);
    for (std::size_t i = 1; i < bodies.size(); ++i) {
        EXPECT_NEAR(Height(*bodies[i]), light, 0.005f)
            << set[i].shape << " of density " << set[i].density;
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, SoftContactTest,
                         ::testing::Values(SoftCase{"Box", 0.0001f}, SoftCase{"Box", 0.03f},
                                           SoftCase{"TriangleList", 0.001f},
                                           SoftCase{"TriangleList", 0.03f}),
                         [](const auto& info) {
                             return std::string(info.param.floor) + "Softness" +
                                    std::to_string(int(info.param.softness * 1e4f)) + "e4";
                         });

// While a crate settles onto the floor mesh (its times of impact near zero, step after step), a
// ball 40 m away falls freely at the pace of the frames: each group of touching bodies is held
// back by its own times of impact only.
TEST_F(SceneBehaviourTest, FarBodyFallsFreelyWhileACrateSettles)
{
    // A flat floor mesh, as a ground plane is: no thickness to lean on.
    Drawable("Floor", Box<float>(-20.0f, 0.0f, -20.0f, 20.0f, 0.0f, 20.0f), 0.0f, 0.0f, 0.0f);
    MakeBody("FloorBody", "Floor", {{"Static", true}});
    auto crate = Dynamic("Crate", Crate, "Box", 0.0f, 1.5f, 0.0f);
    const Box<float> ball(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    auto far = Dynamic("Ball", ball, "Sphere", 40.0f, 500.0f, 0.0f);
    const int frames = 40;
    Run(frames, Step);
    // The world step: velocity first, then position.
    const float fall = 9.81f * Step * Step * float(frames * (frames + 1)) / 2.0f;
    EXPECT_NEAR(500.0f - Height(*far), fall, 0.02f * fall);
    EXPECT_NEAR(Height(*crate), 1.0f, 0.05f);
}

// 49 crates set touching side by side make more than the 150 pairs of the limit: every crate
// still rests on the floor, and the limit is told once, by name.
TEST_F(SceneBehaviourTest, CrowdedFloorPastThePairLimitLosesNoBody)
{
    Floor("Box");
    const Box<float> cube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> crates;
    for (int i = 0; i < 49; ++i) {
        crates.push_back(Dynamic("Cube" + std::to_string(i), cube, "Box", float(i % 7) - 3.0f,
                                 0.5f, float(i / 7) - 3.0f));
    }
    Run(150, Step);
    for (int i = 0; i < 49; ++i) {
        EXPECT_NEAR(Height(*crates[i]), 0.5f, 0.01f) << "cube " << i;
    }
    ASSERT_EQ(Logged(2), 1);
    for (const auto& entry : log.GetEntries()) {
        if (entry.code == 2) {
            EXPECT_NE(entry.message.find("150"), std::string::npos) << entry.message;
        }
    }
}

struct FastCase {
    const char* shape;
};

class FastBodyOntoMeshTest : public SceneBehaviourTest,
                             public ::testing::WithParamInterface<FastCase> {};

// A body thrown down at 110 m/s (3.7 m a frame) onto the floor mesh stays above it.
TEST_P(FastBodyOntoMeshTest, StaysAboveTheFloor)
{
    Floor("TriangleList");
    auto body = Dynamic("Fast", Crate, GetParam().shape, 0.0f, 30.0f, 0.0f);
    MdtBodySetLinearVelocity(bodies.back()->GetKitBody(), 0.0f, -110.0f, 0.0f);
    float lowest = 30.0f;
    for (int i = 0; i < 90; ++i) {
        Run(1, Step);
        lowest = std::min(lowest, Height(*body));
    }
    EXPECT_GT(lowest, 0.5f);
    EXPECT_NEAR(Height(*body), 1.0f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FastBodyOntoMeshTest,
                         ::testing::Values(FastCase{"Box"}, FastCase{"Sphere"},
                                           FastCase{"Cylinder"}, FastCase{"ConvexMesh"}),
                         [](const auto& info) { return std::string(info.param.shape); });

struct NeighbourCase {
    const char* floor;
    const char* neighbour;
};

void PrintTo(const NeighbourCase& c, std::ostream* os)
{
    *os << c.neighbour << "On" << c.floor;
}

class UprightCylinderTest : public SceneBehaviourTest,
                            public ::testing::WithParamInterface<NeighbourCase> {};

// An upright cylinder stands still on the floor while another body rests elsewhere on it: no
// hop, no tilt, no drift, for twenty seconds.
TEST_P(UprightCylinderTest, StandsStillBesideAnotherBody)
{
    Floor(GetParam().floor);
    auto cylinder = Dynamic("Cylinder", Crate, "Cylinder", 0.0f, 1.0f, 0.0f);
    Dynamic("Other", Crate, GetParam().neighbour, 8.0f, 1.0f, 3.0f);
    float highest = 0.0f;
    float lowestUp = 1.0f;
    for (int i = 0; i < 600; ++i) {
        Run(1, Step);
        highest = std::max(highest, Height(*cylinder));
        // How upright: the cylinder's axis (its y row) against the world's y.
        lowestUp = std::min(lowestUp, cylinder->transform(1, 1));
    }
    EXPECT_LT(highest, 1.001f);
    EXPECT_NEAR(Height(*cylinder), 1.0f, 0.005f);
    EXPECT_GT(lowestUp, std::cos(1.0f * 3.14159265f / 180.0f));
    EXPECT_LT(Sideways(*cylinder, 0.0f, 0.0f), 0.005f);
}

INSTANTIATE_TEST_SUITE_P(Floors, UprightCylinderTest,
                         ::testing::Values(NeighbourCase{"TriangleList", "Box"},
                                           NeighbourCase{"TriangleList", "Sphere"},
                                           NeighbourCase{"TriangleList", "Cylinder"},
                                           NeighbourCase{"Box", "Box"}),
                         [](const auto& info) {
                             return std::string(info.param.neighbour) + "On" + info.param.floor;
                         });

struct FineCase {
    const char* shape;
};

void PrintTo(const FineCase& c, std::ostream* os)
{
    *os << c.shape;
}

class FineMeshFloorTest : public SceneBehaviourTest,
                          public ::testing::WithParamInterface<FineCase> {};

// Bodies of 1 m dropped half a metre onto a fine floor mesh (triangles of 13 cm), some over
// its corners and some turned, all come to rest on it.
TEST_P(FineMeshFloorTest, HoldsWhatLandsOnIt)
{
    auto floor = Drawable("Floor", Box<float>(-6.5f, 0.0f, -6.5f, 6.5f, 0.0f, 6.5f), 0.0f, 0.0f,
                          0.0f);
    floor->SetGrid(-6.5f, 6.5f, 100);
    MakeBody("FloorBody", "Floor", {{"Static", true}});
    const Box<float> unit(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> dropped;
    for (int i = 0; i < 6; ++i) {
        const std::string id = "Body" + std::to_string(i);
        // Over a corner of the mesh, over the middle of a cell, and turned.
        const float x = -4.0f + 2.0f * float(i) + (i % 2 == 0 ? 0.0f : 0.05f);
        auto d = Drawable(id.c_str(), unit, x, 1.0f, (i % 2 == 0 ? 0.0f : 0.05f));
        if (i >= 4) {
            Matrix4x4<float> turned = d->transform;
            const float angle = 0.3f;
            turned(1, 1) = std::cos(angle), turned(1, 2) = std::sin(angle);
            turned(2, 1) = -std::sin(angle), turned(2, 2) = std::cos(angle);
            d->transform = turned;
        }
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string(GetParam().shape)}});
        dropped.push_back(d);
    }
    Run(150, Step);
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        EXPECT_GT(Height(*dropped[i]), 0.45f) << "body " << i;
        EXPECT_LT(Height(*dropped[i]), 0.75f) << "body " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FineMeshFloorTest,
                         ::testing::Values(FineCase{"Box"}, FineCase{"Sphere"},
                                           FineCase{"Cylinder"}, FineCase{"ConvexMesh"}),
                         [](const auto& info) { return std::string(info.param.shape); });

struct ShotCase {
    const char* shape;
    const char* floor;
    float speed;
    float dt;
    // Shot sideways into a wall rather than down onto a floor.
    bool wall;
};

std::string ShotName(const ShotCase& c)
{
    return std::string(c.shape) + (c.wall ? "Into" : "Onto") + c.floor + (c.wall ? "Wall" : "Floor");
}

void PrintTo(const ShotCase& c, std::ostream* os)
{
    *os << ShotName(c);
}

class ShotAtFlatSurfaceTest : public SceneBehaviourTest,
                              public ::testing::WithParamInterface<ShotCase> {};

// A body shot at over 300 m/s (more than 10 m a frame) down onto a flat floor or sideways into
// a flat wall, a box of no thickness or a mesh, is stopped by it whatever its shape: it never
// reaches the far side.
TEST_P(ShotAtFlatSurfaceTest, IsStopped)
{
    const ShotCase& c = GetParam();
    const Box<float> flat = c.wall ? Box<float>(0.0f, -20.0f, -20.0f, 0.0f, 20.0f, 20.0f)
                                   : Box<float>(-20.0f, 0.0f, -20.0f, 20.0f, 0.0f, 20.0f);
    Drawable("Flat", flat, 0.0f, 0.0f, 0.0f);
    MakeBody("FlatBody", "Flat", {{"Static", true}, {"GeometryType", std::string(c.floor)}});
    auto body = c.wall ? Dynamic("Shot", Crate, c.shape, -40.0f, 0.0f, 0.0f)
                       : Dynamic("Shot", Crate, c.shape, 0.0f, 40.0f, 0.0f);
    MdtBodySetLinearVelocity(bodies.back()->GetKitBody(), c.wall ? c.speed : 0.0f,
                             c.wall ? 0.0f : -c.speed, 0.0f);
    // How far the body's centre came towards the surface: its height, or its distance before
    // the wall.
    const auto clearance = [&] { return c.wall ? -body->transform(3, 0) : Height(*body); };
    float nearest = 40.0f;
    for (int i = 0; i < 60; ++i) {
        Run(1, c.dt);
        nearest = std::min(nearest, clearance());
    }
    EXPECT_GT(nearest, 0.5f);
    if (!c.wall) {
        EXPECT_NEAR(Height(*body), 1.0f, 0.1f);
    }
}

std::vector<ShotCase> ShotCases()
{
    std::vector<ShotCase> cases;
    for (const char* shape : {"Box", "Sphere", "Cylinder", "ConvexMesh"}) {
        for (const bool wall : {false, true}) {
            cases.push_back(ShotCase{shape, "Box", 346.0f, 1.0f / 30.0f, wall});
            cases.push_back(ShotCase{shape, "TriangleList", 316.0f, 0.05f, wall});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShotAtFlatSurfaceTest, ::testing::ValuesIn(ShotCases()),
                         [](const auto& info) { return ShotName(info.param); });

// A flat mesh (no height at all) as a static box still holds a ball dropped 2 m onto it.
TEST_F(SceneBehaviourTest, FlatStaticBoxHoldsABall)
{
    Drawable("Flat", Box<float>(-5.0f, 0.0f, -5.0f, 5.0f, 0.0f, 5.0f), 0.0f, 0.0f, 0.0f);
    MakeBody("FlatBody", "Flat", {{"Static", true}, {"GeometryType", std::string("Box")}});
    const Box<float> ball(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    auto body = Dynamic("Ball", ball, "Sphere", 0.0f, 2.5f, 0.0f);
    Run(90, Step);
    EXPECT_NEAR(Height(*body), 0.5f, 0.05f);
}

struct TopCase {
    const char* type;
};

class CrateOnTopTest : public SceneBehaviourTest, public ::testing::WithParamInterface<TopCase> {};

// A crate set on the flat top of a static crate rests there, whatever shape the lower crate
// collides as.
TEST_P(CrateOnTopTest, RestsWithoutCreeping)
{
    Drawable("Lower", Crate, 0.0f, 1.0f, 0.0f);
    MakeBody("LowerBody", "Lower", {{"Static", true}, {"GeometryType", std::string(GetParam().type)}});
    auto upper = Dynamic("Upper", Crate, "Box", 0.0f, 3.0f, 0.0f);
    Run(150, Step);
    EXPECT_NEAR(Height(*upper), 3.0f, 0.05f);
    EXPECT_LT(Sideways(*upper, 0.0f, 0.0f), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CrateOnTopTest,
                         ::testing::Values(TopCase{"Box"}, TopCase{"ConvexMesh"},
                                           TopCase{"TriangleList"}),
                         [](const auto& info) { return std::string(info.param.type); });

struct RampCase {
    const char* shape;
};

void PrintTo(const RampCase& c, std::ostream* os)
{
    *os << c.shape;
}

class RampTest : public SceneBehaviourTest, public ::testing::WithParamInterface<RampCase> {};

// A 1 m crate set on a static ramp tilted 20 degrees, with a friction coefficient of 0.7
// (tan 20 degrees is 0.36), holds there for twenty seconds: it neither creeps nor slides.
TEST_P(RampTest, HoldsOnA20DegreeRamp)
{
    Rough(0.7f);
    const float angle = 20.0f * 3.14159265f / 180.0f;
    Matrix4x4<float> tilt = TiltedAboutZ(angle);
    float* m = tilt.Data();
    auto ramp = Drawable("Ramp", Box<float>(-5.0f, -0.5f, -5.0f, 5.0f, 0.0f, 5.0f), 0.0f, 0.0f,
                         0.0f);
    ramp->transform = tilt;
    MakeBody("RampBody", "Ramp", {{"Static", true}, {"GeometryType", std::string("Box")}});
    const Box<float> cube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    auto crate = Drawable("Crate", cube, 0.0f, 0.0f, 0.0f);
    Matrix4x4<float> pose = tilt;
    pose(3, 0) = 0.5f * m[4];
    pose(3, 1) = 0.5f * m[5];
    crate->transform = pose;
    MakeBody("CrateBody", "Crate", {{"GeometryType", std::string(GetParam().shape)}});
    Run(15, Step);
    const float x = crate->transform(3, 0);
    const float y = crate->transform(3, 1);
    Run(600, Step);
    EXPECT_NEAR(crate->transform(3, 0), x, 0.01f);
    EXPECT_NEAR(crate->transform(3, 1), y, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RampTest,
                         ::testing::Values(RampCase{"Box"}, RampCase{"ConvexMesh"}),
                         [](const auto& info) { return std::string(info.param.shape); });

// Crates of 2 m and of 10 cm set down turned with a 40 m slab ramp tilted 15 degrees, on its top
// face, near its middle and far out towards its side, all rest there: none falls through it.
TEST_F(SceneBehaviourTest, CratesRestAnywhereOnALongRamp)
{
    Rough(0.7f);
    const float angle = 15.0f * 3.14159265f / 180.0f;
    Matrix4x4<float> tilt = TiltedAboutZ(angle);
    float* m = tilt.Data();
    auto ramp = Drawable("Ramp", Box<float>(-20.0f, -1.0f, -20.0f, 20.0f, 0.0f, 20.0f), 0.0f,
                         0.0f, 0.0f);
    ramp->transform = tilt;
    MakeBody("RampBody", "Ramp", {{"Static", true}, {"GeometryType", std::string("Box")}});
    struct Placed {
        boost::intrusive_ptr<ShapeDrawable> crate;
        float y;
    };
    std::vector<Placed> crates;
    for (const float z : {-15.0f, -9.0f, -3.0f}) {
        for (const float half : {1.0f, 0.05f}) {
            const std::string id = "Crate" + std::to_string(crates.size());
            auto crate = Drawable(id.c_str(), Box<float>(-half, -half, -half, half, half, half),
                                  0.0f, 0.0f, 0.0f);
            // 4 m up the slope, resting on the top face (through the origin).
            Matrix4x4<float> pose = tilt;
            pose(3, 0) = 4.0f * m[0] + half * m[4];
            pose(3, 1) = 4.0f * m[1] + half * m[5];
            pose(3, 2) = half > 0.5f ? z : z + 2.0f;
            crate->transform = pose;
            MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("Box")}});
            crates.push_back({crate, pose(3, 1)});
        }
    }
    Run(60, Step);
    for (const Placed& p : crates) {
        EXPECT_NEAR(p.crate->transform(3, 1), p.y, 0.02f)
            << p.crate->GetId().GetText() << " at z " << p.crate->transform(3, 2);
    }
}

} // namespace
} // namespace PhysicsTest

namespace PhysicsTest {
namespace {

struct UnderCase {
    const char* shape;
    const char* floor;
};

void PrintTo(const UnderCase& c, std::ostream* os)
{
    *os << c.shape << "On" << c.floor;
}

class HeavyOnLightTest : public SceneBehaviourTest,
                         public ::testing::WithParamInterface<UnderCase> {};

// A light 2 m body (density 0.5) carries a 2 m steel crate (density 7800, 15,600 times heavier)
// set on it: it is not pressed into the floor, and the crate stays on it.
TEST_P(HeavyOnLightTest, LightBodyCarriesASteelCrate)
{
    Floor(GetParam().floor);
    auto light = Drawable("Light", Crate, 0.0f, 1.0f, 0.0f);
    MakeBody("LightBody", "Light",
             {{"GeometryType", std::string(GetParam().shape)}, {"Density", 0.5f}});
    auto steel = Drawable("Steel", Crate, 0.0f, 3.0f, 0.0f);
    MakeBody("SteelBody", "Steel", {{"GeometryType", std::string("Box")}, {"Density", 7800.0f}});
    Run(150, Step);
    EXPECT_NEAR(Height(*light), 1.0f, 0.05f);
    EXPECT_NEAR(Height(*steel), 3.0f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HeavyOnLightTest,
    ::testing::Values(UnderCase{"Box", "Box"}, UnderCase{"Box", "TriangleList"},
                      UnderCase{"Sphere", "Box"}, UnderCase{"Sphere", "TriangleList"},
                      UnderCase{"Cylinder", "Box"}, UnderCase{"Cylinder", "TriangleList"},
                      UnderCase{"ConvexMesh", "Box"}, UnderCase{"ConvexMesh", "TriangleList"}),
    [](const auto& info) {
        return std::string(info.param.shape) + "On" + info.param.floor;
    });

using RollingTest = SceneBehaviourTest;

class RollingOnFloorTest : public RollingTest, public ::testing::WithParamInterface<const char*> {};

// A 2 m ball set rolling at about 2 m/s on level ground slows down and comes to rest within ten
// seconds, on a box floor and on a floor mesh.
TEST_P(RollingOnFloorTest, BallSetRollingOnLevelGroundComesToRest)
{
    Rough();
    Floor(GetParam());
    auto ball = Dynamic("Ball", Crate, "Sphere", 0.0f, 1.0f, 0.0f);
    Run(5, Step);
    // 2 m/s from one frame's push: the ball's mass (4.19 kg) x 2 m/s x 30 frames a second.
    bodies.back()->ApplyForce(Vector3<float>(4.18879f * 2.0f * 30.0f, 0.0f, 0.0f));
    Run(30, Step);
    EXPECT_GT(ball->transform(3, 0), 0.5f) << "the push set it rolling";
    Run(270, Step);
    const float x = ball->transform(3, 0);
    Run(3, Step);
    EXPECT_LT(std::fabs(ball->transform(3, 0) - x) / (3 * Step), 0.02f) << "still rolling";
    EXPECT_NEAR(Height(*ball), 1.0f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Floors, RollingOnFloorTest, ::testing::Values("Box", "TriangleList"),
                         [](const auto& info) { return std::string(info.param); });

// Rolling resistance does not hold a ball on a slope: on a 5 degree ramp a 2 m ball set down at
// rest rolls down it.
TEST_F(RollingTest, BallRollsDownAGentleSlope)
{
    Rough();
    const float angle = 5.0f * 3.14159265f / 180.0f;
    Matrix4x4<float> tilt = TiltedAboutZ(angle);
    auto ramp = Drawable("Ramp", Slab, 0.0f, 0.0f, 0.0f);
    ramp->transform = tilt;
    MakeBody("RampBody", "Ramp", {{"Static", true}, {"GeometryType", std::string("Box")}});
    // Resting on the ramp's top face (through the origin): 1 m out along its normal.
    auto ball = Dynamic("Ball", Crate, "Sphere", -std::sin(angle), std::cos(angle), 0.0f);
    Run(90, Step);
    // Down the slope is -x: three seconds at (5/7) g sin 5 degrees would cover 2.7 m, and the
    // resistance takes about a third of it.
    EXPECT_LT(ball->transform(3, 0), -1.0f);
}

} // namespace
} // namespace PhysicsTest

namespace PhysicsTest {
namespace {

// A 2 m box set down on a floor mesh of 2 m cells, turned 20 degrees about y (the example
// pile's floor), comes to rest and stays so: in no frame of two seconds does it move at 2 cm/s,
// trembling or walking.
TEST_F(SceneBehaviourTest, BoxRestsStillOnAFloorMeshOfLargeCells)
{
    auto floor = Drawable("Floor", Box<float>(-12.0f, 0.0f, -12.0f, 12.0f, 0.0f, 12.0f), 3.0f,
                          0.0f, -2.0f);
    const float angle = 20.0f * 3.14159265f / 180.0f;
    float* m = floor->transform.Data();
    m[0] = std::cos(angle), m[2] = -std::sin(angle);
    m[8] = std::sin(angle), m[10] = std::cos(angle);
    floor->SetGrid(-12.0f, 12.0f, 12);
    MakeBody("FloorBody", "Floor", {{"Static", true}});
    for (const float density : {1.0f, 7800.0f}) {
        SCOPED_TRACE(density);
        const std::string id = density > 1.0f ? "Steel" : "Light";
        auto box = Drawable(id.c_str(), Crate, density > 1.0f ? 2.0f : -2.0f, 1.2f, -7.0f);
        MakeBody((id + "Body").c_str(), id.c_str(),
                 {{"GeometryType", std::string("Box")}, {"Density", density}});
    }
    Run(240, Step);
    for (std::size_t i = 1; i < drawables.size(); ++i) {
        const ShapeDrawable& box = *drawables[i];
        float fastest = 0.0f;
        for (int frame = 0; frame < 60; ++frame) {
            const Matrix4x4<float> before = box.transform;
            Run(1, Step);
            const float moved = std::hypot(box.transform(3, 0) - before(3, 0),
                                           box.transform(3, 1) - before(3, 1),
                                           box.transform(3, 2) - before(3, 2));
            fastest = std::max(fastest, moved / Step);
        }
        EXPECT_LT(fastest, 0.02f) << "box " << i;
        EXPECT_NEAR(Height(box), 1.0f, 0.01f) << "box " << i;
    }
}

struct DominoCase {
    const char* name;
    const char* floor;
    const char* shape;
    int count;
    float apart;
    float friction;
};

void PrintTo(const DominoCase& c, std::ostream* os)
{
    *os << c.name;
}

class DominoRowTest : public SceneBehaviourTest, public ::testing::WithParamInterface<DominoCase> {};

// A row of dominoes (0.2 m thick, 2 m high) standing along x, the first tipped over towards the
// second: each falls onto the next and comes to lie leaning on it. None moves faster than a
// domino toppling freely from standing (its centre about 3.8 m/s), and each ends within about
// a domino's height of where it stood. On a slab the last ones of a long row were once shot
// along the floor at 10 m/s and more, the last off the floor's edge.
TEST_P(DominoRowTest, EachFallsInTurnAndNoneIsThrown)
{
    const DominoCase& c = GetParam();
    Rough(c.friction);
    Floor(c.floor);
    const Box<float> domino(-0.1f, -1.0f, -0.5f, 0.1f, 1.0f, 0.5f);
    const float first = -0.5f * c.apart * float(c.count - 1);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> row;
    for (int i = 0; i < c.count; ++i) {
        row.push_back(
            Dynamic("Domino" + std::to_string(i), domino, c.shape, first + c.apart * i, 1.0f, 0.0f));
    }
    // The floor is the first body.
    MdtBodySetAngularVelocity(bodies[1]->GetKitBody(), 0.0f, 0.0f, -1.5f);
    std::vector<float> x(row.size());
    std::vector<float> fastest(row.size(), 0.0f);
    for (std::size_t i = 0; i < row.size(); ++i) {
        x[i] = row[i]->transform(3, 0);
    }
    for (int frame = 0; frame < 600; ++frame) {
        Run(1, Step);
        for (std::size_t i = 0; i < row.size(); ++i) {
            const float now = row[i]->transform(3, 0);
            fastest[i] = std::max(fastest[i], std::fabs(now - x[i]) / Step);
            x[i] = now;
        }
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
        const float start = first + c.apart * float(i);
        EXPECT_LT(fastest[i], 4.0f) << "domino " << i;
        EXPECT_LT(std::fabs(x[i] - start), 2.5f) << "domino " << i;
        EXPECT_GT(Height(*row[i]), 0.0f) << "domino " << i;
    }
    // The last one fell too: the row toppled from end to end.
    EXPECT_LT(Height(*row.back()), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DominoRowTest,
    ::testing::Values(DominoCase{"TwentyOnASlab", "Box", "Box", 20, 1.2f, 0.6f},
                      DominoCase{"TwentyWideApartOnASlab", "Box", "Box", 20, 1.5f, 0.6f},
                      DominoCase{"TwentySlipperyOnASlab", "Box", "Box", 20, 1.2f, 0.3f},
                      DominoCase{"TwelveOnASlab", "Box", "Box", 12, 1.2f, 0.6f},
                      DominoCase{"TwentyOnAMesh", "TriangleList", "Box", 20, 1.2f, 0.6f},
                      DominoCase{"TwentyHullsOnASlab", "Box", "ConvexMesh", 20, 1.2f, 0.6f}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace PhysicsTest
