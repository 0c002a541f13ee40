// Bodies resting on a floor mesh are stopped by an upright wall of the same mesh, as by a wall of
// its own: a level's floor and walls are usually one triangle list.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

// A floor 30 m long ending at an upright wall 20 m high in x = Face, both of one triangle list.
class FloorAndWallTest : public MeshFloorTest {
protected:
    static constexpr float Face = 10.0f;

    // The floor (y = 0, facing up) from x = -20 to the wall, and the wall (facing -x) from the
    // floor up, 40 m wide along z, each of cells x cells squares of two triangles.
    void FloorAndWall(int cells)
    {
        auto room = Drawable("Room", Box<float>(-20.0f, 0.0f, -20.0f, Face, 20.0f, 20.0f), 0.0f,
                             0.0f, 0.0f);
        room->SetGrid(-20.0f, 20.0f, cells);
        std::vector<Vector3<float>> both;
        // The floor: the grid squeezed along x onto [-20, Face].
        for (Vector3<float> p : room->triangles) {
            p.x = -20.0f + (p.x + 20.0f) * (Face + 20.0f) / 40.0f;
            both.push_back(p);
        }
        // The wall: the grid stood up on its edge at the floor's end, its up (+y) turned to -x
        // and its x to the height over [0, 20].
        for (const Vector3<float>& p : room->triangles) {
            both.emplace_back(Face - p.y, (p.x + 20.0f) / 2.0f, p.z);
        }
        room->triangles = both;
        MakeBody("RoomBody", "Room",
                 {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    }
    // A 1 m body of the type, resting on the floor `gap` in front of the wall, or dropped from
    // `height` touching it.
    boost::intrusive_ptr<ShapeDrawable> Near(const std::string& id, const char* type, float gap,
                                             float height, float z)
    {
        return Dynamic(id, Cube, type, Face - gap - 0.5f, height, z);
    }
    // Adds a force along x giving the body `speed` m/s over the coming step.
    static void Kick(const RecordingBody& body, float speed, float step)
    {
        const MdtBodyID kit = body.GetKitBody();
        MdtBodyAddForce(kit, MdtBodyGetMass(kit) * speed / step, 0.0f, 0.0f);
    }
};

struct KickCase {
    int cells;   // of the floor and of the wall, along each side
    float speed; // of the kick, in m/s; 0: pushed every frame instead
    float push;  // in m/s^2, every frame, when not kicked
    int rate;    // steps a second
};

std::string NameOf(const KickCase& c)
{
    const std::string how = c.speed > 0.0f
                                ? "Kick" + std::to_string(int(c.speed)) + "MetresASecond"
                                : "Push" + std::to_string(int(c.push)) + "MetresASecondSquared";
    return how + "On" + std::to_string(c.cells) + "CellsAt" + std::to_string(c.rate) + "Hz";
}

void PrintTo(const KickCase& c, std::ostream* os)
{
    *os << NameOf(c);
}

class FloorAndWallKickTest : public FloorAndWallTest,
                             public ::testing::WithParamInterface<KickCase> {};

// A 1 m crate, a ball and a barrel lying with its axis along the wall, resting on the floor 2 m
// in front of the wall, kicked once along the floor at it at 20 to 500 m/s or pushed at it every
// frame, come into it by no more than 2 cm,
// end in front of it and do not sink into the floor. (Their contacts with the floor left the
// wall of the same mesh to a bare first touch: the crate, held a hair short of the wall, met it
// by its upper corners only, tipped over them and went 18 cm into it; faster, a path sampled too
// coarsely for a pushed body missed the wall, and at 250 m/s at 60 Hz both were lost behind it.
// With the wall as a mesh of its own they stopped at its face. The barrel, held at its bare
// first touch of the wall, went up to 48 cm into it.)
TEST_P(FloorAndWallKickTest, StopsAtTheWall)
{
    const KickCase& c = GetParam();
    const float step = 1.0f / float(c.rate);
    FloorAndWall(c.cells);
    // And a barrel lying on its round, its axis along the wall.
    const char* types[] = {"Box", "Sphere", "Log"};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> kicked;
    for (int k = 0; k < 2; ++k) {
        kicked.push_back(Near(types[k], types[k], 2.0f, 0.5f, -4.0f + 8.0f * float(k)));
    }
    kicked.push_back(Log("Log", Face - 2.5f, 0.5f, 12.0f, 0.0f, 1.0f));
    Run(3, step);
    std::vector<float> deepest(kicked.size(), -1e9f);
    std::vector<float> lowest(kicked.size(), 1e9f);
    for (int frame = 0; frame < 2 * c.rate; ++frame) {
        for (std::size_t k = 0; k < kicked.size(); ++k) {
            // The room comes first.
            if (c.speed > 0.0f && frame == 0) {
                Kick(*bodies[1 + k], c.speed, step);
            } else if (c.speed <= 0.0f) {
                Kick(*bodies[1 + k], c.push * step, step);
            }
        }
        Run(1, step);
        for (std::size_t k = 0; k < kicked.size(); ++k) {
            deepest[k] = std::max(deepest[k], kicked[k]->transform(3, 0));
            lowest[k] = std::min(lowest[k], Height(*kicked[k]));
        }
    }
    for (std::size_t k = 0; k < kicked.size(); ++k) {
        EXPECT_LT(deepest[k], Face - 0.5f + 0.02f) << types[k];
        EXPECT_LT(kicked[k]->transform(3, 0), Face - 0.5f + 0.02f) << types[k];
        EXPECT_GT(lowest[k], 0.45f) << types[k];
    }
}

std::vector<KickCase> KickCases()
{
    std::vector<KickCase> cases;
    for (const int rate : {30, 60}) {
        for (const float speed : {20.0f, 30.0f, 60.0f, 250.0f, 500.0f}) {
            cases.push_back({1, speed, 0.0f, rate});
        }
        for (const float push : {2500.0f, 6000.0f}) {
            cases.push_back({1, 0.0f, push, rate});
        }
        cases.push_back({20, 30.0f, 0.0f, rate});
        cases.push_back({20, 500.0f, 0.0f, rate});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kicks, FloorAndWallKickTest, ::testing::ValuesIn(KickCases()),
                         [](const auto& info) { return NameOf(info.param); });

struct DropCase {
    int rate;     // steps a second
    float height; // of the drop, in m
};

class FloorAndWallDropTest : public FloorAndWallTest,
                             public ::testing::WithParamInterface<DropCase> {};

// A ball touching the wall, dropped 10 or 40 m along it, lands on the floor at its foot and
// sinks into it by no more than 2 cm. (Its contact with the wall left the floor of the same mesh
// unchecked while it fell less than its radius a step: it sank up to 37 cm.)
TEST_P(FloorAndWallDropTest, BallLandsOnTheFloor)
{
    const DropCase& c = GetParam();
    FloorAndWall(1);
    auto ball = Near("Ball", "Sphere", 0.0f, c.height, 0.0f);
    float lowest = 1e9f;
    for (int frame = 0; frame < 5 * c.rate; ++frame) {
        Run(1, 1.0f / float(c.rate));
        lowest = std::min(lowest, Height(*ball));
    }
    EXPECT_GT(lowest, 0.48f);
    EXPECT_NEAR(Height(*ball), 0.5f, 0.02f);
    EXPECT_LT(ball->transform(3, 0), Face - 0.5f + 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Drops, FloorAndWallDropTest,
                         ::testing::Values(DropCase{20, 10.0f}, DropCase{20, 40.0f},
                                           DropCase{30, 10.0f}, DropCase{30, 40.0f},
                                           DropCase{60, 10.0f}, DropCase{60, 40.0f}),
                         [](const auto& info) {
                             return "From" + std::to_string(int(info.param.height)) + "MetresAt" +
                                    std::to_string(info.param.rate) + "Hz";
                         });

} // namespace
} // namespace PhysicsTest
