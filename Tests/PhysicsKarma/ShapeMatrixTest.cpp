// Every dynamic shape meets every static shape and every other dynamic shape: each pair
// collides (the falling body never sinks into the other) and comes to rest, whatever
// collider the two shapes need.

#include "PhysicsKarma/PhysicsFixture.h"

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace PhysicsTest {
namespace {

// Every shape below holds the ball of radius 0.5 about its centre, so two of them never come
// closer than 1 centre to centre, nor a centre nearer than 0.5 to a surface.
const Box<float> UnitCube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
// The static shapes are made from a slab 10 x 1 x 10 whose top is at y = 0; its sphere has
// radius 5 about the slab's middle, so its top is at 4.5.
const Box<float> Slab(-5.0f, -1.0f, -5.0f, 5.0f, 0.0f, 5.0f);
constexpr float Step = 1.0f / 30.0f;
constexpr int Frames = 150;
constexpr float Rest = 0.01f;        // most movement over the last 20 frames at rest
constexpr float Penetration = 0.5f;  // deepest sinking at the impact: never past the middle

struct PairCase {
    const char* falling;
    const char* other;
    bool otherStatic;
};

void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.falling << (c.otherStatic ? "OntoStatic" : "OntoDynamic") << c.other;
}

class ShapeMatrixTest : public PhysicsFixture, public ::testing::WithParamInterface<PairCase> {
protected:
    float Height(const ShapeDrawable& d) const { return d.transform(3, 1); }
    float Sideways(const ShapeDrawable& d) const
    {
        return std::hypot(d.transform(3, 0), d.transform(3, 2));
    }
};

// Dropped 2 m onto the other shape: at no frame deeper in it than its ball allows, and at rest
// on top of it at the end (a dynamic other stands on a static box slab).
TEST_P(ShapeMatrixTest, FallingBodyCollidesAndComesToRest)
{
    const PairCase& c = GetParam();
    // Friction proportional to the load, as a scene's contact actor sets it.
    const int stone = material->GetMaterialId();
    MdtContactParamsID params = MstBridgeGetContactParams(universe->GetBridge(), stone, stone);
    MdtContactParamsSetFrictionModel(params, MdtFrictionModelNormalForce);
    MdtContactParamsSetFrictionCoeffecient(params, 0.8f);
    float top = 0.0f;
    boost::intrusive_ptr<ShapeDrawable> other;
    if (c.otherStatic) {
        other = Drawable("Other", Slab, 0.0f, 0.0f, 0.0f);
        MakeBody("OtherBody", "Other", {{"Static", true}, {"GeometryType", std::string(c.other)}});
        top = std::string(c.other) == "Sphere" ? 4.5f : 0.0f;
    } else {
        Drawable("Floor", Slab, 0.0f, 0.0f, 0.0f);
        MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string("Box")}});
        other = Drawable("Other", UnitCube, 0.0f, 0.5f, 0.0f);
        MakeBody("OtherBody", "Other", {{"GeometryType", std::string(c.other)}});
        top = 1.0f;
    }
    auto falling = Drawable("Falling", UnitCube, 0.0f, top + 2.5f, 0.0f);
    MakeBody("FallingBody", "Falling", {{"GeometryType", std::string(c.falling)}});

    std::vector<float> heights;
    for (int i = 0; i < Frames; ++i) {
        Run(1, Step);
        const float otherTop = c.otherStatic ? top : Height(*other) + 0.5f;
        ASSERT_GT(Height(*falling), otherTop + 0.5f - Penetration) << "frame " << i;
        heights.push_back(Height(*falling));
    }
    EXPECT_NEAR(heights.back(), top + 0.5f, 0.06f);
    EXPECT_LT(Sideways(*falling), 0.2f) << "stays on top";
    for (int i = Frames - 20; i < Frames; ++i) {
        EXPECT_NEAR(heights[i], heights.back(), Rest) << "at rest, frame " << i;
    }
    if (!c.otherStatic) {
        EXPECT_NEAR(Height(*other), 0.5f, 0.06f);
    }
}

std::vector<PairCase> AllPairs()
{
    const char* dynamicShapes[] = {"Box", "Sphere", "Cylinder", "ConvexMesh"};
    const char* staticShapes[] = {"Box", "Sphere", "Cylinder", "ConvexMesh", "TriangleList"};
    std::vector<PairCase> cases;
    for (const char* falling : dynamicShapes) {
        for (const char* other : staticShapes) {
            cases.push_back({falling, other, true});
        }
        for (const char* other : dynamicShapes) {
            cases.push_back({falling, other, false});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeMatrixTest, ::testing::ValuesIn(AllPairs()),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

} // namespace
} // namespace PhysicsTest
