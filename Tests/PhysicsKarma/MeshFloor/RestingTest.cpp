// Bodies resting on a floor mesh: heavy crates hold still, a body touching one face still meets
// the others, and a floor of one triangle holds what lands on it.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

// Crates of 1000 t (density 1e6) set down at rest on a floor mesh of 13 cm cells, with friction,
// hold still for a minute. Each stands over some fifty of the mesh's corners, all as deep as its
// own: before, every one made a contact, and which eight the crate kept changed from step to
// step as it shook by a fraction of a millimetre, so that some crates crept 2 cm a minute.
TEST_F(MeshFloorTest, HeavyCratesSetDownAtRestHoldStill)
{
    Floor("TriangleList", 300);
    Rough(0.6f);
    const float placed[][2] = {{-2.6329f, -13.0791f}, {0.3901f, -14.0696f}, {6.5199f, 9.0271f},
                               {12.6965f, -1.9151f},  {-17.9762f, 1.3269f}, {3.4919f, 11.3644f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> crates;
    for (const auto& p : placed) {
        const std::string id = "Crate" + std::to_string(crates.size());
        crates.push_back(Drawable(id.c_str(), Barrel, p[0], 0.501f, p[1]));
        MakeBody((id + "Body").c_str(), id.c_str(),
                 {{"GeometryType", std::string("Box")}, {"Density", 1e6f}});
    }
    Run(1800, Step);
    for (std::size_t i = 0; i < crates.size(); ++i) {
        const ShapeDrawable& crate = *crates[i];
        EXPECT_NEAR(Height(crate), 0.5f, 0.005f) << i;
        EXPECT_NEAR(crate.transform(3, 0), placed[i][0], 0.002f) << i;
        EXPECT_NEAR(crate.transform(3, 2), placed[i][1], 0.002f) << i;
        EXPECT_LT(Tilt(crate), 0.5f) << i;
    }
}

// A room of one triangle list, its floor and a wall at x = 10 in the same mesh: bodies resting on
// the floor and pushed at 20 m/s towards the wall stop at it, and a pebble and a small cube
// falling down along the wall land on the floor at its foot. None leaves the room through the
// wall or the floor: touching the floor, they still meet the wall, and the other way round.
TEST_F(MeshFloorTest, BodiesTouchingAMeshStillMeetItsOtherFaces)
{
    auto room = Drawable("Room", Box<float>(-10.0f, 0.0f, -10.0f, 10.0f, 3.0f, 10.0f), 0.0f, 0.0f,
                         0.0f);
    room->SetGrid(-10.0f, 10.0f, 20);
    // The wall faces into the room (-x).
    const Vector3<float> low0(10.0f, 0.0f, -10.0f), high0(10.0f, 3.0f, -10.0f);
    const Vector3<float> low1(10.0f, 0.0f, 10.0f), high1(10.0f, 3.0f, 10.0f);
    for (const Vector3<float>& p : {low0, low1, high0, high0, low1, high1}) {
        room->triangles.push_back(p);
    }
    MakeBody("RoomBody", "Room", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    struct Pushed {
        const char* shape;
        Box<float> box;
        float z;
    };
    const Pushed pushed[] = {{"Box", Barrel, -4.0f}, {"Box", Small, -1.0f}, {"Sphere", Barrel, 2.0f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> moving;
    for (const Pushed& p : pushed) {
        moving.push_back(Dynamic("Pushed" + std::to_string(moving.size()), p.box, p.shape, 5.0f,
                                 p.box.max.y, p.z));
    }
    const auto pebble = Dynamic("Pebble", Small, "Sphere", 9.95f, 2.9f, 5.0f);
    const auto cube = Dynamic("Cube", Small, "Box", 9.95f, 2.9f, 7.0f);
    Run(2, Step);
    for (std::size_t i = 0; i < moving.size(); ++i) {
        // The room's body comes first.
        MdtBodySetLinearVelocity(bodies[1 + i]->GetKitBody(), 20.0f, 0.0f, 0.0f);
    }
    Run(60, Step);
    for (const auto& body : moving) {
        EXPECT_LT(body->transform(3, 0), 10.0f) << body->GetId().GetText();
        EXPECT_GT(Height(*body), 0.0f) << body->GetId().GetText();
    }
    for (const auto& small : {pebble, cube}) {
        EXPECT_NEAR(Height(*small), 0.05f, 0.01f) << small->GetId().GetText();
        EXPECT_LT(small->transform(3, 0), 10.0f) << small->GetId().GetText();
    }
}

// A floor mesh of one large triangle holds what is dropped onto it from 10 m, as a floor of two
// does: boxes, hulls, balls and cylinders, 10 cm to 1 m thick. (A thin hull went through it.)
TEST_F(MeshFloorTest, FloorOfOneTriangleHoldsWhatLandsOnIt)
{
    auto floor = Drawable("Floor", Box<float>(-20.0f, 0.0f, -20.0f, 40.0f, 0.0f, 40.0f), 0.0f,
                          0.0f, 0.0f);
    // Facing up, as the grid's triangles are wound.
    floor->triangles = {Vector3<float>(-20.0f, 0.0f, -20.0f), Vector3<float>(-20.0f, 0.0f, 40.0f),
                        Vector3<float>(40.0f, 0.0f, -20.0f)};
    MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    std::vector<boost::intrusive_ptr<ShapeDrawable>> dropped;
    for (const char* shape : {"ConvexMesh", "Box", "Sphere", "Cylinder"}) {
        for (const float thickness : {0.1f, 0.5f, 1.0f}) {
            const int k = static_cast<int>(dropped.size());
            dropped.push_back(Dynamic("Dropped" + std::to_string(k),
                                      Box<float>(-0.5f, -thickness / 2, -0.5f, 0.5f, thickness / 2, 0.5f),
                                      shape, -12.0f + 3.0f * float(k % 6), 10.0f,
                                      -12.0f + 3.0f * float(k / 6)));
        }
    }
    Run(120, Step);
    for (const auto& body : dropped) {
        EXPECT_GT(Height(*body), 0.0f) << body->GetId().GetText();
    }
}

} // namespace
} // namespace PhysicsTest
