// A crate pushed hard against a wall mesh, leaning on it by its upper edge with its lower corners
// a millimetre off the wall: the push turns it about the upper edge, and its step is held short
// of bringing the lower corners through the wall.

#include "Karma/KitFixture.h"
#include "Karma/KitState.h"
#include "Karma/QuadTriangles.h"

#include <cmath>

namespace KarmaTest {
namespace {

class PushedTippingTest : public KitFixture {};

// Its upper corners 0.5 mm into the wall and its lower ones 1 mm off it, a 1 m hull crate pushed
// at 3,000 m/s^2 has contacts at its upper corners only. Before, the lower corners, within 2 mm
// of the contacts' plane, counted as held by the wall, and the crate was stepped the whole 1/60 s:
// turned about its upper edge, it came 5 cm into the wall.
TEST_F(PushedTippingTest, HeldShortWhileItsLowerCornersAreOffTheWall)
{
    const float lowest[3] = {1, 0, -2};
    const float highest[3] = {1, 2, 2};
    Fixed(McdTriangleListCreate(framework, lowest, highest, 2, &WallTriangles), 0.0f, 0.0f,
          0.0f);
    const float corners[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f},
                                 {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},
                                 {-0.5f, 0.5f, -0.5f},  {0.5f, 0.5f, -0.5f},
                                 {-0.5f, 0.5f, 0.5f},   {0.5f, 0.5f, 0.5f}};
    const McdModelID crate = Dynamic(McdConvexMeshCreateHull(framework, corners, 8, 0.0f),
                                     1.0f - 0.5f - 0.00025f, 1.0f, 0.0f);
    const MdtBodyID body = McdModelGetBody(crate);
    // Turned about z so that its face to the wall leans in at the top by 1.5 mm.
    const float half = 0.5f * std::asin(0.0015f);
    MdtBodySetQuaternion(body, std::cos(half), 0.0f, 0.0f, -std::sin(half));
    MdtBodyAddForce(body, MdtBodyGetMass(body) * 3000.0f, 0.0f, 0.0f);

    const float step = 1.0f / 60.0f;
    McdModelPairContainer pairs = FirstPairs(step);
    MstHandleCollisions(&pairs, space, world, bridge);
    int found = 0;
    for (int i = 0; i < pairs.count; ++i) {
        const McdModelPairID pair = pairs.pairs[i];
        if (pair->responseData == nullptr) {
            continue;
        }
        ++found;
        const std::vector<dContactGeom>& contacts = pair->responseData->contacts;
        ASSERT_EQ(contacts.size(), 2u);
        for (const dContactGeom& c : contacts) {
            EXPECT_GT(c.pos[1], 1.4); // the upper corners
        }
        EXPECT_LT(McdPairSafeTime(pair, step), step / 2);
    }
    EXPECT_EQ(found, 1);
}

} // namespace
} // namespace KarmaTest
