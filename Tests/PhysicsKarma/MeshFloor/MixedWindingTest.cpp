// A triangle list whose triangles wind different ways in different places holds bodies from the
// side they come from: a wall of the floor's own mesh facing away from what rolls or slides at it,
// and a floor whose cells face up and down by turns.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

// Turns each triangle of the list the other way.
void Reverse(std::vector<Vector3<float>>& triangles)
{
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        std::swap(triangles[i + 1], triangles[i + 2]);
    }
}

// The bodies rolled or slid along the floor: 1 m across, a barrel lying with its axis across
// the way it goes.
struct Rolled {
    const char* name;
    const char* type;
};

const Rolled RolledBodies[] = {
    {"Ball", "Sphere"}, {"Crate", "Box"}, {"HullCrate", "ConvexMesh"}, {"Barrel", "Log"}};

struct WallCase {
    bool oneMesh; // the floor and the wall one triangle list, else two
    float speed;  // in m/s, along the floor at the wall
    int rate;     // steps a second
};

std::string NameOf(const WallCase& c)
{
    return std::string(c.oneMesh ? "OneMesh" : "TwoMeshes") + "At" +
           std::to_string(int(c.speed)) + "MetresASecondAt" + std::to_string(c.rate) + "Hz";
}

void PrintTo(const WallCase& c, std::ostream* os)
{
    *os << NameOf(c);
}

class WallFacingAwayTest : public MeshFloorTest, public ::testing::WithParamInterface<WallCase> {
protected:
    // The wall's plane, at this x.
    static constexpr float Face = 10.0f;

    // A floor (y = 0, facing up) 30 m long ending at the wall and 12 m wide, and the wall 3 m
    // high facing +x, away from the floor: the back of a one-sided partition, or the side of an
    // open box modelled facing outwards.
    void Room(bool oneMesh)
    {
        const std::vector<Vector3<float>> floor = {
            {-20.0f, 0.0f, -6.0f}, {-20.0f, 0.0f, 6.0f}, {Face, 0.0f, -6.0f},
            {Face, 0.0f, -6.0f},   {-20.0f, 0.0f, 6.0f}, {Face, 0.0f, 6.0f}};
        // Wound as the floor, stood up on its edge it faces -x; reversed, +x.
        std::vector<Vector3<float>> wall = {
            {Face, 0.0f, -6.0f}, {Face, 0.0f, 6.0f}, {Face, 3.0f, -6.0f},
            {Face, 3.0f, -6.0f}, {Face, 0.0f, 6.0f}, {Face, 3.0f, 6.0f}};
        Reverse(wall);
        FloorAndWall(oneMesh, Box<float>(-20.0f, 0.0f, -6.0f, Face, 3.0f, 6.0f), floor, wall);
    }
};

// A ball, a crate, a hull crate and a lying barrel resting on the floor 4 m before the wall,
// set going at it at 5 and 20 m/s, are stopped at the wall on their side and stay on the floor,
// as when the wall is a mesh of its own (which a hull crate at 20 m/s enters by up to 16 cm).
// (With the wall in the floor's mesh, the ball and the barrel met it as the floor they touched,
// from its front: they went through it, at 5 m/s as at 20 m/s.)
TEST_P(WallFacingAwayTest, StopsAtTheWall)
{
    const WallCase& c = GetParam();
    const float step = 1.0f / float(c.rate);
    Room(c.oneMesh);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> rolled;
    for (const Rolled& r : RolledBodies) {
        const float z = -4.5f + 3.0f * float(rolled.size());
        if (std::string(r.type) == "Log") {
            rolled.push_back(Log(r.name, Face - 4.0f, 0.5f, z, 0.0f, 1.0f));
        } else {
            rolled.push_back(Dynamic(r.name, Cube, r.type, Face - 4.0f, 0.5f, z));
        }
    }
    Run(3, step);
    const std::size_t first = bodies.size() - rolled.size();
    for (std::size_t k = 0; k < rolled.size(); ++k) {
        MdtBodySetLinearVelocity(bodies[first + k]->GetKitBody(), c.speed, 0.0f, 0.0f);
    }
    std::vector<float> furthest(rolled.size(), -1e9f);
    std::vector<float> lowest(rolled.size(), 1e9f);
    for (int frame = 0; frame < 2 * c.rate; ++frame) {
        Run(1, step);
        for (std::size_t k = 0; k < rolled.size(); ++k) {
            furthest[k] = std::max(furthest[k], rolled[k]->transform(3, 0));
            lowest[k] = std::min(lowest[k], Height(*rolled[k]));
        }
    }
    for (std::size_t k = 0; k < rolled.size(); ++k) {
        EXPECT_LT(furthest[k], Face - 0.5f + 0.2f) << RolledBodies[k].name;
        EXPECT_GT(lowest[k], 0.45f) << RolledBodies[k].name;
    }
}

