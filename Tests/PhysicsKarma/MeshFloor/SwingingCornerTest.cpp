// A body touching the floor by one edge, its other edge just above the floor and swinging down
// fast onto it, is held where that edge meets the floor, on a floor mesh as on a slab.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

#include "Karma/Mdt.h"

namespace PhysicsTest {
namespace {

constexpr float Pi = 3.14159265f;

struct SwingCase {
    const char* name;
    const char* floor;
    const char* shape;
    float degrees; // how far the crate is turned from lying flat
};

void PrintTo(const SwingCase& c, std::ostream* os)
{
    *os << c.name;
}

class SwingingCornerTest : public MeshFloorTest, public ::testing::WithParamInterface<SwingCase> {};

// A crate (a box or a hull) lying a tenth of a degree from flat on the floor, touching it by its
// low edge, its high edge 1.7 mm above the floor (beyond the mesh's contact margin, within the
// 2 mm the step counts as touching), is set turning so that the high edge swings down at
// 1.5 m/s. Before, that edge was taken for touching and left to the contacts, of which it had
// none: it went 5.7 cm into the floor within the step. It is held where it meets the floor.
TEST_P(SwingingCornerTest, GoesNoDeeperThanTwoCentimetres)
{
    const SwingCase& c = GetParam();
    Frictionless();
    Floor(c.floor, 8);
    auto crate = Drawable("Crate", Cube, 3.0f, 0.0f, 3.0f);
    Turn(*crate, 0.0f, 0.0f, 1.0f, c.degrees);
    crate->transform(3, 1) = -LowestVertex(*crate);
    crate->position.y = crate->transform(3, 1);
    MakeBody("CrateBody", "Crate", {{"GeometryType", std::string(c.shape)}});
    // Its high edge swings down at 1.5 m/s, its low edge rises as fast off the floor.
    MdtBodySetAngularVelocity(bodies.back()->GetKitBody(), 0.0f, 0.0f, -3.0f);
    float deepest = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        Run(1, Step);
        deepest = std::max(deepest, -LowestVertex(*crate));
    }
    EXPECT_LT(deepest, 0.02f);
}

const SwingCase Swings[] = {{"CrateOnTriangleList", "TriangleList", "Box", 0.1f},
                            {"CrateOnBox", "Box", "Box", 0.1f},
                            {"HullCrateOnTriangleList", "TriangleList", "ConvexMesh", 0.1f},
                            {"HullCrateOnBox", "Box", "ConvexMesh", 0.1f}};

INSTANTIATE_TEST_SUITE_P(Crates, SwingingCornerTest, ::testing::ValuesIn(Swings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace PhysicsTest
