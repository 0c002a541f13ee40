// A room of a floor 40 x 12 m and an upright wall 5 m high at its far end, one mesh or a floor
// mesh and a wall mesh, with an upright 1 m barrel, a 1 m crate, a 1 m hull crate and a 1 m ball
// resting on the floor 3 m in front of the wall, each kicked at the wall once along the floor:
// none goes into the wall or sinks into the floor, and each ends in front of the wall and on the
// floor.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

struct RoomKick {
    bool oneMesh; // the floor and the wall one triangle list, else two
    float speed;  // of the kick, in m/s
    int rate;     // steps a second
};

std::string NameOf(const RoomKick& c)
{
    return std::string(c.oneMesh ? "OneMesh" : "TwoMeshes") + "Kick" +
           std::to_string(int(c.speed)) + "At" + std::to_string(c.rate) + "Hz";
}

void PrintTo(const RoomKick& c, std::ostream* os)
{
    *os << NameOf(c);
}

using RoomTest = MeshFloorTest;

class KickedIntoRoomTest : public RoomTest, public ::testing::WithParamInterface<RoomKick> {};

// How far along x a 1 m body of the type reaches as it lies now, and how low: a ball by its
// centre, a barrel by its axis (its y) and round, a crate or a hull by its corners.
void Reach(const ShapeDrawable& d, const std::string& type, float& front, float& bottom)
{
    const float x = d.transform(3, 0);
    const float y = d.transform(3, 1);
    if (type == "Sphere") {
        front = x + 0.5f;
        bottom = y - 0.5f;
        return;
    }
    if (type == "Cylinder") {
        const auto reach = [&](int c) {
            const float axis = d.transform(1, c);
            return 0.5f * std::fabs(axis) + 0.5f * std::sqrt(std::max(0.0f, 1.0f - axis * axis));
        };
        front = x + reach(0);
        bottom = y - reach(1);
        return;
    }
    front = -1e9f;
    bottom = 1e9f;
    for (int k = 0; k < 8; ++k) {
        const float corner[3] = {k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f,
                                 k & 4 ? 0.5f : -0.5f};
        float at[2] = {x, y};
        for (int r = 0; r < 3; ++r) {
            at[0] += corner[r] * d.transform(r, 0);
            at[1] += corner[r] * d.transform(r, 1);
        }
        front = std::max(front, at[0]);
        bottom = std::min(bottom, at[1]);
    }
}

// Two seconds from the kick. (Sliding along the floor slower than a quarter of its own size a
// step, a body was let meet a wall of the floor's own mesh unheld: at 10 m/s at 60 steps a
// second an upright barrel, a crate, a hull and a ball went up to 16 cm into it, and were pushed
// back out over the next steps.)
TEST_P(KickedIntoRoomTest, StopsAtTheWall)
{
    const RoomKick& c = GetParam();
    const float step = 1.0f / float(c.rate);
    Room(c.oneMesh);
    Rough(0.5f);
    const char* types[] = {"Cylinder", "Box", "ConvexMesh", "Sphere"};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> kicked;
    for (int k = 0; k < 4; ++k) {
        kicked.push_back(Dynamic(std::string("Body") + std::to_string(k), Cube, types[k],
                                 RoomFace - 3.5f, 0.5f, -4.5f + 3.0f * float(k)));
    }
    const std::size_t first = bodies.size() - kicked.size();
    Run(5, step);
    for (std::size_t k = 0; k < kicked.size(); ++k) {
        MdtBodySetLinearVelocity(bodies[first + k]->GetKitBody(), c.speed, 0.0f, 0.0f);
    }
    std::vector<float> deepest(kicked.size(), -1e9f);
    std::vector<float> lowest(kicked.size(), 1e9f);
    float front = 0.0f;
    float bottom = 0.0f;
    for (int frame = 0; frame < 2 * c.rate; ++frame) {
        Run(1, step);
        for (std::size_t k = 0; k < kicked.size(); ++k) {
            Reach(*kicked[k], types[k], front, bottom);
            deepest[k] = std::max(deepest[k], front);
            lowest[k] = std::min(lowest[k], bottom);
        }
    }
    for (std::size_t k = 0; k < kicked.size(); ++k) {
        Reach(*kicked[k], types[k], front, bottom);
        EXPECT_LT(deepest[k], RoomFace + 0.02f) << types[k];
        EXPECT_LT(front, RoomFace + 0.01f) << types[k];
        // The rolling ball climbs the wall a few centimetres on its spin and lands back, as
        // far into the floor as a landing on a floor mesh is let go.
        EXPECT_GT(lowest[k], -0.05f) << types[k];
        EXPECT_NEAR(bottom, 0.0f, 0.01f) << types[k];
    }
}

