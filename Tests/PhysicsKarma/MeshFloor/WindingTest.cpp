// Floor meshes wound either way hold every shape, and balls set into a floor rise out of it.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

class WindingTest : public MeshFloorTest, public ::testing::WithParamInterface<Winding> {
protected:
    // The floor 20 m wide, its top at y = 0, wound as the case says.
    void WoundFloor()
    {
        const int cells = GetParam().cells;
        auto floor = Drawable("Floor", Box<float>(-10.0f, 0.0f, -10.0f, 10.0f, 0.0f, 10.0f), 0.0f,
                              0.0f, 0.0f);
        floor->SetGrid(-10.0f, 10.0f, cells);
        if (GetParam().down) {
            for (std::size_t i = 0; i + 2 < floor->triangles.size(); i += 3) {
                std::swap(floor->triangles[i + 1], floor->triangles[i + 2]);
            }
        }
        MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    }
};

// Every shape set down at rest on the floor mesh, or dropped onto it from 2 m and 10 m, comes to
// rest on it, on cells of 13 cm and of 2.5 m, whichever way the floor's triangles are wound. (A
// floor facing down held only boxes: balls, cylinders and hulls fell through it.)
TEST_P(WindingTest, FloorHoldsEveryShape)
{
    struct Shape {
        const char* type;
        Box<float> box;
        bool lying; // a cylinder on its round
    };
    const Shape shapes[] = {{"Box", Cube, false},
                            {"ConvexMesh", Cube, false},
                            {"Sphere", Cube, false},
                            {"Cylinder", Cube, false},
                            {"Cylinder", Cube, true},
                            {"ConvexMesh", Box<float>(-0.5f, -0.05f, -0.5f, 0.5f, 0.05f, 0.5f), false}};
    WoundFloor();
    std::vector<std::pair<boost::intrusive_ptr<ShapeDrawable>, float>> placed;
    for (const float drop : {0.0f, 2.0f, 10.0f}) {
        for (const Shape& shape : shapes) {
            const int k = static_cast<int>(placed.size());
            const std::string id = "Body" + std::to_string(k);
            const float x = -7.3f + 2.5f * float(k % 7);
            const float z = -7.3f + 2.5f * float(k / 7);
            const float rest = shape.box.max.y;
            if (shape.lying) {
                placed.emplace_back(Log(id, x, rest + drop, z, 1.0f, 0.0f), rest);
            } else {
                placed.emplace_back(Dynamic(id, shape.box, shape.type, x, rest + drop, z), rest);
            }
        }
    }
    Run(120, Step);
    for (const auto& [body, rest] : placed) {
        EXPECT_NEAR(Height(*body), rest, 0.02f) << body->GetId().GetText();
    }
}

