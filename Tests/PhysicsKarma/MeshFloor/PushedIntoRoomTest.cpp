// A room as an art tool writes it - a floor 40 x 12 m with an upright wall 5 m high at its far
// end, one mesh or a floor mesh and a wall mesh - with a crate, a hull crate (its origin at its
// bottom), a 0.5 m cube and a ball resting on the floor 6.5-7 m in front of the wall, each pushed
// at the wall every frame through its "ApplyForce" message: none goes into the wall.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

struct RoomPush {
    bool oneMesh;          // the floor and the wall one triangle list, else two
    float push;            // in m/s^2, every frame
    float step;            // the frame's length in seconds
    const char* lost = ""; // a body still lost there, not checked
};

std::string NameOf(const RoomPush& c)
{
    return std::string(c.oneMesh ? "OneMesh" : "TwoMeshes") + "Push" +
           std::to_string(int(c.push)) + "Every" + std::to_string(int(c.step * 10000.0f + 0.5f));
}

void PrintTo(const RoomPush& c, std::ostream* os)
{
    *os << NameOf(c);
}

class PushedIntoRoomTest : public MeshFloorTest, public ::testing::WithParamInterface<RoomPush> {};

struct RoomBody {
    const char* name;
    const char* type;
    Box<float> box; // about its origin
    float x, y, z;  // its origin
    float mass;     // as the pushing script counts it
};

// 120 frames, the push from the twelfth frame on: a hull crate pushed at 2,500 m/s^2 at 30 frames
// a second went 26 cm into a wall mesh of its own; the 0.5 m cube, leaning back a fraction of a
// degree on its lower edge against the wall mesh of its own, was tipped top-first through it.
TEST_P(PushedIntoRoomTest, HeldAtTheWall)
{
    const RoomPush& c = GetParam();
    Room(c.oneMesh);
    Rough(0.5f);
    const RoomBody kinds[] = {
        {"Crate", "Box", Box<float>(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f), 12.0f, 1.0f, -4.5f,
         8.0f},
        {"Hull", "ConvexMesh", Box<float>(-1.0f, 0.0f, -1.0f, 1.0f, 2.0f, 1.0f), 12.0f, 0.0f,
         -1.5f, 8.0f},
        {"Cube", "Box", Box<float>(-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f), 13.25f, 0.25f,
         1.5f, 0.125f},
        {"Ball", "Sphere", Box<float>(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f), 12.0f, 1.0f, 4.5f,
         4.18879f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> pushed;
    for (const RoomBody& k : kinds) {
        pushed.push_back(Dynamic(k.name, k.box, k.type, k.x, k.y, k.z));
    }
    const std::size_t first = bodies.size() - pushed.size();
    Run(11, c.step);
    std::vector<float> deepest(pushed.size(), -1e9f);
    for (int frame = 11; frame < 120; ++frame) {
        for (std::size_t k = 0; k < pushed.size(); ++k) {
            bodies[first + k]->ApplyForce(Vector3<float>(kinds[k].mass * c.push, 0.0f, 0.0f));
        }
        Run(1, c.step);
        for (std::size_t k = 0; k < pushed.size(); ++k) {
            deepest[k] = std::max(deepest[k], pushed[k]->transform(3, 0) + kinds[k].box.max.x);
        }
    }
    for (std::size_t k = 0; k < pushed.size(); ++k) {
        if (std::string(kinds[k].name) == c.lost) {
            continue;
        }
        EXPECT_LT(deepest[k], RoomFace + 0.02f) << kinds[k].name;
        EXPECT_LT(pushed[k]->transform(3, 0) + kinds[k].box.max.x, RoomFace + 0.02f)
            << kinds[k].name;
    }
}

const RoomPush RoomPushes[] = {
    {false, 2500.0f, 0.0333f}, {false, 3000.0f, 0.0333f}, {false, 2500.0f, 0.05f},
    {false, 6000.0f, 0.05f},   {true, 2500.0f, 0.0333f},  {true, 3000.0f, 0.0333f},
    {true, 2500.0f, 0.05f},    {true, 6000.0f, 0.05f}};

INSTANTIATE_TEST_SUITE_P(Pushes, PushedIntoRoomTest, ::testing::ValuesIn(RoomPushes),
                         [](const auto& info) { return NameOf(info.param); });

} // namespace
} // namespace PhysicsTest
