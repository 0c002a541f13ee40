// A crate coming down fast whose step has ended a fraction of a millimetre above the floor lands
// on it at the next step as one further up does: it does not go on through the floor.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

#include "Karma/Mdt.h"

namespace PhysicsTest {
namespace {

struct NearTouch {
    const char* name;
    const char* floor;
    const char* shape;
    float gap;   // how far its face is above the floor (m)
    float speed; // how fast it comes down (m/s)
};

void PrintTo(const NearTouch& c, std::ostream* os)
{
    *os << c.name;
}

class NearTouchLandingTest : public MeshFloorTest,
                             public ::testing::WithParamInterface<NearTouch> {};

// A 1 m crate lying level, its face `gap` above the floor and coming down at `speed`, as a step
// of its fall may leave it. The first touch of its path lies within the two millimetres at which
// a pair counts as touching already, but the step's contacts find none there: let on for the
// whole step, it went 8 to 14 cm into the floor before its contacts pushed it back out. It
// sinks no deeper than a landing from higher up lets it.
TEST_P(NearTouchLandingTest, SinksNoDeeperThanTwoCentimetres)
{
    const NearTouch& c = GetParam();
    Floor(c.floor, 8);
    auto crate = Drawable("Crate", Cube, 3.1f, 0.5f + c.gap, 2.9f);
    MakeBody("CrateBody", "Crate", {{"GeometryType", std::string(c.shape)}});
    MdtBodySetLinearVelocity(bodies.back()->GetKitBody(), 0.0f, -c.speed, 0.0f);
    float deepest = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        Run(1, Step);
        deepest = std::max(deepest, 0.5f - Height(*crate));
    }
    EXPECT_LT(deepest, 0.02f);
}

const NearTouch Cases[] = {
    {"CrateOnBoxAt2mm5", "Box", "Box", 0.0005f, 2.5f},
    {"CrateOnBoxAt3mm9", "Box", "Box", 0.0002f, 3.9f},
    {"CrateOnTriangleListAt2mm5", "TriangleList", "Box", 0.0008f, 2.5f},
    {"CrateOnTriangleListAt3mm9", "TriangleList", "Box", 0.0005f, 3.9f},
    {"HullCrateOnBox", "Box", "ConvexMesh", 0.0005f, 3.2f},
    {"HullCrateOnTriangleList", "TriangleList", "ConvexMesh", 0.0005f, 3.2f},
};

INSTANTIATE_TEST_SUITE_P(Crates, NearTouchLandingTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace PhysicsTest
