// Bodies landing on a floor mesh land on it as on a slab: a small one coming down slowly sinks
// no deeper than a slab lets it and rests where it lands, and a barrel coming down on the rim of
// a cap swings up as on a slab.

#include "PhysicsKarma/PhysicsFixture.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace PhysicsTest {
namespace {

constexpr float Step = 1.0f / 30.0f;
constexpr float Gravity = 9.81f;

class SlowLandingFixture : public PhysicsFixture {
protected:
    // A static floor with its top at y = 0, 40 m wide: a box slab 1 m thick, or a triangle list
    // of cells x cells squares split in two triangles each.
    void Floor(const std::string& type, int cells)
    {
        auto floor = Drawable("Floor", Box<float>(-20.0f, -1.0f, -20.0f, 20.0f, 0.0f, 20.0f),
                              0.0f, 0.0f, 0.0f);
        if (type == "TriangleList") {
            floor->box = Box<float>(-20.0f, 0.0f, -20.0f, 20.0f, 0.0f, 20.0f);
            floor->SetGrid(-20.0f, 20.0f, cells);
        }
        MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", type}});
    }
};

// A small body: its shape, its size (its box's side) and its density.
struct SmallBody {
    const char* name;
    const char* shape;
    float size;
    float density;
};

struct SmallLanding {
    SmallBody body;
    const char* floor;
    int cells; // of a triangle list
};

std::string SmallLandingName(const ::testing::TestParamInfo<SmallLanding>& info)
{
    const SmallLanding& c = info.param;
    return std::string(c.body.name) + "On" + c.floor +
           (std::string(c.floor) == "TriangleList" ? std::to_string(c.cells) : "");
}

void PrintTo(const SmallLanding& c, std::ostream* os)
{
    *os << c.body.name << " on " << c.floor << " of " << c.cells << " cells";
}

class SmallLandingTest : public SlowLandingFixture,
                         public ::testing::WithParamInterface<SmallLanding> {};

// Small bodies coming down at 0.3 to 1.2 m/s onto a slab or a floor mesh (of 5 m or 40 cm
// cells), over a cell's middle, on a cell's line and near a cell's diagonal: each sinks no
// deeper than 5 mm or a tenth of its size, whichever is more (and the 1 mm a resting contact
// lies in), and comes to rest where it landed. On a mesh a lander came on unheld by up to 4 cm
// in its last step, whatever its size: a 10 cm crate or a 5 cm ball sank up to 3.5 cm.
TEST_P(SmallLandingTest, SinksNoDeeperThanATenthOfItsSize)
{
    const SmallBody& b = GetParam().body;
    Floor(GetParam().floor, GetParam().cells);
    const float speeds[] = {0.3f, 0.6f, 0.9f, 1.05f, 1.2f};
    const float places[][2] = {{0.2f, 0.2f}, {0.0f, 0.13f}, {0.27f, 0.26f}};
    const float h = b.size / 2;
    struct Dropped {
        float speed;
        float x;
        float z;
        boost::intrusive_ptr<ShapeDrawable> drawable;
        float deepest;
    };
    std::vector<Dropped> dropped;
    for (std::size_t k = 0; k < std::size(speeds); ++k) {
        // Its lowest point as high as it falls from to come down at that speed.
        const float fall = speeds[k] * speeds[k] / (2 * Gravity);
        for (std::size_t p = 0; p < std::size(places); ++p) {
            const std::string id = "Dropped" + std::to_string(dropped.size());
            const float x = -8.0f + 4.0f * float(k) + places[p][0];
            const float z = -4.0f + 4.0f * float(p) + places[p][1];
            auto d = Drawable(id.c_str(), Box<float>(-h, -h, -h, h, h, h), x, h + fall, z);
            MakeBody((id + "Body").c_str(), id.c_str(),
                     {{"GeometryType", std::string(b.shape)}, {"Density", b.density}});
            dropped.push_back({speeds[k], x, z, d, 0.0f});
        }
    }
    Rough(0.6f);
    for (int frame = 0; frame < 60; ++frame) {
        Run(1, Step);
        for (Dropped& d : dropped) {
            d.deepest = std::max(d.deepest, h - d.drawable->transform(3, 1));
        }
    }
    const float allowed = std::max(0.005f, b.size / 10) + 0.002f;
    for (const Dropped& d : dropped) {
        const auto& t = d.drawable->transform;
        EXPECT_LT(d.deepest, allowed) << "at " << d.speed << " m/s at " << d.x << ", " << d.z;
        EXPECT_NEAR(t(3, 1), h, 0.002f) << "at " << d.speed << " m/s at " << d.x << ", " << d.z;
        EXPECT_NEAR(t(3, 0), d.x, 0.005f) << "at " << d.speed << " m/s at " << d.x << ", " << d.z;
        EXPECT_NEAR(t(3, 2), d.z, 0.005f) << "at " << d.speed << " m/s at " << d.x << ", " << d.z;
    }
}

const SmallBody SmallBodies[] = {
    {"LightCrate", "Box", 0.1f, 1.0f},         {"Crate", "Box", 0.1f, 1000.0f},
    {"LightBall", "Sphere", 0.05f, 1.0f},      {"Ball", "Sphere", 0.05f, 1000.0f},
    {"HullCrate", "ConvexMesh", 0.1f, 500.0f}, {"Barrel", "Cylinder", 0.1f, 500.0f}};

std::vector<SmallLanding> SmallLandings()
{
    std::vector<SmallLanding> cases;
    for (const SmallBody& b : SmallBodies) {
        cases.push_back({b, "Box", 1});
        cases.push_back({b, "TriangleList", 8});
        cases.push_back({b, "TriangleList", 100});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Bodies, SmallLandingTest, ::testing::ValuesIn(SmallLandings()),
                         SmallLandingName);

struct RimLanding {
    float tilt;   // degrees
    float height; // of the barrel, 0.8 m across
};

std::string RimLandingName(const ::testing::TestParamInfo<RimLanding>& info)
{
    return "Tilted" + std::to_string(int(info.param.tilt)) + "Tall" +
           std::to_string(int(info.param.height * 10.0f + 0.5f));
}

void PrintTo(const RimLanding& c, std::ostream* os)
{
    *os << c.height << " m barrel tilted " << c.tilt << " degrees";
}

class RimLandingTest : public SlowLandingFixture,
                       public ::testing::WithParamInterface<RimLanding> {
protected:
    // How far in degrees a cylinder's axis (its y) is turned from upright or upside down.
    static float Tilt(const ShapeDrawable& d)
    {
        return std::acos(std::min(1.0f, std::fabs(d.transform(1, 1)))) * 180.0f / 3.14159265f;
    }
};

// Barrels 0.8 m across tilted so that they land on the rim of a cap, dropped 10 m onto a floor
// mesh of 40 cm cells, land as their twins do on a slab beside it: each frame while the twin on
// the slab swings up towards upright, the barrel is turned as far as its twin (within a degree)
// and lies as high (within 1.5 cm), and where its twin ends standing it ends standing too. A
// barrel touching the mesh by its rim was held at a tenth of its landing step (its path met
// ODE's contacts of the sunk rim, pushing it sideways, as new faces), and one swinging up on its
// rim was held at its touch step after step; out of step with its twin, it ended on its side
// where its twin stood.
TEST_P(RimLandingTest, LandsAsOnASlab)
{
    const RimLanding& c = GetParam();
    Floor("TriangleList", 100);
    // The slab beside the mesh.
    constexpr float SlabZ = 45.0f;
    Drawable("Slab", Box<float>(-20.0f, -1.0f, -20.0f, 20.0f, 0.0f, 20.0f), 0.0f, 0.0f, SlabZ);
    MakeBody("SlabBody", "Slab", {{"Static", true}, {"GeometryType", std::string("Box")}});
    Rough(0.6f);
    // Over a cell, near a cell's corner, near its diagonal and off the lines, 8 m apart.
    const float places[][2] = {{1.3f, -2.1f}, {8.0f, 0.01f}, {-7.8f, 8.2f}, {-3.77f, 5.13f}};
    const float radius = 0.4f;
    const float half = c.height / 2;
    std::vector<boost::intrusive_ptr<ShapeDrawable>> twins;
    for (const float z0 : {0.0f, SlabZ}) {
        for (const auto& place : places) {
            const std::string id = "Barrel" + std::to_string(twins.size());
            auto d = Drawable(id.c_str(), Box<float>(-radius, -half, -radius, radius, half, radius),
                              place[0], 0.0f, z0 + place[1]);
            Turn(*d, 1.0f, 0.0f, 0.3f, c.tilt);
            // Its lowest point, on the rim, 10 m up.
            const float up = d->transform(1, 1);
            d->transform(3, 1) = 10.0f + half * up + radius * std::sqrt(1.0f - up * up);
            d->position.y = d->transform(3, 1);
            MakeBody((id + "Body").c_str(), id.c_str(),
                     {{"GeometryType", std::string("Cylinder")}});
            twins.push_back(d);
        }
    }
    const std::size_t count = std::size(places);
    // The landing lasts while the twin on the slab swings up towards upright.
    std::vector<float> last(count, c.tilt);
    std::vector<bool> swung(count, false);
    for (int frame = 0; frame < 150; ++frame) {
        Run(1, Step);
        for (std::size_t k = 0; k < count; ++k) {
            const ShapeDrawable& onMesh = *twins[k];
            const ShapeDrawable& onSlab = *twins[k + count];
            swung[k] = swung[k] || Tilt(onSlab) > last[k] + 0.01f;
            last[k] = Tilt(onSlab);
            if (swung[k]) {
                continue;
            }
            EXPECT_NEAR(Tilt(onMesh), Tilt(onSlab), 1.0f) << "frame " << frame << ", " << k;
            EXPECT_NEAR(onMesh.transform(3, 1), onSlab.transform(3, 1), 0.015f)
                << "frame " << frame << ", " << k;
        }
    }
    for (std::size_t k = 0; k < count; ++k) {
        const ShapeDrawable& onSlab = *twins[k + count];
        if (Tilt(onSlab) < 2.0f) {
            EXPECT_LT(Tilt(*twins[k]), 2.0f) << k;
            EXPECT_NEAR(twins[k]->transform(3, 1), half, 0.01f) << k;
        }
    }
}

const RimLanding RimLandings[] = {{10.0f, 1.2f}, {17.0f, 1.2f}, {26.0f, 1.0f},
                                  {27.0f, 1.0f}, {27.0f, 1.2f}, {28.0f, 1.2f}};

INSTANTIATE_TEST_SUITE_P(Barrels, RimLandingTest, ::testing::ValuesIn(RimLandings),
                         RimLandingName);

} // namespace
} // namespace PhysicsTest
