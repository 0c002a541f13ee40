// Thin convex hulls (plates, tiles, doors lying down) dropped onto a floor mesh or a slab rest on
// it where they land, as a box of the same size does.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

#include <initializer_list>

namespace PhysicsTest {
namespace {

struct ThinCase {
    const char* name;
    float thickness;
    float step;
    bool aslant; // dropped turned 1, 5 and 20 degrees as well as flat
    const char* geometry = "ConvexMesh";
    // Dropped also when it starts with a corner through the floor's face (a 4 m plate turned
    // 20 degrees, its centre 0.5 m up).
    bool setIn = true;
};

class ThinHullTest : public MeshFloorTest,
                     public ::testing::WithParamInterface<OnFloor<ThinCase>> {
protected:
    // The case's floor, 70 m wide, its top at y = 0: a triangle list of 5 m cells, a box 1 m
    // deep, or a slab of a box 2 cm thick.
    void ThinFloor(const std::string& type)
    {
        if (type != "Slab") {
            Floor(type, 14, 35.0f);
            return;
        }
        Drawable("Floor", Box<float>(-35.0f, -0.02f, -35.0f, 35.0f, 0.0f, 35.0f), 0.0f, 0.0f,
                 0.0f);
        MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string("Box")}});
    }
};

// Square hull plates 0.5 m and 4 m wide dropped from 0.5 m, 2 m and 10 m onto a floor mesh, a
// box or a 2 cm slab land on it and rest there, their lowest point within 5 mm of its face,
// near where they fell, never having sunk into it their whole thickness. (Plates of 1 and 2 cm
// stopped on the face for a step, then lay under it the next, and fell on for good.)
TEST_P(ThinHullTest, LandsAndRestsOnTheFloor)
{
    const ThinCase& c = GetParam().body;
    ThinFloor(GetParam().floor);
    struct Drop {
        float width;
        float degrees; // turned about a level axis
        float fall;    // of its centre, to the floor
        float x;
        float z;
    };
    std::vector<Drop> drops;
    for (const float width : {0.5f, 4.0f}) {
        for (const float degrees : {0.0f, 1.0f, 5.0f, 20.0f}) {
            for (const float fall : {0.5f, 2.0f, 10.0f}) {
                const float a = degrees * 3.14159265f / 180.0f;
                const float lowest =
                    fall - std::sin(a) * width / 2 - std::cos(a) * c.thickness / 2;
                if ((degrees == 0.0f || c.aslant) && (lowest > 0.0f || c.setIn)) {
                    const int k = static_cast<int>(drops.size());
                    drops.push_back({width, degrees, fall, -24.7f + 10.0f * float(k % 6),
                                     -14.7f + 10.0f * float(k / 6)});
                }
            }
        }
    }
    const float t = c.thickness / 2;
    std::vector<boost::intrusive_ptr<ShapeDrawable>> plates;
    for (std::size_t k = 0; k < drops.size(); ++k) {
        const Drop& d = drops[k];
        const float w = d.width / 2;
        const std::string id = "Plate" + std::to_string(k);
        auto plate = Drawable(id.c_str(), Box<float>(-w, -t, -w, w, t, w), d.x, d.fall, d.z);
        Turn(*plate, 1.0f, 0.0f, 0.4f, d.degrees);
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string(c.geometry)}});
        plates.push_back(plate);
    }
    // How far the plate's lowest corner lies above the floor's face (below it when negative).
    const auto above = [t](const ShapeDrawable& p, float w) {
        return p.transform(3, 1) - std::fabs(p.transform(0, 1)) * w -
               std::fabs(p.transform(1, 1)) * t - std::fabs(p.transform(2, 1)) * w;
    };
    std::vector<float> deepest(drops.size(), 0.0f);
    for (int frame = 0; frame < static_cast<int>(4.0f / c.step); ++frame) {
        Run(1, c.step);
        for (std::size_t k = 0; k < drops.size(); ++k) {
            deepest[k] = std::max(deepest[k], -above(*plates[k], drops[k].width / 2));
        }
    }
    for (std::size_t k = 0; k < drops.size(); ++k) {
        const Drop& d = drops[k];
        const ShapeDrawable& p = *plates[k];
        const std::string what = std::to_string(d.width) + " m wide, turned " +
                                 std::to_string(d.degrees) + " degrees, dropped " +
                                 std::to_string(d.fall) + " m";
        if (d.degrees == 0.0f) {
            EXPECT_LT(deepest[k], c.thickness) << what;
        }
        EXPECT_NEAR(above(p, d.width / 2), 0.0f, 0.005f) << what;
        // Lying flat, or nearly: a plate rocking to rest may stop a degree or two aslant.
        EXPECT_LT(Tilt(p), 3.0f) << what;
        EXPECT_LT(std::hypot(p.transform(3, 0) - d.x, p.transform(3, 2) - d.z), 1.0f) << what;
    }
}