std::vector<RoomKick> RoomKicks()
{
    std::vector<RoomKick> cases;
    for (const bool oneMesh : {false, true}) {
        for (const int rate : {30, 60}) {
            for (const float speed : {5.0f, 8.0f, 10.0f, 12.0f, 15.0f}) {
                cases.push_back({oneMesh, speed, rate});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kicks, KickedIntoRoomTest, ::testing::ValuesIn(RoomKicks()),
                         [](const auto& info) { return NameOf(info.param); });

struct TurnedKick {
    const char* type; // a crate or a hull crate, 1 m
    float turn;       // about the upright, in degrees
    float speed;      // of the kick, in m/s
    int rate;         // steps a second
};

std::string NameOf(const TurnedKick& c)
{
    return std::string(c.type) + "Turned" + std::to_string(int(c.turn)) + "Kick" +
           std::to_string(int(c.speed)) + "At" + std::to_string(c.rate) + "Hz";
}

void PrintTo(const TurnedKick& c, std::ostream* os)
{
    *os << NameOf(c);
}

class TurnedKickTest : public RoomTest, public ::testing::WithParamInterface<TurnedKick> {};

// A crate or a hull crate turned about the upright, resting on the floor of the one mesh 3 m in
// front of the wall and kicked at it at 10 to 25 m/s, meets it by a corner and swings round
// about it: its face's far corner comes into the wall by no more than 3 cm within the step
// before the contacts push it back, and it ends in front of the wall, on the floor. (The far
// corner was let come as deep as a quarter of the body's size: at 10 m/s, 20 steps a second, it
// went 11 cm into the wall. Kicked at 15 to 25 m/s, the body came off the wall spinning, and a
// step later, touching the floor alone, swung its next corner up to 7 cm into the wall unseen.)
TEST_P(TurnedKickTest, SwingsRoundAtTheWall)
{
    const TurnedKick& c = GetParam();
    const float step = 1.0f / float(c.rate);
    Room(true);
    Rough(0.5f);
    auto body = Drawable("Body", Cube, RoomFace - 3.5f, 0.5f, -1.5f);
    Turn(*body, 0.0f, 1.0f, 0.0f, c.turn);
    MakeBody("BodyBody", "Body", {{"GeometryType", std::string(c.type)}});
    Run(5, step);
    MdtBodySetLinearVelocity(bodies.back()->GetKitBody(), c.speed, 0.0f, 0.0f);
    float deepest = -1e9f;
    float front = 0.0f;
    float bottom = 0.0f;
    for (int frame = 0; frame < 2 * c.rate; ++frame) {
        Run(1, step);
        Reach(*body, c.type, front, bottom);
        deepest = std::max(deepest, front);
    }
    Reach(*body, c.type, front, bottom);
    EXPECT_LT(deepest, RoomFace + 0.03f);
    EXPECT_LT(front, RoomFace + 0.01f);
    EXPECT_NEAR(bottom, 0.0f, 0.01f);
}

std::vector<TurnedKick> TurnedKicks()
{
    std::vector<TurnedKick> cases;
    for (const char* type : {"Box", "ConvexMesh"}) {
        for (const float turn : {15.0f, 30.0f, 45.0f}) {
            for (const float speed : {10.0f, 15.0f, 25.0f}) {
                for (const int rate : {20, 30, 60}) {
                    cases.push_back({type, turn, speed, rate});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kicks, TurnedKickTest, ::testing::ValuesIn(TurnedKicks()),
                         [](const auto& info) { return NameOf(info.param); });

} // namespace
} // namespace PhysicsTest
