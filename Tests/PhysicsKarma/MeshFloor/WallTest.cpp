// Bodies thrown at an upright wall of a triangle list stop at its face, as at a floor mesh.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

struct ThrowCase {
    bool back;   // the wall's triangles wound to face away from the bodies
    int cells;   // of the wall, along each side
    float speed; // of the throw, in m/s
    int rate;    // steps a second
};

std::string NameOf(const ThrowCase& c)
{
    return std::string(c.back ? "Back" : "Front") + std::to_string(c.cells) + "Cells" +
           std::to_string(int(c.speed)) + "MetresASecondAt" + std::to_string(c.rate) + "Hz";
}

void PrintTo(const ThrowCase& c, std::ostream* os)
{
    *os << NameOf(c);
}

class MeshWallTest : public MeshFloorTest, public ::testing::WithParamInterface<ThrowCase> {
protected:
    // The face of the wall, at this x.
    static constexpr float Face = 10.0f;

    // A wall of a triangle list 40 m wide and high, upright in x = Face over a floor mesh: a
    // floor's grid stood up on its edge, its triangles facing the bodies (-x) unless wound back.
    void Wall()
    {
        const ThrowCase& c = GetParam();
        auto wall = Drawable("Wall", Box<float>(-20.0f, 0.0f, -20.0f, 20.0f, 0.0f, 20.0f), Face,
                             0.0f, 0.0f);
        wall->SetGrid(-20.0f, 20.0f, c.cells);
        for (std::size_t i = 0; c.back && i + 2 < wall->triangles.size(); i += 3) {
            std::swap(wall->triangles[i + 1], wall->triangles[i + 2]);
        }
        // A quarter turn about z: the grid's up (+y) turns to -x.
        Turn(*wall, 0.0f, 0.0f, 1.0f, 90.0f);
        MakeBody("WallBody", "Wall",
                 {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    }
    // Gives the body the velocity along x by a force over the coming step, as "ApplyForce" does.
    static void Throw(const RecordingBody& body, float speed, float step)
    {
        const MdtBodyID kit = body.GetKitBody();
        MdtBodyAddForce(kit, MdtBodyGetMass(kit) * speed / step, 0.0f, 0.0f);
    }
};

// A crate, a hull crate, a ball and an upright barrel, 1 m across, standing on the floor with
// their faces 2 m from the wall, thrown at it at 6 to 1000 m/s: none comes into it by more than
// 2 cm, and none ends behind it, whichever way the wall's triangles face and at 30 or 60 steps a
// second. (A ball at 48 m/s was stopped at the face and went on into the wall by its radius the
// next step, its centre on the wall's plane, and took a second to creep out; at 1000 m/s it
// ended behind the wall. A floor and a ceiling stopped the same throws at their face. Thrown at
// 6 m/s, the crates and the barrel slid to the wall at under 2 m/s and, at 60 steps a second,
// went 2.5 to 2.7 cm into it.)
TEST_P(MeshWallTest, StopsAtTheFace)
{
    const ThrowCase& c = GetParam();
    const float step = 1.0f / float(c.rate);
    Floor("TriangleList", 20);
    Wall();
    const char* shapes[] = {"Box", "ConvexMesh", "Sphere", "Cylinder"};
    const float half = 0.5f;
    std::vector<boost::intrusive_ptr<ShapeDrawable>> thrown;
    for (int k = 0; k < 4; ++k) {
        thrown.push_back(Dynamic(shapes[k], Cube, shapes[k], Face - 2.0f - half, half,
                                 -6.0f + 4.0f * float(k)));
    }
    Run(3, step);
    // The floor and the wall come first.
    for (std::size_t k = 0; k < thrown.size(); ++k) {
        Throw(*bodies[2 + k], c.speed, step);
    }
    std::vector<float> deepest(thrown.size(), -1e9f);
    for (int frame = 0; frame < 2 * c.rate; ++frame) {
        Run(1, step);
        for (std::size_t k = 0; k < thrown.size(); ++k) {
            deepest[k] = std::max(deepest[k], thrown[k]->transform(3, 0));
        }
    }
    for (std::size_t k = 0; k < thrown.size(); ++k) {
        // Into the wall by no more than 2 cm, and in front of it at the end.
        EXPECT_LT(deepest[k], Face - half + 0.02f) << shapes[k];
        EXPECT_LT(thrown[k]->transform(3, 0), Face - half + 0.02f) << shapes[k];
    }
}

std::vector<ThrowCase> ThrowCases()
{
    std::vector<ThrowCase> cases;
    for (const bool back : {false, true}) {
        for (const int cells : {1, 40}) {
            for (const float speed : {6.0f, 10.0f, 50.0f, 300.0f, 1000.0f}) {
                for (const int rate : {30, 60}) {
                    cases.push_back({back, cells, speed, rate});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Throws, MeshWallTest, ::testing::ValuesIn(ThrowCases()),
                         [](const auto& info) { return NameOf(info.param); });

} // namespace
} // namespace PhysicsTest
