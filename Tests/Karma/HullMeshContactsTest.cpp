// A box on a fine floor mesh meets it at its own corners: the mesh's corners inside a flat
// stretch under it make no contacts of their own, while a corner poking up from the floor still
// holds the box.

#include "Karma/GridFloor.h"
#include "Karma/KitFixture.h"
#include "Karma/KitState.h"

#include <cmath>
#include <string>
#include <vector>

namespace KarmaTest {
namespace {

using Grid = GridFloor<40, 5>;
constexpr int Cells = Grid::Cells;

class HullMeshContactsTest : public KitFixture {
protected:
    // `uneven`: how far every other corner stands up.
    McdModelID Floor(bool spike, float uneven = 0.0f)
    {
        Grid::Make(spike, uneven);
        const float lowest[3] = {-5, 0, -5};
        const float highest[3] = {5, 0.02f, 5};
        return Fixed(McdTriangleListCreate(framework, lowest, highest, 2 * Cells * Cells,
                                    &Grid::Triangles),
              0.0f, 0.0f, 0.0f);
    }

    // The contacts the box's pair with the floor has after one collision pass.
    std::vector<dContactGeom> ContactsAt(McdModelID box)
    {
        McdModelPairContainer pairs = FirstPairs(1.0f / 30.0f);
        MstHandleCollisions(&pairs, space, world, bridge);
        for (int i = 0; i < pairs.count; ++i) {
            const McdModelPairID pair = pairs.pairs[i];
            if ((pair->model1 == box || pair->model2 == box) && pair->responseData != nullptr) {
                return pair->responseData->contacts;
            }
        }
        return {};
    }
    int ContactsOf(McdModelID box) { return static_cast<int>(ContactsAt(box).size()); }
};

// A 3 m crate resting on the floor stands over 144 of the mesh's corners, all in one plane
// under its bottom: it touches the mesh at its four bottom corners only. Before, every one of
// those corners made a contact, of which the pair kept eight; a 20 m crate on a floor of 13 cm
// cells made 135,000 of them each step.
TEST_F(HullMeshContactsTest, CrateOnALevelFineMeshTouchesItAtItsCornersOnly)
{
    Floor(false);
    McdModelID crate = Dynamic(McdBoxCreate(framework, 3.0f, 1.0f, 3.0f), 0.1f, 0.5f, 0.1f);
    EXPECT_EQ(ContactsOf(crate), 4);
}

// A corner of the mesh standing 2 cm up under the middle of a crate is no part of a flat
// stretch: it still holds the crate up, which rests on it tilted, not on the floor.
TEST_F(HullMeshContactsTest, CornerPokingUpUnderACrateHoldsItUp)
{
    Floor(true);
    McdModelID crate = Dynamic(McdBoxCreate(framework, 3.0f, 1.0f, 3.0f), 0.1f, 0.515f, 0.1f);
    EXPECT_GE(ContactsOf(crate), 1);
    for (int i = 0; i < 100; ++i) {
        Step(1.0f / 30.0f);
    }
    // Resting on the spike and two of its bottom corners, the crate's middle stands above
    // where it would lie flat on the floor.
    const float* pose = MdtBodyGetTransformPtr(McdModelGetBody(crate));
    EXPECT_GT(pose[13], 0.5f + 0.004f);
    EXPECT_LT(pose[13], 0.5f + 0.03f);
}

// A crate rocking on a floor a fraction of a millimetre uneven, tilted half a degree one way and
// then the other, touches it only along whichever edge is down: it keeps no contact at the edge
// it lifted, which stands 9 mm above the floor. Before, those were kept from the step before,
// and a small crate settling on an uneven floor mesh came to rest propped up on them.
TEST_F(HullMeshContactsTest, CrateRockingOnAnUnevenFloorKeepsNoContactAtTheEdgeItLifted)
{
    Floor(false, 0.0002f);
    for (const char* shape : {"box", "hull"}) {
        SCOPED_TRACE(shape);
        const float corners[8][3] = {{-0.5f, -0.05f, -0.5f}, {0.5f, -0.05f, -0.5f},
                                     {-0.5f, -0.05f, 0.5f},  {0.5f, -0.05f, 0.5f},
                                     {-0.5f, 0.05f, -0.5f},  {0.5f, 0.05f, -0.5f},
                                     {-0.5f, 0.05f, 0.5f},   {0.5f, 0.05f, 0.5f}};
        const McdGeometryID geometry =
            std::string(shape) == "box"
                ? McdBoxCreate(framework, 1.0f, 0.1f, 1.0f)
                : McdConvexMeshCreateHull(framework, corners, 8, 0.0f);
        const McdModelID crate = Dynamic(geometry, 0.1f, 0.0f, 0.1f);
        const MdtBodyID body = McdModelGetBody(crate);
        // Half a degree about z, its lower edge's corners half a millimetre into the floor.
        const float half = 0.25f * 3.14159265f / 180.0f;
        const float height = 0.05f * std::cos(2.0f * half) + 0.5f * std::sin(2.0f * half);
        for (const float side : {1.0f, -1.0f, 1.0f}) {
            MdtBodySetQuaternion(body, std::cos(half), 0.0f, 0.0f, side * std::sin(half));
            MdtBodySetPosition(body, 0.1f, height - 0.0005f, 0.1f);
            const std::vector<dContactGeom> contacts = ContactsAt(crate);
            EXPECT_FALSE(contacts.empty()) << side;
            // Turned the positive way about z, its edge towards -x is down.
            for (const dContactGeom& c : contacts) {
                EXPECT_GT(-side * (c.pos[0] - 0.1f), 0.25f) << side;
            }
        }
        McdSpaceRemoveModel(space, crate);
    }
}

// The search of the floor's grid answers the triangles whose box meets the box asked about,
// each once and in the order of the list, as a walk through every triangle finds them: for a
// box within one cell of the grid, across several, over the whole floor (read off its marks),
// beside it, and for the triangles round the spike alone (by the grid, and by the list of them
// for a box over more cells than there are such triangles).
TEST_F(HullMeshContactsTest, TrianglesNearABoxAreThoseMeetingItInTheOrderOfTheList)
{
    const McdModelID floor = Floor(true);
    ASSERT_NE(floor, nullptr);
    const KarmaKit::MeshInWorld& mesh = KarmaKit::TrianglesOf(*floor);
    ASSERT_EQ(mesh.triangles.size(), 2u * Cells * Cells);
    struct Search {
        const char* name;
        dReal lowest[3];
        dReal highest[3];
        bool rough;
    };
    const Search searches[] = {
        {"within one cell", {1.01, -1, 1.01}, {1.02, 1, 1.02}, false},
        {"across cells", {-1.3, -1, 0.2}, {0.4, 0.01, 1.1}, false},
        {"whole floor", {-6, -1, -6}, {6, 1, 6}, false},
        {"beside the floor", {6, -1, 6}, {7, 1, 7}, false},
        {"on a corner of the grid", {-0.25, -1, -0.25}, {-0.25, 1, -0.25}, false},
        {"rough, round the spike", {-0.3, -1, -0.3}, {0.3, 1, 0.3}, true},
        {"rough, whole floor", {-6, -1, -6}, {6, 1, 6}, true},
    };
    std::vector<const KarmaKit::WorldTriangle*> near;
    for (const Search& s : searches) {
        std::vector<const KarmaKit::WorldTriangle*> walked;
        for (const KarmaKit::WorldTriangle& t : mesh.triangles) {
            bool meets = !s.rough || !(t.flat[0] && t.flat[1] && t.flat[2]);
            for (int a = 0; a < 3; ++a) {
                meets = meets && t.high[a] >= s.lowest[a] && t.low[a] <= s.highest[a];
            }
            if (meets) {
                walked.push_back(&t);
            }
        }
        KarmaKit::TrianglesNear(mesh, s.lowest, s.highest, s.rough, near);
        EXPECT_EQ(near, walked) << s.name;
        EXPECT_EQ(walked.empty(), std::string(s.name) == "beside the floor") << s.name;
    }
}

} // namespace
} // namespace KarmaTest
