// The kit's tables and limits, pair handling, material callbacks and segment queries.

#include "Karma/KitFixture.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace KarmaTest {
namespace {

using LimitsTest = KitFixture;

// Creation returns null for a zero body count and for a null sizes pointer. It succeeds with the
// default sizes, and that universe is destroyed by hand because this test has no fixture.
TEST(KitUniverseTest, CreationFailsForSizesThatAreNotPositive)
{
    MstUniverseSizes sizes = MstUniverseDefaultSizes;
    sizes.dynamicsBodiesMaxCount = 0;
    EXPECT_EQ(MstUniverseCreate(&sizes), nullptr);
    EXPECT_EQ(MstUniverseCreate(nullptr), nullptr);
    MstUniverseID universe = MstUniverseCreate(&MstUniverseDefaultSizes);
    ASSERT_NE(universe, nullptr);
    // A new world switches resting bodies off automatically until told otherwise.
    EXPECT_TRUE(MdtWorldGetAutoDisable(MstUniverseGetWorld(universe)));
    MstUniverseDestroy(universe);
}

// The fixture caps the world at three bodies. Destroying one frees a slot, so the count falls to
// two and a new create succeeds.
TEST_F(LimitsTest, WorldHoldsAtMostItsBodiesAndMakesRoomWhenOneGoes)
{
    MdtBodyID bodies[3];
    for (MdtBodyID& body : bodies) {
        body = MdtBodyCreate(world);
        ASSERT_NE(body, nullptr);
    }
    // This would be a fourth body, past dynamicsBodiesMaxCount of 3, so it is refused.
    EXPECT_EQ(MdtBodyCreate(world), nullptr);
    MdtBodyDestroy(bodies[1]);
    EXPECT_EQ(MdtWorldGetBodyCount(world), 2);
    EXPECT_NE(MdtBodyCreate(world), nullptr);
}

// With materialsMaxCount set to 4, ids are handed out as 1 to 4 in turn, and the fifth request
// returns -1.
TEST_F(LimitsTest, MaterialIdsCountFromOneUpToTheTable)
{
    EXPECT_EQ(MstBridgeGetNewMaterial(bridge), 1);
    EXPECT_EQ(MstBridgeGetNewMaterial(bridge), 2);
    EXPECT_EQ(MstBridgeGetNewMaterial(bridge), 3);
    EXPECT_EQ(MstBridgeGetNewMaterial(bridge), 4);
    EXPECT_EQ(MstBridgeGetNewMaterial(bridge), -1);
}

// Returning 1 keeps the pair's contacts; Record below returns sResult, and 0 drops them.
int Keep(McdIntersectResult*, MdtContactGroupID)
{
    return 1;
}

TEST_F(LimitsTest, PairCallbacksAndParametersAreOnePerUnorderedPairInsideTheTable)
{
    // Set as (2, 1) and read back as (1, 2): both orders of an unordered pair share one slot.
    MstBridgeSetPerPairCB(bridge, 2, 1, &Keep);
    EXPECT_EQ(MstBridgeGetPerPairCB(bridge, 1, 2), &Keep);
    EXPECT_EQ(MstBridgeGetPerPairCB(bridge, 1, 1), nullptr);
    // Id 5 lies past the four materials, so this set is ignored and the get returns null. Contact
    // params likewise give null for 5 or for a negative id.
    MstBridgeSetPerPairCB(bridge, 1, 5, &Keep);
    EXPECT_EQ(MstBridgeGetPerPairCB(bridge, 1, 5), nullptr);
    EXPECT_EQ(MstBridgeGetContactParams(bridge, 5, 1), nullptr);
    EXPECT_EQ(MstBridgeGetContactParams(bridge, -1, 1), nullptr);
    MdtContactParamsID p = MstBridgeGetContactParams(bridge, 1, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MstBridgeGetContactParams(bridge, 2, 1), p);
    // SetFriction sets both primary and secondary friction, so the 5 set just before becomes 3.
    MdtContactParamsSetPrimaryFriction(p, 5.0f);
    MdtContactParamsSetFriction(p, 3.0f);
    EXPECT_FLOAT_EQ(p->primaryFriction, 3.0f);
    EXPECT_FLOAT_EQ(p->secondaryFriction, 3.0f);
    // Reset brings the params back to the values of a default-constructed MdtContactParams.
    MdtContactParamsReset(p);
    EXPECT_FLOAT_EQ(p->primaryFriction, MdtContactParams().primaryFriction);
}

// Filled by Record on every call. Each test that reads it resets it first, because the global
// outlives each fixture.
struct Calls {
    int count = 0;
    int contacts = 0;
    McdModelID first = nullptr;
    McdModelID second = nullptr;
};
Calls sCalls;
// What Record returns: 1 keeps the contacts and 0 drops them. A test that sets 0 puts it back to 1
// before it ends.
int sResult = 1;

int Record(McdIntersectResult* result, MdtContactGroupID group)
{
    ++sCalls.count;
    sCalls.contacts = MdtContactGroupGetCount(group);
    sCalls.first = result->pair->model1;
    sCalls.second = result->pair->model2;
    return sResult;
}

TEST_F(LimitsTest, MaterialCallbackSeesOverlappingPairsAndDroppingContactsLetsBodiesPass)
{
    sCalls = Calls();
    // With 0, the callback drops every contact the pair would get.
    sResult = 0;
    const int material = MstBridgeGetNewMaterial(bridge);
    MstBridgeSetPerPairCB(bridge, material, material, &Record);
    McdModelID floor = Fixed(McdBoxCreate(framework, 20.0f, 1.0f, 20.0f), 0.0f, -0.5f, 0.0f);
    // The ball has radius 0.5 and its middle is at y 0.45, so its lowest point is at -0.05, 5 cm
    // into the floor's top at y 0. The first step therefore makes contacts.
    McdModelID ball = Dynamic(McdSphereCreate(framework, 0.5f), 0.0f, 0.45f, 0.0f);
    McdModelSetMaterial(floor, material);
    McdModelSetMaterial(ball, material);
    Step(0.02f);
    // One overlapping pair gives one callback in the step.
    EXPECT_EQ(sCalls.count, 1);
    EXPECT_GT(sCalls.contacts, 0);
    // Either model may come first in the pair.
    EXPECT_TRUE((sCalls.first == ball && sCalls.second == floor) ||
                (sCalls.first == floor && sCalls.second == ball));
    for (int i = 0; i < 30; ++i) {
        Step(0.02f);
    }
    // Every contact dropped: the ball fell through the floor.
    EXPECT_LT(Height(ball), -0.5f);
    // Restored so that later tests in the same process see contacts kept.
    sResult = 1;
}

TEST_F(LimitsTest, TwoFixedModelsGetNoContactGroupAndNoCallback)
{
    sCalls = Calls();
    // The callback is registered for material 0. The two boxes overlap by half, yet neither has a
    // body, so no contact group is made and Record is never called.
    MstBridgeSetPerPairCB(bridge, 0, 0, &Record);
    Fixed(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.0f, 0.0f, 0.0f);
    Fixed(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.5f, 0.0f, 0.0f);
    Step(0.02f);
    EXPECT_EQ(sCalls.count, 0);
}

TEST_F(LimitsTest, PairsComeInBatchesAndEveryBodySafeTimeIsUnlimitedAfterAStep)
{
    MstUniverseSizes sizes = MstUniverseDefaultSizes;
    MstUniverseID big = MstUniverseCreate(&sizes);
    McdFrameworkID f = MstUniverseGetFramework(big);
    McdSpaceID s = MstUniverseGetSpace(big);
    // The identity pose, shared by all ten boxes. It stays alive until the universe is destroyed.
    float pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Ten overlapping boxes at one place: 45 pairs, more than one batch.
    for (int i = 0; i < 10; ++i) {
        MstFixedModelCreate(big, McdBoxCreate(f, 1.0f, 1.0f, 1.0f), pose);
    }
    McdSpacePathUpdate(s, 0.02f);
    McdSpacePairIterator iterator;
    McdSpacePairIteratorBegin(s, &iterator);
    McdModelPairContainer pairs;
    int total = 0;
    int batches = 0;
    bool more = true;
    while (more) {
        McdModelPairContainerReset(&pairs);
        // GetPairs returns nonzero while more pairs remain after this batch, so the loop counts
        // the final batch too.
        more = McdSpaceGetPairs(s, &iterator, &pairs) != 0;
        total += pairs.count;
        ++batches;
    }
    // Ten boxes all overlapping give 10 × 9 / 2 = 45 pairs.
    EXPECT_EQ(total, 45);
    // Two batches means the container holds fewer than 45 pairs.
    EXPECT_EQ(batches, 2);
    MstUniverseDestroy(big);

    // Back in the fixture's world: a safe time lowered to 1 ms returns to FLT_MAX after a step.
    // Step must therefore lower it again from the pairs every frame.
    MdtBodyID body = MdtBodyCreate(world);
    MdtBodySetSafeTime(body, 0.001f);
    EXPECT_FLOAT_EQ(MdtBodyGetSafeTime(body), 0.001f);
    MdtWorldStep(world, 0.02f);
    EXPECT_EQ(MdtBodyGetSafeTime(body), FLT_MAX);
}

// The pairs come in the order the models were inserted, each with the one inserted first as its
// first model, wherever the models lie: the solver takes the contacts in this order, and a light
// body wedged between two heavy ones gave way when a hair's move changed it.
TEST(KitPairOrderTest, PairsComeInTheOrderOfTheModelsWhereverTheyLie)
{
    // The positive and negative spacing put the first-inserted box at one end of the row or at the
    // other.
    for (const float spacing : {0.3f, -0.3f}) {
        MstUniverseSizes sizes = MstUniverseDefaultSizes;
        MstUniverseID universe = MstUniverseCreate(&sizes);
        McdFrameworkID f = MstUniverseGetFramework(universe);
        // A row of six boxes 1 m wide, 0.3 m apart (each overlaps the three on either side), the
        // first inserted at one end or at the other. A fixed model keeps its pose's address.
        std::array<std::array<float, 16>, 6> poses;
        std::vector<McdModelID> models;
        for (int i = 0; i < 6; ++i) {
            // Translation goes in entries 12 to 14. With a spacing of 0.3 and 1 m boxes, boxes i
            // and j overlap when |i − j| × 0.3 < 1, which means up to 3 apart. That gives 5 + 4 +
            // 3 = 12 pairs. The y offset of 0.1 on odd boxes keeps them overlapping in height.
            poses[i] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, spacing * float(i), 0,
                        0.1f * float(i % 2), 1};
            models.push_back(MstFixedModelCreate(universe, McdBoxCreate(f, 1.0f, 1.0f, 1.0f),
                                                 poses[i].data()));
        }
        // A model's rank is its index in insertion order.
        const auto rank = [&models](McdModelID m) {
            return std::find(models.begin(), models.end(), m) - models.begin();
        };
        McdSpaceID space = MstUniverseGetSpace(universe);
        McdSpacePathUpdate(space, 0.02f);
        McdSpacePairIterator iterator;
        McdSpacePairIteratorBegin(space, &iterator);
        McdModelPairContainer pairs;
        McdModelPairContainerReset(&pairs);
        McdSpaceGetPairs(space, &iterator, &pairs);
        ASSERT_EQ(pairs.count, 12) << spacing;
        for (int i = 0; i < pairs.count; ++i) {
            const auto ranks = std::make_pair(rank(pairs.pairs[i]->model1),
                                              rank(pairs.pairs[i]->model2));
            // Within each pair, the model inserted first is model1.
            EXPECT_LT(ranks.first, ranks.second) << spacing << " " << i;
            if (i > 0) {
                // Pairs are in strictly increasing order of their (model1, model2) ranks.
                EXPECT_LT(std::make_pair(rank(pairs.pairs[i - 1]->model1),
                                         rank(pairs.pairs[i - 1]->model2)),
                          ranks)
                    << spacing << " " << i;
            }
        }
        MstUniverseDestroy(universe);
    }
}

