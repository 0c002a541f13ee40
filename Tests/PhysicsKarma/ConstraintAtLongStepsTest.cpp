// A body under a "Constraint" in frames longer than the universe steps at once (run as parts):
// it is held to its limits after every part, as at the usual frame times, not only at the end
// of the frame.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

#include <string>

namespace PhysicsTest {
namespace {

class ConstraintAtLongStepsTest : public MeshFloorTest,
                                  public ::testing::WithParamInterface<float> {};

// A 2 m crate kept 3 m above a slab (its middle at y 4 or higher) over a ball lying on the slab
// under its edge,
// for three seconds of frames as long as the step: the crate is at y 4 after every frame and the
// ball, 2 m under it, is never touched. Before, in frames of half a second the crate fell the
// whole frame's way before it was held, onto the ball, and knocked it away.
TEST_P(ConstraintAtLongStepsTest, HoldsTheBodyAfterEveryPartOfAFrame)
{
    const float step = GetParam();
    universe->SetTreshold(step);
    Floor("Box", 1);
    auto ball = Dynamic("Ball", Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), "Sphere", 0.9f,
                        0.5f, 0.0f);
    auto crate = HeldCrate();
    const int frames = static_cast<int>(3.0f / step + 0.5f);
    for (int f = 1; f <= frames; ++f) {
        Run(1, step);
        ASSERT_NEAR(Height(*crate), 4.0f, 1e-3f) << "frame " << f;
        ASSERT_NEAR(ball->transform(3, 0), 0.9f, 1e-3f) << "frame " << f;
        ASSERT_NEAR(ball->transform(3, 2), 0.0f, 1e-3f) << "frame " << f;
        ASSERT_NEAR(Height(*ball), 0.5f, 0.01f) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, ConstraintAtLongStepsTest, ::testing::Values(0.02f, 0.2f, 0.5f),
                         [](const auto& info) {
                             return "Step" + std::to_string(static_cast<int>(
                                                 info.param * 1000.0f + 0.5f)) +
                                    "ms";
                         });

} // namespace
} // namespace PhysicsTest
