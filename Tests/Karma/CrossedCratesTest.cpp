// A crate lying face on face on another moving crate, turned across it: it is held up by the
// whole of the stretch where their faces meet, not by the few corners of either that lie over
// the other.

#include "Karma/KitFixture.h"

#include <cmath>

namespace KarmaTest {
namespace {

class CrossedCratesTest : public KitFixture {};

// A 2 m box lies on a 2 m hull crate standing on a fixed slab, turned 6 degrees across it and
// shifted 0.75 m to one side: two of its corners lie over the crate, and one of the crate's lies
// under it. Its centre lies 25 cm inside where the faces meet, and 23 cm outside the triangle of
// those three corners. Held by the corners alone, it tipped over the triangle's side and fell
// off the crate.
TEST_F(CrossedCratesTest, BoxTurnedAcrossAHullCrateStaysOnIt)
{
    Fixed(McdBoxCreate(framework, 20.0f, 2.0f, 20.0f), 0.0f, -1.0f, 0.0f);
    const float corners[8][3] = {{-1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, -1.0f},
                                 {-1.0f, -1.0f, 1.0f},  {1.0f, -1.0f, 1.0f},
                                 {-1.0f, 1.0f, -1.0f},  {1.0f, 1.0f, -1.0f},
                                 {-1.0f, 1.0f, 1.0f},   {1.0f, 1.0f, 1.0f}};
    Dynamic(McdConvexMeshCreateHull(framework, corners, 8, 0.0f), 0.0f, 1.0f, 0.0f);
    const McdModelID box = Dynamic(McdBoxCreate(framework, 2.0f, 2.0f, 2.0f), -0.75f, 3.0f, -0.1f);
    const MdtBodyID body = McdModelGetBody(box);
    // Turned about the upright so that its own x points 6 degrees from the crate's towards +z.
    const float half = 0.5f * -6.0f * 3.14159265f / 180.0f;
    MdtBodySetQuaternion(body, std::cos(half), 0.0f, std::sin(half), 0.0f);

    for (int i = 0; i < 120; ++i) {
        Step(1.0f / 60.0f);
    }
    const float* pose = MdtBodyGetTransformPtr(body);
    EXPECT_GT(pose[13], 2.95f) << "fell off the crate";
    // Its up axis still within about a degree of upright.
    EXPECT_GT(pose[5], 0.9998f) << "tipped over";
    EXPECT_NEAR(pose[12], -0.75f, 0.02f);
    EXPECT_NEAR(pose[14], -0.1f, 0.02f);
}

} // namespace
} // namespace KarmaTest
