// A heavy ball on crates: it touches a hull's corner at one point, and lying across a crate and
// a light box it leaves both where they stand.

#include "Karma/KitFixture.h"

#include <algorithm>
#include <cmath>

namespace KarmaTest {
namespace {

// A 2 m crate of 24 t on a stone floor (friction 0.6 of the push), as in a pile, and room for
// a 12.5 t ball of radius 1 and one more body.
class BallOnHullTest : public KitFixture {
protected:
    BallOnHullTest()
    {
        MdtContactParamsID stone = MstBridgeGetContactParams(bridge, 0, 0);
        MdtContactParamsSetType(stone, MdtContactTypeFriction2D);
        MdtContactParamsSetFrictionModel(stone, MdtFrictionModelNormalForce);
        MdtContactParamsSetFrictionCoeffecient(stone, 0.6f);
        Fixed(McdBoxCreate(framework, 40.0f, 2.0f, 40.0f), 0.0f, -1.0f, 0.0f);
        const float cube[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
        // Its top at y = 2, its sides at x = -1 and 1, z = -1 and 1.
        crate = Dynamic(McdConvexMeshCreateHull(framework, cube, 8, 0.0f), 0.0f, 1.0f, 0.0f);
        MstAutoSetMassProperties(crate, 3000.0f);
    }

    McdModelID Ball(float x, float y, float z)
    {
        McdModelID ball = Dynamic(McdSphereCreate(framework, 1.0f), x, y, z);
        MstAutoSetMassProperties(ball, 3000.0f);
        return ball;
    }

    float X(McdModelID model) { return MdtBodyGetTransformPtr(McdModelGetBody(model))[12]; }

    McdModelID crate = nullptr;
};

// A ball resting on the crate's corner, its centre 5 cm past it both ways, touches the crate at
// one point. ODE's test answered a contact for each face meeting at the corner, each pushing
// along its face: the ball lay on the top face carried on past the corner, and the side faces
// shoved it (and whatever lay beyond it) sideways.
TEST_F(BallOnHullTest, BallTouchesAHullCornerAtOnePoint)
{
    const float past = 0.05f;
    McdModelID ball = Ball(1.0f + past, 2.0f + std::sqrt(1.0f - 2 * past * past) - 0.001f,
                           1.0f + past);
    McdModelPairContainer pairs = FirstPairs(1.0f / 30.0f);
    MstHandleCollisions(&pairs, space, world, bridge);
    int found = 0;
    for (int i = 0; i < pairs.count; ++i) {
        const McdModelPairID pair = pairs.pairs[i];
        if ((pair->model1 == ball || pair->model2 == ball) &&
            (pair->model1 == crate || pair->model2 == crate)) {
            ASSERT_NE(pair->responseData, nullptr);
            EXPECT_EQ(MdtContactGroupGetCount(pair->responseData), 1);
            ++found;
        }
    }
    EXPECT_EQ(found, 1) << "the ball and the crate were not paired";
}

// The ball lies in the 45 cm gap between the crate and a 4 kg box 2 m high, on the edges of
// both: the edges push it up and a little apart, which the friction of the crate and the box on
// the floor holds many times over. In ten seconds neither the box nor the ball moves 3 cm (they
// settle by millimetres). The solver's friction gave way in proportion to the push, and the
// ball wedged the crate and the box apart at centimetres a second until it fell between them.
TEST_F(BallOnHullTest, BallAcrossCrateAndLightBoxRests)
{
    const float gap = 0.45f;
    McdModelID box =
        Dynamic(McdBoxCreate(framework, 2.0f, 2.0f, 2.0f), 1.0f + gap + 1.0f, 1.0f, 0.0f);
    MstAutoSetMassProperties(box, 0.5f);
    const float half = gap / 2;
    McdModelID ball = Ball(1.0f + half, 2.0f + std::sqrt(1.0f - half * half), 0.0f);
    const float boxAt = X(box);
    const float ballAt = X(ball);
    float boxMoved = 0.0f;
    float ballMoved = 0.0f;
    for (int i = 0; i < 300; ++i) {
        Step(1.0f / 30.0f);
        boxMoved = std::max(boxMoved, std::fabs(X(box) - boxAt));
        ballMoved = std::max(ballMoved, std::fabs(X(ball) - ballAt));
    }
    EXPECT_LT(boxMoved, 0.03f) << "the light box was pushed along the floor";
    EXPECT_LT(ballMoved, 0.03f) << "the ball rolled";
    EXPECT_GT(Height(ball), 2.9f) << "the ball fell between the crate and the box";
}

} // namespace
} // namespace KarmaTest