TEST_F(LimitsTest, LineSegmentGivesTheNearestModelAlongIt)
{
    // The near box's face is at z 2 − 0.5 = 1.5, so the hit lies 1.5 along the segment from the
    // origin. The box at z 5 lies behind it.
    McdModelID near = Fixed(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.0f, 0.0f, 2.0f);
    Fixed(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), 0.0f, 0.0f, 5.0f);
    const float start[3] = {0, 0, 0};
    const float end[3] = {0, 0, 10};
    McdLineSegIntersectResult result;
    ASSERT_TRUE(McdSpaceGetLineSegIntersection(space, start, end, &result));
    EXPECT_EQ(result.model, near);
    EXPECT_NEAR(result.distance, 1.5f, 1e-4f);
    const float away[3] = {10, 0, 0};
    // A segment along x misses both boxes, and result.model is set to null on the miss.
    EXPECT_FALSE(McdSpaceGetLineSegIntersection(space, start, away, &result));
    EXPECT_EQ(result.model, nullptr);
    // A segment of no length meets nothing.
    EXPECT_FALSE(McdSpaceGetLineSegIntersection(space, start, start, &result));
}

TEST_F(LimitsTest, GeometriesRefuseShapesWithoutVolumeOrWithBadSizes)
{
    // Four coplanar points have no volume, so no hull is made.
    const float flat[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    EXPECT_EQ(McdConvexMeshCreateHull(framework, flat, 4, 1.0f), nullptr);
    const float tetra[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    McdGeometryID hull = McdConvexMeshCreateHull(framework, tetra, 4, 1.0f);
    ASSERT_NE(hull, nullptr);
    float dims[3];
    McdGeometryGetDimensions(hull, dims);
    EXPECT_FLOAT_EQ(dims[0], 4.0f);
    // A negative box side, a NaN radius and a negative cylinder height each give null.
    EXPECT_EQ(McdBoxCreate(framework, -1.0f, 1.0f, 1.0f), nullptr);
    EXPECT_EQ(McdSphereCreate(framework, std::nanf("")), nullptr);
    EXPECT_EQ(McdCylinderCreate(framework, 1.0f, -2.0f), nullptr);
}

// A bare universe lacks the convex mesh type until it is registered. The fixture registers it in
// its constructor.
TEST(KitFrameworkTest, ConvexHullNeedsTheRegisteredType)
{
    MstUniverseID universe = MstUniverseCreate(&MstUniverseDefaultSizes);
    McdFrameworkID f = MstUniverseGetFramework(universe);
    const float tetra[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_FALSE(McdFrameworkHasType(f, "McdConvexMesh"));
    EXPECT_EQ(McdConvexMeshCreateHull(f, tetra, 4, 1.0f), nullptr);
    McdConvexMeshRegisterType(f);
    EXPECT_TRUE(McdFrameworkHasType(f, "McdConvexMesh"));
    EXPECT_NE(McdConvexMeshCreateHull(f, tetra, 4, 1.0f), nullptr);
    MstUniverseDestroy(universe);
}

} // namespace
} // namespace KarmaTest

namespace KarmaTest {
namespace {

// ODE aborts the process on boxes far out of range: such numbers are refused by the kit's
// setters, and a body thrown out of the world is put back where it was, at rest.
TEST_F(LimitsTest, NumbersOutOfTheWorldNeverReachTheSimulation)
{
    McdModelID ball = Dynamic(McdSphereCreate(framework, 0.5f), 0.0f, 10.0f, 0.0f);
    MdtBodyID body = McdModelGetBody(ball);
    const float nan = std::nanf("");
    // Both gravity settings are refused, so the fixture's -9.81 stays.
    MdtWorldSetGravity(world, 0.0f, 1e30f, 0.0f);
    MdtWorldSetGravity(world, nan, 0.0f, 0.0f);
    float gravity[3];
    MdtWorldGetGravity(world, gravity);
    EXPECT_FLOAT_EQ(gravity[1], -9.81f);
    // Each of these setters refuses its out-of-range or NaN value, so the ball stays at rest at
    // (0, 10, 0).
    MdtBodySetPosition(body, 1e30f, 0.0f, 0.0f);
    MdtBodySetPosition(body, nan, 0.0f, 0.0f);
    MdtBodyAddForce(body, 0.0f, 1e30f, 0.0f);
    MdtBodyAddTorque(body, nan, 0.0f, 0.0f);
    MdtBodySetLinearVelocity(body, 0.0f, -1e30f, 0.0f);
    MdtBodySetAngularVelocity(body, nan, 0.0f, 0.0f);
    MdtBodySetQuaternion(body, nan, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(McdBoxCreate(framework, 1e30f, 1.0f, 1.0f), nullptr);
    Step(0.02f);
    // One 0.02 s step under gravity lowers it by about 9.81 × 0.02 × 0.02 ≈ 0.004 m, within the
    // 0.01 allowed.
    EXPECT_NEAR(Height(ball), 10.0f, 0.01f);

    // Fast enough to leave the world within a step: kept at its last place, at rest.
    MdtBodySetLinearVelocity(body, 9e6f, 0.0f, 0.0f);
    for (int i = 0; i < 10; ++i) {
        Step(0.5f);
    }
    float p[3];
    MdtBodyGetPosition(body, p);
    // Both position and speed stay within 1e7, so the body was held back in the world.
    EXPECT_LT(std::fabs(p[0]), 1e7f);
    float v[3];
    MdtBodyGetLinearVelocity(body, v);
    EXPECT_LT(std::fabs(v[0]), 1e7f);
}

} // namespace
} // namespace KarmaTest
