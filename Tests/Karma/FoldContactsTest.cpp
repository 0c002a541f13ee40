// A body in the fold of one triangle list, standing on its floor and pressed into its wall: the
// contacts kept of it meet the wall where the body is pressed in deepest, as a wall mesh of its
// own would, however many more points it stands on the floor by.

#include "Karma/KitFixture.h"
#include "Karma/KitState.h"
#include "Karma/QuadTriangles.h"

#include <algorithm>
#include <vector>

namespace KarmaTest {
namespace {

// A floor at y = 0 facing up from x = -2 to the wall's face at x = 1, and the wall there facing
// -x, 2 m high: one triangle list.
int FoldTriangles(McdModelPairID pair, _McdUserTriangle* t, MeReal* box, MeReal radius,
                  int maximum)
{
    static float floor[4][3] = {{-2, 0, -2}, {-2, 0, 2}, {1, 0, -2}, {1, 0, 2}};
    static float up[3] = {0, 1, 0};
    const int count = QuadTriangles(t, maximum, floor, up);
    return count + WallTriangles(pair, t + count, box, radius, maximum - count);
}

using FoldContactsTest = KitFixture;

// An upright barrel (1 m across, 1 m tall) standing on the floor, 0.5 mm into it, and pressed
// 2 cm into the wall: its outline meets the floor by all 24 corners of its lower rim and the wall
// by the few at the front of both rims. The wall's contacts kept reach both rims at their
// deepest. (Chosen among the floor's as the points farthest apart, the upper rim's deepest was
// left out for one 3 mm deep beside it: pushed at the wall, the barrel turned about that one,
// rose onto its edge and went through the wall at its foot.)
TEST_F(FoldContactsTest, BarrelPressedIntoTheWallMeetsItAtBothRims)
{
    const float lowest[3] = {-2, 0, -2};
    const float highest[3] = {1, 2, 2};
    Fixed(McdTriangleListCreate(framework, lowest, highest, 4, &FoldTriangles), 0.0f, 0.0f,
          0.0f);
    const McdModelID barrel = Dynamic(McdCylinderCreate(framework, 0.5f, 1.0f),
                                      1.0f - 0.5f + 0.02f, 0.5f - 0.0005f, 0.0f);

    McdModelPairContainer pairs = FirstPairs(1.0f / 60.0f);
    MstHandleCollisions(&pairs, space, world, bridge);
    std::vector<dContactGeom> contacts;
    for (int i = 0; i < pairs.count; ++i) {
        const McdModelPairID pair = pairs.pairs[i];
        if ((pair->model1 == barrel || pair->model2 == barrel) && pair->responseData != nullptr) {
            contacts = pair->responseData->contacts;
        }
    }
    // The deepest contact with the wall at each rim, and whether it stands on the floor.
    dReal deepestLow = 0.0;
    dReal deepestHigh = 0.0;
    bool onTheFloor = false;
    for (const dContactGeom& c : contacts) {
        if (c.normal[1] > 0.99) {
            onTheFloor = true;
        }
        if (c.normal[0] < -0.99) {
            dReal& deepest = c.pos[1] < 0.5 ? deepestLow : deepestHigh;
            deepest = std::max(deepest, c.depth);
        }
    }
    EXPECT_TRUE(onTheFloor);
    EXPECT_GT(deepestLow, 0.019);
    EXPECT_GT(deepestHigh, 0.019);
}

} // namespace
} // namespace KarmaTest
