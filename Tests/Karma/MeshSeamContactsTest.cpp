// Where a wall mesh of its own stands on a floor mesh of its own, a crate pressed into both lies
// a hair past the edge of each: the wall's foot and the floor's end. Each mesh still meets the
// crate's corners there, so that the crate is held by its whole face, not by the corners over
// the triangles alone.

#include "Karma/KitFixture.h"
#include "Karma/KitState.h"
#include "Karma/QuadTriangles.h"

#include <ostream>
#include <string>
#include <vector>

namespace KarmaTest {
namespace {

// A floor at y = 0 facing up, from x = -2 to its end at the wall's face (x = 1).
int FloorTriangles(McdModelPairID, _McdUserTriangle* t, MeReal*, MeReal, int maximum)
{
    static float corners[4][3] = {{-2, 0, -2}, {-2, 0, 2}, {1, 0, -2}, {1, 0, 2}};
    static float up[3] = {0, 1, 0};
    return QuadTriangles(t, maximum, corners, up);
}

struct SeamCase {
    const char* name;
    bool wall;         // the wall's mesh, else the floor's
    const char* shape; // "box" or "hull"
};

void PrintTo(const SeamCase& c, std::ostream* os)
{
    *os << c.name;
}

class MeshSeamContactsTest : public KitFixture, public ::testing::WithParamInterface<SeamCase> {};

// A 1 m crate 2 mm into the wall and 0.5 mm into the floor, its lower corners at the wall 0.5 mm
// below the wall's foot and 2 mm past the floor's end: the mesh asked meets all four corners of
// the crate's face that it presses (before, the wall met the upper two only, and the floor the
// two away from the wall; pushed at the wall, a crate so held turned about the upper corners and
// went through it within a step).
TEST_P(MeshSeamContactsTest, MeetsEveryCornerOfTheFacePressedIntoIt)
{
    const SeamCase& c = GetParam();
    const float lowest[3] = {c.wall ? 1.0f : -2.0f, 0, -2};
    const float highest[3] = {1, c.wall ? 2.0f : 0.0f, 2};
    Fixed(McdTriangleListCreate(framework, lowest, highest, 2,
                                c.wall ? &WallTriangles : &FloorTriangles),
          0.0f, 0.0f, 0.0f);
    const float corners[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f},
                                 {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},
                                 {-0.5f, 0.5f, -0.5f},  {0.5f, 0.5f, -0.5f},
                                 {-0.5f, 0.5f, 0.5f},   {0.5f, 0.5f, 0.5f}};
    const McdGeometryID geometry = std::string(c.shape) == "box"
                                       ? McdBoxCreate(framework, 1.0f, 1.0f, 1.0f)
                                       : McdConvexMeshCreateHull(framework, corners, 8, 0.0f);
    const McdModelID crate = Dynamic(geometry, 1.0f - 0.5f + 0.002f, 0.5f - 0.0005f, 0.0f);

    McdModelPairContainer pairs = FirstPairs(1.0f / 60.0f);
    MstHandleCollisions(&pairs, space, world, bridge);
    std::vector<dContactGeom> contacts;
    for (int i = 0; i < pairs.count; ++i) {
        const McdModelPairID pair = pairs.pairs[i];
        if ((pair->model1 == crate || pair->model2 == crate) && pair->responseData != nullptr) {
            contacts = pair->responseData->contacts;
        }
    }
    ASSERT_EQ(contacts.size(), 4u);
    int atTheSeam = 0;
    for (const dContactGeom& contact : contacts) {
        // The way the mesh pushes the crate: out of the wall, or up out of the floor.
        EXPECT_NEAR(contact.normal[0], c.wall ? -1.0 : 0.0, 1e-4);
        EXPECT_NEAR(contact.normal[1], c.wall ? 0.0 : 1.0, 1e-4);
        EXPECT_GT(contact.depth, 0.0);
        atTheSeam += contact.pos[0] > 0.9 && contact.pos[1] < 0.1 ? 1 : 0;
    }
    EXPECT_EQ(atTheSeam, 2);
}

INSTANTIATE_TEST_SUITE_P(Seams, MeshSeamContactsTest,
                         ::testing::Values(SeamCase{"HullAtTheWall", true, "hull"},
                                           SeamCase{"HullOnTheFloor", false, "hull"},
                                           SeamCase{"BoxAtTheWall", true, "box"},
                                           SeamCase{"BoxOnTheFloor", false, "box"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace KarmaTest
