// A short stack left standing stays level: three 1 m hull cubes stacked on a floor mesh or on a
// box slab hold still for minutes, each cube where it was set and square on the one below.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

struct Stack {
    const char* name;
};

const Stack Stacks[] = {{"HullCubes"}};

class LevelStackTest : public MeshFloorTest,
                       public ::testing::WithParamInterface<OnFloor<Stack>> {};

// Three cubes at 30 Hz for ten minutes: every cube stays within 0.2 degrees of level, and its
// middle within 2 mm of 1 m above the middle of the cube under it (0.5 m above the floor for the
// lowest): square on it, not propped up. A cube rocking on the one below lifts one side of it a little; the
// lower cube's corners under that side must push only as far as they are really in the upper
// one, or they prop the lifted side up a little more each time it rocks.
TEST_P(LevelStackTest, EachCubeStaysLevel)
{
    Floor(GetParam().floor, 20);
    Rough(0.5f);
    const Box<float> cube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> stack;
    for (int k = 0; k < 3; ++k) {
        stack.push_back(Dynamic("Cube" + std::to_string(k), cube, "ConvexMesh", 0.0f,
                                0.5f + float(k), 0.0f));
    }
    Run(18000, Step);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("cube " + std::to_string(k));
        EXPECT_LT(Tilt(*stack[k]), 0.2f);
        const float under = k == 0 ? -0.5f : Height(*stack[k - 1]);
        EXPECT_NEAR(Height(*stack[k]) - under, 1.0f, 0.002f);
    }
}

INSTANTIATE_TEST_SUITE_P(Stacks, LevelStackTest, ::testing::ValuesIn(OnBothFloors(Stacks)),
                         [](const auto& info) { return FloorCaseName(info.param); });

} // namespace
} // namespace PhysicsTest
