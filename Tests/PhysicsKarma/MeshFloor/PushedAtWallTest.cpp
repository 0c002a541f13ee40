// Bodies on a floor mesh pushed hard every frame against an upright wall mesh, the wall a mesh of
// its own or of one mesh with the floor: the wall holds them at its face however long the push
// lasts.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

struct PushCase {
    bool oneMesh; // the floor and the wall one triangle list, else two
    float push;   // in m/s^2, every frame
    int rate;     // steps a second
};

std::string NameOf(const PushCase& c)
{
    return std::string(c.oneMesh ? "OneMesh" : "TwoMeshes") + "Push" +
           std::to_string(int(c.push)) + "At" + std::to_string(c.rate) + "Hz";
}

void PrintTo(const PushCase& c, std::ostream* os)
{
    *os << NameOf(c);
}

class PushedAtWallTest : public MeshFloorTest, public ::testing::WithParamInterface<PushCase> {
protected:
    // The face of the wall, at this x.
    static constexpr float Face = 20.0f;

    // A floor (y = 0, facing up) 40 m long ending at the wall and 12 m wide, and the wall
    // (facing -x) 5 m high, each of two triangles: one triangle list, or one for each.
    void Room(bool oneMesh)
    {
        // Wound as a floor's grid cells are, facing up; the wall the same stood up on its edge.
        const std::vector<Vector3<float>> floor = {
            {-20.0f, 0.0f, -6.0f}, {-20.0f, 0.0f, 6.0f}, {Face, 0.0f, -6.0f},
            {Face, 0.0f, -6.0f},   {-20.0f, 0.0f, 6.0f}, {Face, 0.0f, 6.0f}};
        const std::vector<Vector3<float>> wall = {
            {Face, 0.0f, -6.0f}, {Face, 0.0f, 6.0f}, {Face, 5.0f, -6.0f},
            {Face, 5.0f, -6.0f}, {Face, 0.0f, 6.0f}, {Face, 5.0f, 6.0f}};
        FloorAndWall(oneMesh, Box<float>(-20.0f, 0.0f, -6.0f, Face, 5.0f, 6.0f), floor, wall);
    }
};

struct Pushed {
    const char* name;
    const char* type;
    float half; // half its size along x
};

// A 2 m crate, a 2 m hull crate, a 0.5 m cube and an upright 1 m barrel resting on the floor 7 m
// in front of the wall, pushed at it every frame for four seconds at 2,500 to 6,000 m/s^2: none
// comes into the wall by more than 2 cm, and none sinks into the floor. (Held against the wall
// a second or so, the cube and the crates went through it within one step; the barrel, leaning
// on the wall of one mesh with the floor by its upper rim, was turned about that rim at 5,000
// m/s^2 and went in at its foot, and on through the wall.)
TEST_P(PushedAtWallTest, HeldAtTheFace)
{
    const PushCase& c = GetParam();
    const float step = 1.0f / float(c.rate);
    Room(c.oneMesh);
    Rough(0.5f);
    const Pushed kinds[] = {{"Crate", "Box", 1.0f},
                            {"Hull", "ConvexMesh", 1.0f},
                            {"Cube", "Box", 0.25f},
                            {"Barrel", "Cylinder", 0.5f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> pushed;
    for (int k = 0; k < 4; ++k) {
        const float h = kinds[k].half;
        pushed.push_back(Dynamic(kinds[k].name, Box<float>(-h, -h, -h, h, h, h), kinds[k].type,
                                 Face - 7.0f - h, h, -4.5f + 3.0f * float(k)));
    }
    const std::size_t first = bodies.size() - pushed.size();
    Run(10, step);
    std::vector<float> deepest(pushed.size(), -1e9f);
    std::vector<float> lowest(pushed.size(), 1e9f);
    for (int frame = 0; frame < 4 * c.rate; ++frame) {
        for (std::size_t k = 0; k < pushed.size(); ++k) {
            const MdtBodyID kit = bodies[first + k]->GetKitBody();
            MdtBodyAddForce(kit, MdtBodyGetMass(kit) * c.push, 0.0f, 0.0f);
        }
        Run(1, step);
        for (std::size_t k = 0; k < pushed.size(); ++k) {
            deepest[k] = std::max(deepest[k], pushed[k]->transform(3, 0) + kinds[k].half);
            lowest[k] = std::min(lowest[k], Height(*pushed[k]) - kinds[k].half);
        }
    }
    for (std::size_t k = 0; k < pushed.size(); ++k) {
        EXPECT_LT(deepest[k], Face + 0.02f) << kinds[k].name;
        EXPECT_LT(pushed[k]->transform(3, 0) + kinds[k].half, Face + 0.02f) << kinds[k].name;
        EXPECT_GT(lowest[k], -0.02f) << kinds[k].name;
    }
}

std::vector<PushCase> PushCases()
{
    std::vector<PushCase> cases;
    for (const bool oneMesh : {false, true}) {
        for (const int rate : {20, 30, 60}) {
            for (const float push : {2500.0f, 3000.0f, 5000.0f, 6000.0f}) {
                cases.push_back({oneMesh, push, rate});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pushes, PushedAtWallTest, ::testing::ValuesIn(PushCases()),
                         [](const auto& info) { return NameOf(info.param); });

} // namespace
} // namespace PhysicsTest
