// Bodies pushed hard for one step, as "ApplyForce" pushes them, toward a box floor or a box wall
// close by or farther off: the floor or the wall stops each where it meets it, however far the
// push carries it in a step.

#include "PhysicsKarma/PhysicsFixture.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace PhysicsTest {
namespace {

constexpr float Step = 1.0f / 30.0f;

struct PushCase {
    const char* shape;
    bool down; // at the floor below, else at the wall beside
    float gap; // from the body's face to the floor's or the wall's
    float speed;
};

std::string NameOf(const PushCase& c)
{
    return std::string(c.shape) + (c.down ? "Down" : "Aside") + std::to_string(int(c.speed)) +
           "From" + std::to_string(int(c.gap * 100.0f)) + "cm";
}

void PrintTo(const PushCase& c, std::ostream* os)
{
    *os << NameOf(c);
}

class PushedBodyTest : public PhysicsFixture, public ::testing::WithParamInterface<PushCase> {
protected:
    // A 1 m slab with its top at y = 0, and a 1 m wall standing on it whose face is at x = 0.
    void FloorAndWall()
    {
        Drawable("Floor", Box<float>(-30.0f, -1.0f, -30.0f, 30.0f, 0.0f, 30.0f), 0.0f, 0.0f, 0.0f);
        MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string("Box")}});
        Drawable("Wall", Box<float>(0.0f, 0.0f, -5.0f, 1.0f, 4.0f, 5.0f), 0.0f, 0.0f, 0.0f);
        MakeBody("WallBody", "Wall", {{"Static", true}, {"GeometryType", std::string("Box")}});
    }
};

// Every shape pushed down at up to 333 m/s (11 m in a step) from 20 cm to 2.5 m above the floor,
// or at the wall at 5 to 100 m/s from 20 cm or 2 m, comes into the floor or the wall by no more
// than 2 cm. (The path over the step was taken from the velocity before the push: from a metre up
// a crate pushed at 50 m/s ended 97 cm deep in the slab, at 100 m/s it went through. And a body
// coming at a wall less than half its size a step was let go the whole step: at 5 to 20 m/s it
// went 10 to 35 cm into the wall and was pushed back out.)
TEST_P(PushedBodyTest, StopsAtTheFloorOrTheWall)
{
    const PushCase& c = GetParam();
    FloorAndWall();
    Rough();
    const float half = 0.5f;
    const float x = c.down ? -5.0f : -c.gap - half;
    const float y = c.down ? c.gap + half : half;
    Drawable("Pushed", Box<float>(-half, -half, -half, half, half, half), x, y, 0.0f);
    auto body = MakeBody("PushedBody", "Pushed", {{"GeometryType", std::string(c.shape)}});
    Run(6, Step);
    const MdtBodyID kit = body->GetKitBody();
    const float mass = MdtBodyGetMass(kit);
    const float push = mass * c.speed / Step;
    MdtBodyAddForce(kit, c.down ? 0.0f : push, c.down ? -push : 0.0f, 0.0f);
    float lowest = 1e9f;
    float nearest = -1e9f;
    for (int frame = 0; frame < 60; ++frame) {
        Run(1, Step);
        const Matrix4x4<float>& m = drawables.back()->transform;
        lowest = std::min(lowest, m(3, 1));
        nearest = std::max(nearest, m(3, 0));
    }
    // Into the floor or the wall by no more than 2 cm.
    EXPECT_GT(lowest, half - 0.02f) << NameOf(c);
    EXPECT_LT(nearest, -half + 0.02f) << NameOf(c);
}

std::vector<PushCase> PushCases()
{
    std::vector<PushCase> cases;
    for (const char* shape : {"Box", "ConvexMesh", "Sphere", "Cylinder"}) {
        for (const float speed : {50.0f, 100.0f, 333.0f}) {
            for (const float gap : {0.2f, 1.0f, 2.5f}) {
                cases.push_back({shape, true, gap, speed});
            }
        }
        for (const float speed : {5.0f, 10.0f, 14.0f, 20.0f, 33.0f, 50.0f, 100.0f}) {
            cases.push_back({shape, false, 0.2f, speed});
            cases.push_back({shape, false, 2.0f, speed});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PushedBodyTest, ::testing::ValuesIn(PushCases()),
                         [](const auto& info) { return NameOf(info.param); });

} // namespace
} // namespace PhysicsTest