// Bodies pushed at 6 m/s against a wall of the mesh from its back are stopped by it on their
// own side, as bodies meeting its front are.
TEST_P(WindingTest, WallStopsBodiesFromEitherSide)
{
    WoundFloor();
    auto wall = Drawable("Wall", Box<float>(0.0f, 0.0f, -10.0f, 0.0f, 3.0f, 10.0f), 0.0f, 0.0f,
                         0.0f);
    // Facing -x: the bodies come from its front, or from behind when the case winds it the
    // other way.
    const Vector3<float> low0(0.0f, 0.0f, -10.0f), high0(0.0f, 3.0f, -10.0f);
    const Vector3<float> low1(0.0f, 0.0f, 10.0f), high1(0.0f, 3.0f, 10.0f);
    wall->triangles = {low0, low1, high0, high0, low1, high1};
    if (GetParam().down) {
        std::swap(wall->triangles[1], wall->triangles[2]);
        std::swap(wall->triangles[4], wall->triangles[5]);
    }
    MakeBody("WallBody", "Wall", {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    std::vector<boost::intrusive_ptr<ShapeDrawable>> pushed;
    for (const char* type : {"Box", "ConvexMesh", "Sphere", "Cylinder"}) {
        pushed.push_back(Dynamic(std::string("Pushed") + type, Cube, type, -3.0f, 0.5f,
                                 -6.0f + 3.0f * float(pushed.size())));
    }
    Run(2, Step);
    for (std::size_t i = 0; i < pushed.size(); ++i) {
        // The floor and the wall come first.
        MdtBodySetLinearVelocity(bodies[2 + i]->GetKitBody(), 6.0f, 0.0f, 0.0f);
    }
    Run(60, Step);
    for (const auto& body : pushed) {
        EXPECT_LT(body->transform(3, 0), -0.45f) << body->GetId().GetText();
        EXPECT_NEAR(Height(*body), 0.5f, 0.02f) << body->GetId().GetText();
    }
}

// Hull posts (2 m long, 50 cm thick) and hull crates turned from 0 to 75 degrees, dropped 5 m,
// land on an edge or a corner, tip over and lie on the floor whichever way its triangles are
// wound. (Meeting the back of the triangles, most of the tilted ones fell through: the time of
// impact did not find them touching it.)
TEST_P(WindingTest, TiltedHullsDroppedOntoTheFloorComeToRestOnIt)
{
    WoundFloor();
    struct Dropped {
        Box<float> box;
        float axis[3];
        float rest;
    };
    const Dropped shapes[] = {
        {Box<float>(-0.25f, -1.0f, -0.25f, 0.25f, 1.0f, 0.25f), {1.0f, 0.0f, 0.0f}, 0.25f},
        {Cube, {0.0f, 0.0f, 1.0f}, 0.5f},
        {Cube, {1.0f, 0.0f, 2.0f}, 0.5f}};
    std::vector<std::pair<boost::intrusive_ptr<ShapeDrawable>, float>> dropped;
    for (const Dropped& shape : shapes) {
        for (const float degrees : {0.0f, 15.0f, 30.0f, 40.0f, 60.0f, 75.0f}) {
            const int k = static_cast<int>(dropped.size());
            const std::string id = "Hull" + std::to_string(k);
            auto d = Drawable(id.c_str(), shape.box, -7.5f + 3.0f * float(k % 6),
                              5.0f + shape.box.max.y, -6.0f + 6.0f * float(k / 6));
            Turn(*d, shape.axis[0], shape.axis[1], shape.axis[2], degrees);
            MakeBody((id + "Body").c_str(), id.c_str(),
                     {{"GeometryType", std::string("ConvexMesh")}});
            dropped.emplace_back(d, shape.rest);
        }
    }
    Run(150, Step);
    for (const auto& [body, rest] : dropped) {
        // A post may come to rest on its end (1 m up), a crate on any face.
        const float height = Height(*body);
        EXPECT_TRUE(std::fabs(height - rest) < 0.03f ||
                    (rest < 0.5f && std::fabs(height - 1.0f) < 0.03f))
            << body->GetId().GetText() << " at " << height;
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, WindingTest,
                         ::testing::Values(Winding{"FacingUpCells13cm", false, 150},
                                           Winding{"FacingDownCells13cm", true, 150},
                                           Winding{"FacingUpCells2m5", false, 8},
                                           Winding{"FacingDownCells2m5", true, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

class SunkBallTest : public MeshFloorTest, public ::testing::WithParamInterface<const char*> {};

// Balls of 1 m set into the floor by the scene, from 15 % to 80 % of their size deep (their
// centre below the floor's top for the deepest), rise out of it where they were put and rest on
// it, on a floor mesh of 13 cm cells as on a slab. (On the mesh the deeper ones rolled off the
// small triangles' edges and fell through it.)
TEST_P(SunkBallTest, BallsSetIntoTheFloorRiseOutOfIt)
{
    Floor(GetParam(), 150, 10.0f);
    const float heights[] = {0.35f, 0.25f, 0.15f, 0.05f, -0.1f, -0.3f};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> balls;
    for (const float height : heights) {
        balls.push_back(Dynamic("Ball" + std::to_string(balls.size()), Barrel, "Sphere",
                                -7.43f + 3.0f * float(balls.size()), height, 1.07f));
    }
    Run(150, Step);
    for (std::size_t i = 0; i < balls.size(); ++i) {
        const ShapeDrawable& ball = *balls[i];
        EXPECT_NEAR(Height(ball), 0.5f, 0.02f) << i;
        EXPECT_NEAR(ball.transform(3, 0), -7.43f + 3.0f * float(i), 0.05f) << i;
        EXPECT_NEAR(ball.transform(3, 2), 1.07f, 0.05f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, SunkBallTest, ::testing::Values("TriangleList", "Box"));

} // namespace
} // namespace PhysicsTest