// A 4 m plate dropped flat across the rim of a box floor or a slab, a quarter of it over the
// edge, rests there flat, as a box does. (Held by its corners over the slab alone, all on one
// side, a plate tipped over the rim and went into the slab, and a plate of 1 cm through it.)
class ThinHullOnARimTest : public ThinHullTest {};

TEST_P(ThinHullOnARimTest, RestsAcrossTheRimOfASlab)
{
    const ThinCase& c = GetParam().body;
    ThinFloor(GetParam().floor);
    const float t = c.thickness / 2;
    std::vector<boost::intrusive_ptr<ShapeDrawable>> plates;
    const float falls[] = {0.5f, 2.0f, 10.0f};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string id = "Plate" + std::to_string(k);
        plates.push_back(Drawable(id.c_str(), Box<float>(-2.0f, -t, -2.0f, 2.0f, t, 2.0f), 34.0f,
                                  falls[k], -20.0f + 20.0f * float(k)));
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string(c.geometry)}});
    }
    Run(static_cast<int>(4.0f / c.step), c.step);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(Height(*plates[k]), t, 0.005f) << "dropped " << falls[k] << " m";
        EXPECT_LT(Tilt(*plates[k]), 1.0f) << "dropped " << falls[k] << " m";
        EXPECT_NEAR(plates[k]->transform(3, 0), 34.0f, 0.1f) << "dropped " << falls[k] << " m";
    }
}

const ThinCase ThinPlates[] = {
    {"1cmAt30Hz", 0.01f, 1.0f / 30.0f, true},  {"1cmAt60Hz", 0.01f, 1.0f / 60.0f, true},
    {"1cmAt20Hz", 0.01f, 0.05f, true, "ConvexMesh", false},
    {"2cmAt30Hz", 0.02f, 1.0f / 30.0f, true},  {"2cmAt60Hz", 0.02f, 1.0f / 60.0f, true},
    {"2cmAt20Hz", 0.02f, 0.05f, true, "ConvexMesh", false},
    {"5cmAt30Hz", 0.05f, 1.0f / 30.0f, true},  {"5cmAt60Hz", 0.05f, 1.0f / 60.0f, true},
    {"5cmAt20Hz", 0.05f, 0.05f, false},
    // Plates as boxes rather than hulls (a box is made 2 cm thick at least).
    {"Box2cmAt20Hz", 0.02f, 0.05f, true, "Box", false},
    {"Box2cmAt30Hz", 0.02f, 1.0f / 30.0f, true, "Box"}};

// The plates that rest across a rim.
const ThinCase RimPlates[] = {
    {"1cmAt30Hz", 0.01f, 1.0f / 30.0f, false}, {"1cmAt20Hz", 0.01f, 0.05f, false},
    {"2cmAt20Hz", 0.02f, 0.05f, false},
    {"1cmAt60Hz", 0.01f, 1.0f / 60.0f, false}, {"2cmAt30Hz", 0.02f, 1.0f / 30.0f, false},
    {"2cmAt60Hz", 0.02f, 1.0f / 60.0f, false}, {"5cmAt30Hz", 0.05f, 1.0f / 30.0f, false},
    {"5cmAt60Hz", 0.05f, 1.0f / 60.0f, false}, {"5cmAt20Hz", 0.05f, 0.05f, false}};

template <std::size_t N>
std::vector<OnFloor<ThinCase>> ThinCases(const ThinCase (&plates)[N],
                                         std::initializer_list<const char*> floors)
{
    std::vector<OnFloor<ThinCase>> cases;
    for (const char* floor : floors) {
        for (const ThinCase& c : plates) {
            cases.push_back({c, floor});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Plates, ThinHullTest,
                         ::testing::ValuesIn(ThinCases(ThinPlates, {"TriangleList", "Box", "Slab"})),
                         [](const auto& info) { return FloorCaseName(info.param); });
// A floor mesh's rim is an edge of no thickness, met as the mesh's own triangles are.
INSTANTIATE_TEST_SUITE_P(Plates, ThinHullOnARimTest,
                         ::testing::ValuesIn(ThinCases(RimPlates, {"Box", "Slab"})),
                         [](const auto& info) { return FloorCaseName(info.param); });

} // namespace
} // namespace PhysicsTest
