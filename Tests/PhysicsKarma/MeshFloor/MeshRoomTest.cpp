// Bodies thrown about in a closed room of a triangle list stay inside it.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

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

} // namespace
} // namespace PhysicsTest
