// Bodies a scene sets into a mesh (a floor, a wall, a closed room) leave it on their own side.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

// The shapes a scene sets into meshes: a crate, a hull crate, a ball, a barrel standing and one
// lying on its round (a log), each 1 m.
struct SetShape {
    const char* type;
    bool lying;
};
const SetShape SetShapes[] = {{"Box", false},
                              {"ConvexMesh", false},
                              {"Sphere", false},
                              {"Cylinder", false},
                              {"Cylinder", true}};

class SetIntoMeshTest : public MeshFloorTest, public ::testing::WithParamInterface<Winding> {
protected:
    // One of the shapes, 1 m, its centre at (x, y, z).
    boost::intrusive_ptr<ShapeDrawable> Set(const std::string& id, const SetShape& shape, float x,
                                            float y, float z)
    {
        return shape.lying ? Log(id, x, y, z, 1.0f, 0.0f) : Dynamic(id, Cube, shape.type, x, y, z);
    }
    // The case's winding: each triangle's last two corners swapped when it winds the other way.
    void Wind(ShapeDrawable& mesh) const
    {
        if (GetParam().down) {
            for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
                std::swap(mesh.triangles[i + 1], mesh.triangles[i + 2]);
            }
        }
    }
    void MakeMesh(const char* id)
    {
        MakeBody((std::string(id) + "Body").c_str(), id,
                 {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    }
};

// Every shape set into a floor mesh by the scene, from 2 cm to 90 % of its size deep (its centre
// below the floor for the deeper ones), rises out of it where it was put and rests on it, as on
// a slab, whichever way the floor's triangles wind. (Set 2 cm or more into a floor facing down,
// balls, barrels and hulls fell through it; crates with their centre below a floor facing up
// fell through it.)
TEST_P(SetIntoMeshTest, BodiesSetIntoAFloorRiseOutOfIt)
{
    auto floor = Drawable("Floor", Box<float>(-10.0f, 0.0f, -10.0f, 10.0f, 0.0f, 10.0f), 0.0f,
                          0.0f, 0.0f);
    floor->SetGrid(-10.0f, 10.0f, GetParam().cells);
    Wind(*floor);
    MakeMesh("Floor");
    const float depths[] = {0.02f, 0.05f, 0.2f, 0.45f, 0.6f, 0.9f};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> set;
    for (const float depth : depths) {
        for (const SetShape& shape : SetShapes) {
            const int k = static_cast<int>(set.size());
            set.push_back(Set("Body" + std::to_string(k), shape, -8.7f + 2.5f * float(k % 7),
                              0.5f - depth, -8.7f + 2.5f * float(k / 7)));
        }
    }
    Run(150, Step);
    for (std::size_t k = 0; k < set.size(); ++k) {
        const ShapeDrawable& body = *set[k];
        const std::string id = body.GetId().GetText();
        EXPECT_NEAR(Height(body), 0.5f, 0.02f) << id;
        EXPECT_NEAR(body.transform(3, 0), -8.7f + 2.5f * float(k % 7), 0.05f) << id;
        EXPECT_NEAR(body.transform(3, 2), -8.7f + 2.5f * float(k / 7), 0.05f) << id;
        if (k % std::size(SetShapes) != 2 && k % std::size(SetShapes) != 4) {
            // Balls and logs may turn as they roll out.
            EXPECT_LT(Tilt(body), 1.0f) << id;
        }
    }
}

// A body set into a wall of the mesh, through it by a fifth of its size, leaves it on the side
// its centre is on, whichever way the wall winds, and rests on the floor there.
TEST_P(SetIntoMeshTest, BodiesSetIntoAWallLeaveItOnTheSideOfTheirCentre)
{
    auto floor = Drawable("Floor", Box<float>(-10.0f, 0.0f, -10.0f, 10.0f, 0.0f, 10.0f), 0.0f,
                          0.0f, 0.0f);
    floor->SetGrid(-10.0f, 10.0f, GetParam().cells);
    MakeMesh("Floor");
    auto wall = Drawable("Wall", Box<float>(0.0f, 0.0f, -10.0f, 0.0f, 3.0f, 10.0f), 0.0f, 0.0f,
                         0.0f);
    const Vector3<float> low0(0.0f, 0.0f, -10.0f), high0(0.0f, 3.0f, -10.0f);
    const Vector3<float> low1(0.0f, 0.0f, 10.0f), high1(0.0f, 3.0f, 10.0f);
    wall->triangles = {low0, low1, high0, high0, low1, high1};
    Wind(*wall);
    MakeMesh("Wall");
    std::vector<std::pair<boost::intrusive_ptr<ShapeDrawable>, float>> set;
    for (const float side : {-1.0f, 1.0f}) {
        for (const SetShape& shape : SetShapes) {
            const int k = static_cast<int>(set.size());
            set.emplace_back(Set("Body" + std::to_string(k), shape, 0.3f * side, 0.5f,
                                 -8.0f + 1.6f * float(k)),
                             side);
        }
    }
    Run(90, Step);
    for (const auto& [body, side] : set) {
        const std::string id = body->GetId().GetText();
        EXPECT_GT(side * body->transform(3, 0), 0.48f) << id;
        EXPECT_LT(side * body->transform(3, 0), 3.0f) << id;
        EXPECT_NEAR(Height(*body), 0.5f, 0.02f) << id;
    }
}

// In a closed room of one mesh (12 m, its triangles facing in or out), bodies set into its floor
// rise onto it, and bodies set into its walls or its ceiling from inside, their centres inside,
// leave them inside: every one ends on the room's floor.
// A closed room: the case's winding facing its triangles out (as a box's) or in.
class SetIntoRoomTest : public SetIntoMeshTest {};

TEST_P(SetIntoRoomTest, BodiesSetIntoARoomStayInIt)
{
    auto room = Drawable("Room", Box<float>(-6.0f, 0.0f, -6.0f, 6.0f, 4.0f, 6.0f), 0.0f, 0.0f,
                         0.0f);
    // A box's faces as the engine winds them face out of it: the room's face in when the case
    // winds them the other way.
    room->SetBox(room->box);
    Wind(*room);
    MakeMesh("Room");
    std::vector<boost::intrusive_ptr<ShapeDrawable>> set;
    const auto put = [&](const SetShape& shape, float x, float y, float z) {
        set.push_back(Set("Body" + std::to_string(set.size()), shape, x, y, z));
    };
    for (std::size_t i = 0; i < std::size(SetShapes); ++i) {
        const float z = -4.8f + 2.4f * float(i);
        put(SetShapes[i], -5.7f, 1.5f, z);  // 20 cm into a wall
        put(SetShapes[i], -2.5f, 0.3f, z);  // 20 cm into the floor
        put(SetShapes[i], -0.5f, -0.1f, z); // its centre below the floor
        put(SetShapes[i], 1.5f, 3.7f, z);   // 20 cm into the ceiling
        put(SetShapes[i], 5.3f, 0.5f, z);   // on the floor, 20 cm into a wall
    }
    Run(120, Step);
    for (const auto& body : set) {
        const std::string id = body->GetId().GetText();
        EXPECT_NEAR(Height(*body), 0.5f, 0.02f) << id;
        EXPECT_LT(std::fabs(body->transform(3, 0)), 5.5f) << id;
        EXPECT_LT(std::fabs(body->transform(3, 2)), 5.5f) << id;
    }
}

// A crate and a hull crate set 10 cm into the top of a closed mesh block (4 m, 1 m high) by its
// edge, reaching 10 cm past its side, rise onto its top and rest there: the block's side, which
// their centres lie behind, does not push them off it.
TEST_F(MeshFloorTest, CratesSetIntoTheTopOfABlockByItsEdgeRiseOntoIt)
{
    // A box's triangles face out of it.
    Drawable("Block", Box<float>(-2.0f, 0.0f, -2.0f, 2.0f, 1.0f, 2.0f), 0.0f, 0.0f, 0.0f);
    MakeBody("BlockBody", "Block", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    std::vector<boost::intrusive_ptr<ShapeDrawable>> set;
    for (const char* type : {"Box", "ConvexMesh"}) {
        set.push_back(Dynamic(type, Cube, type, 1.6f, 1.4f, set.empty() ? -1.0f : 1.0f));
    }
    Run(90, Step);
    for (const auto& body : set) {
        const std::string id = body->GetId().GetText();
        EXPECT_NEAR(Height(*body), 1.5f, 0.02f) << id;
        EXPECT_LT(Tilt(*body), 1.0f) << id;
        EXPECT_GT(body->transform(3, 0), 1.0f) << id;
        EXPECT_LT(body->transform(3, 0), 1.7f) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, SetIntoMeshTest,
                         ::testing::Values(Winding{"FacingUpCells13cm", false, 150},
                                           Winding{"FacingDownCells13cm", true, 150},
                                           Winding{"FacingUpCells2m5", false, 8},
                                           Winding{"FacingDownCells2m5", true, 8},
                                           Winding{"FacingUpCells20m", false, 1},
                                           Winding{"FacingDownCells20m", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Meshes, SetIntoRoomTest,
                         ::testing::Values(Winding{"FacingOut", false, 0},
                                           Winding{"FacingIn", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace PhysicsTest
