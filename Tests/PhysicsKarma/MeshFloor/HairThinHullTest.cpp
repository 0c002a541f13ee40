// Hulls far thinner than a centimetre (a square bent up a hair in its middle, a rod 1 mm across
// standing on its end, a sheet 1 mm thick) dropped onto a floor mesh rest on it, as they do on a
// box slab, rather than falling through it and on out of the world.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

struct HairCase {
    const char* name;
    // The art's corners (its box is theirs), in the body's own frame, y up.
    std::vector<Vector3<float>> corners;
    const char* geometry;
    // How deep its lowest corner may go into the floor for a moment.
    float sinks;
    // The corners of the shape the body is made with, where it is made thicker than its art (a
    // box is made 2 cm thick at least); empty when it is the art's own.
    std::vector<Vector3<float>> made = {};
};

// A 2 m square whose middle is raised `rise` above its corners: a pyramid nearly flat.
std::vector<Vector3<float>> BentSquare(float rise)
{
    return {{-1.0f, 0.0f, -1.0f}, {1.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 1.0f},
            {-1.0f, 0.0f, 1.0f},  {0.0f, rise, 0.0f}};
}

// The eight corners of a box about the origin, half as wide as given along each axis.
std::vector<Vector3<float>> Corners(float x, float y, float z)
{
    std::vector<Vector3<float>> corners;
    for (int i = 0; i < 8; ++i) {
        corners.emplace_back((i & 1) ? x : -x, (i & 2) ? y : -y, (i & 4) ? z : -z);
    }
    return corners;
}

Box<float> BoundsOf(const std::vector<Vector3<float>>& corners)
{
    Box<float> box(corners[0].x, corners[0].y, corners[0].z, corners[0].x, corners[0].y,
                   corners[0].z);
    for (const Vector3<float>& c : corners) {
        box.min = Vector3<float>(std::min(box.min.x, c.x), std::min(box.min.y, c.y),
                                 std::min(box.min.z, c.z));
        box.max = Vector3<float>(std::max(box.max.x, c.x), std::max(box.max.y, c.y),
                                 std::max(box.max.z, c.z));
    }
    return box;
}

// The height of the lowest of the corners, placed as the drawable is.
float Lowest(const ShapeDrawable& d, const std::vector<Vector3<float>>& corners)
{
    const auto& t = d.transform;
    float lowest = 1e30f;
    for (const Vector3<float>& c : corners) {
        lowest = std::min(lowest, t(3, 1) + c.x * t(0, 1) + c.y * t(1, 1) + c.z * t(2, 1));
    }
    return lowest;
}

struct HairCaseAtRate {
    OnFloor<HairCase> onFloor;
    Rate rate;
};

void PrintTo(const HairCaseAtRate& c, std::ostream* os)
{
    *os << FloorCaseName(c.onFloor) << c.rate.name;
}

class HairThinHullTest : public MeshFloorTest,
                         public ::testing::WithParamInterface<HairCaseAtRate> {};

// Each dropped with its middle 2 m over the floor, over a corner of the mesh's cells where four
// triangles meet and over the middle of a triangle, its lowest corner rests on the floor's face
// (within 5 mm) over the last 2 s of 20, never having gone deeper into it than the case lets it
// for a moment, near where it fell. (A square raised 10 um in its middle, and a rod 1 mm across,
// went through a floor mesh the step they landed on it and fell on for good; on a slab they
// rested.)
TEST_P(HairThinHullTest, RestsOnTheFloorWhereItLands)
{
    const HairCase& c = GetParam().onFloor.body;
    const float step = GetParam().rate.step;
    Floor(GetParam().onFloor.floor, 8);
    const float places[][2] = {{0.0f, 0.0f}, {11.3f, -8.6f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> drops;
    for (const auto& at : places) {
        const std::string id = "Hair" + std::to_string(drops.size());
        auto body = Drawable(id.c_str(), BoundsOf(c.corners), at[0], 2.0f, at[1]);
        body->vertices = c.corners;
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string(c.geometry)}});
        drops.push_back(body);
    }
    const std::vector<Vector3<float>>& shape = c.made.empty() ? c.corners : c.made;
    std::vector<float> deepest(drops.size(), 0.0f);
    std::vector<float> farthest(drops.size(), 0.0f);
    const int frames = static_cast<int>(20.0f / step);
    for (int frame = 1; frame <= frames; ++frame) {
        Run(1, step);
        for (std::size_t k = 0; k < drops.size(); ++k) {
            const float lowest = Lowest(*drops[k], shape);
            deepest[k] = std::min(deepest[k], lowest);
            if (frame * step >= 18.0f) {
                farthest[k] = std::max(farthest[k], std::fabs(lowest));
            }
        }
    }
    for (std::size_t k = 0; k < drops.size(); ++k) {
        const ShapeDrawable& d = *drops[k];
        const std::string where =
            "dropped at x " + std::to_string(places[k][0]) + ", z " + std::to_string(places[k][1]);
        EXPECT_LT(farthest[k], 0.005f) << where;
        EXPECT_GT(deepest[k], -c.sinks) << where;
        EXPECT_LT(std::hypot(d.transform(3, 0) - places[k][0], d.transform(3, 2) - places[k][1]),
                  2.5f)
            << where;
    }
}

// A rod falling over from its end slams its far end down, on a slab as on a mesh, and that end
// goes up to about 6 cm into the floor for a step before it is pushed back out.
const HairCase HairHulls[] = {
    {"SquareRaised10um", BentSquare(0.00001f), "ConvexMesh", 0.005f},
    {"SquareRaised1mm", BentSquare(0.001f), "ConvexMesh", 0.005f},
    {"Rod1mmOnItsEnd", Corners(0.0005f, 1.0f, 0.0005f), "ConvexMesh", 0.1f},
    {"Sheet1mm", Corners(1.0f, 0.0005f, 1.0f), "ConvexMesh", 0.005f},
    // The same rod as a box, made 2 cm across.
    {"BoxRod1mmOnItsEnd", Corners(0.0005f, 1.0f, 0.0005f), "Box", 0.1f,
     Corners(0.01f, 1.0f, 0.01f)}};

std::vector<HairCaseAtRate> HairCases()
{
    std::vector<HairCaseAtRate> cases;
    for (const OnFloor<HairCase>& c : OnBothFloors(HairHulls)) {
        for (const Rate& r : Rates) {
            cases.push_back({c, r});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Hulls, HairThinHullTest, ::testing::ValuesIn(HairCases()),
                         [](const auto& info) {
                             return FloorCaseName(info.param.onFloor) + info.param.rate.name;
                         });

} // namespace
} // namespace PhysicsTest