std::vector<WallCase> WallCases()
{
    std::vector<WallCase> cases;
    for (const bool oneMesh : {true, false}) {
        for (const float speed : {5.0f, 20.0f}) {
            for (const int rate : {30, 60}) {
                cases.push_back({oneMesh, speed, rate});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Walls, WallFacingAwayTest, ::testing::ValuesIn(WallCases()),
                         [](const auto& info) { return NameOf(info.param); });

class RampFacingDownTest : public MeshFloorTest, public ::testing::WithParamInterface<WallCase> {};

// A ball, a crate, a hull crate and a lying barrel set going at 5 and 7 m/s (too slow to leave
// its top) at a 30-degree ramp 4.6 m high of the floor's own mesh whose triangles face down (into
// the wedge under it) roll or slide up its top and back, and go no more than 10 cm into it: each
// centre stays 40 cm or more above the ramp's plane, where a 1 m body rests 50 cm above it. (The
// ramp was no obstacle: the ball and the barrel rolled into it, 2 m under its top.)
TEST_P(RampFacingDownTest, BodiesGoUpItsTop)
{
    const WallCase& c = GetParam();
    const float step = 1.0f / float(c.rate);
    const float foot = 6.0f;
    const float top = 8.0f * std::tan(3.14159265f / 6.0f);
    const std::vector<Vector3<float>> floor = {
        {-20.0f, 0.0f, -6.0f}, {-20.0f, 0.0f, 6.0f}, {20.0f, 0.0f, -6.0f},
        {20.0f, 0.0f, -6.0f},  {-20.0f, 0.0f, 6.0f}, {20.0f, 0.0f, 6.0f}};
    // Rising along x over the floor from its foot; wound as the floor it faces up the slope,
    // reversed down into the wedge.
    std::vector<Vector3<float>> ramp = {
        {foot, 0.0f, -6.0f}, {foot, 0.0f, 6.0f}, {foot + 8.0f, top, -6.0f},
        {foot + 8.0f, top, -6.0f}, {foot, 0.0f, 6.0f}, {foot + 8.0f, top, 6.0f}};
    Reverse(ramp);
    FloorAndWall(c.oneMesh, Box<float>(-20.0f, 0.0f, -6.0f, 20.0f, top, 6.0f), floor, ramp);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> rolled;
    for (const Rolled& r : RolledBodies) {
        const float z = -4.5f + 3.0f * float(rolled.size());
        if (std::string(r.type) == "Log") {
            rolled.push_back(Log(r.name, foot - 4.0f, 0.5f, z, 0.0f, 1.0f));
        } else {
            rolled.push_back(Dynamic(r.name, Cube, r.type, foot - 4.0f, 0.5f, z));
        }
    }
    Run(3, step);
    const std::size_t first = bodies.size() - rolled.size();
    for (std::size_t k = 0; k < rolled.size(); ++k) {
        MdtBodySetLinearVelocity(bodies[first + k]->GetKitBody(), c.speed, 0.0f, 0.0f);
    }
    // The ramp's plane: its upper side's normal (-sin 30, cos 30) through its foot.
    const auto above = [&](const ShapeDrawable& d) {
        return -0.5f * (d.transform(3, 0) - foot) + 0.8660254f * d.transform(3, 1);
    };
    std::vector<float> lowest(rolled.size(), 1e9f);
    for (int frame = 0; frame < 3 * c.rate; ++frame) {
        Run(1, step);
        for (std::size_t k = 0; k < rolled.size(); ++k) {
            if (rolled[k]->transform(3, 0) < foot + 8.0f) {
                lowest[k] = std::min(lowest[k], above(*rolled[k]));
            }
        }
    }
    for (std::size_t k = 0; k < rolled.size(); ++k) {
        EXPECT_GT(lowest[k], 0.4f) << RolledBodies[k].name;
    }
}

std::vector<WallCase> RampCases()
{
    std::vector<WallCase> cases;
    for (const bool oneMesh : {true, false}) {
        for (const float speed : {5.0f, 7.0f}) {
            for (const int rate : {30, 60}) {
                cases.push_back({oneMesh, speed, rate});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Ramps, RampFacingDownTest, ::testing::ValuesIn(RampCases()),
                         [](const auto& info) { return NameOf(info.param); });

struct CheckerCase {
    float speed; // in m/s, along x
    int rate;    // steps a second
};

class CheckerboardFloorTest : public MeshFloorTest,
                              public ::testing::WithParamInterface<CheckerCase> {};

// A flat floor mesh 40 m wide whose 4 m cells face up and down by turns (pieces of a floor
// mirrored in an export): a ball rolled and a hull crate slid across it at 3 to 10 m/s stay on
// it, sinking 2 cm at most, from cell to cell. (The side they met the mesh from was kept from
// the cell they came from: the ball dropped through the first cell of the other winding, the
// hull crate sank into it.)
TEST_P(CheckerboardFloorTest, BodiesCrossItOnTop)
{
    const CheckerCase& c = GetParam();
    const float step = 1.0f / float(c.rate);
    auto floor = Drawable("Floor", Box<float>(-20.0f, 0.0f, -20.0f, 20.0f, 0.0f, 20.0f), 0.0f,
                          0.0f, 0.0f);
    floor->SetGrid(-20.0f, 20.0f, 10);
    std::vector<Vector3<float>>& triangles = floor->triangles;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const float x = (triangles[i].x + triangles[i + 1].x + triangles[i + 2].x) / 3.0f;
        const float z = (triangles[i].z + triangles[i + 1].z + triangles[i + 2].z) / 3.0f;
        const int cell = int(std::floor((x + 20.0f) / 4.0f)) + int(std::floor((z + 20.0f) / 4.0f));
        if (cell % 2 == 1) {
            std::swap(triangles[i + 1], triangles[i + 2]);
        }
    }
    MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    // In the middle of a row of cells, and across the corners where four cells meet.
    const char* types[] = {"Sphere", "ConvexMesh", "Sphere", "ConvexMesh"};
    const float lanes[] = {-2.0f, 2.0f, 4.0f, -8.0f};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> crossing;
    for (int k = 0; k < 4; ++k) {
        crossing.push_back(
            Dynamic("Body" + std::to_string(k), Cube, types[k], -17.0f, 0.5f, lanes[k]));
    }
    Run(3, step);
    for (std::size_t k = 0; k < crossing.size(); ++k) {
        MdtBodySetLinearVelocity(bodies[1 + k]->GetKitBody(), c.speed, 0.0f, 0.0f);
    }
    std::vector<float> lowest(crossing.size(), 1e9f);
    // Until the fastest has crossed most of the floor.
    const int frames = int(std::min(30.0f / c.speed, 4.0f) * float(c.rate));
    for (int frame = 0; frame < frames; ++frame) {
        Run(1, step);
        for (std::size_t k = 0; k < crossing.size(); ++k) {
            lowest[k] = std::min(lowest[k], Height(*crossing[k]));
        }
    }
    for (std::size_t k = 0; k < crossing.size(); ++k) {
        EXPECT_GT(lowest[k], 0.48f) << types[k] << " at z " << lanes[k];
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, CheckerboardFloorTest,
                         ::testing::Values(CheckerCase{3.0f, 30}, CheckerCase{3.0f, 60},
                                           CheckerCase{10.0f, 30}, CheckerCase{10.0f, 60}),
                         [](const auto& info) {
                             return "At" + std::to_string(int(info.param.speed)) +
                                    "MetresASecondAt" + std::to_string(info.param.rate) + "Hz";
                         });

} // namespace
} // namespace PhysicsTest

