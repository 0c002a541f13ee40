// A model's hull in the world is kept for its pose: it follows the body moved or turned between
// two questions. A cylinder lying on its round over a smooth floor mesh stands on no cap there,
// so its outline's contacts need not be found first; standing on a cap, or over a corner
// poking up from the floor, they are.

#include "Karma/GridFloor.h"
#include "Karma/KitFixture.h"
#include "Karma/KitState.h"

#include <array>
#include <cmath>
#include <vector>

namespace KarmaTest {
namespace {

using Grid = GridFloor<20, 2>;
constexpr int Cells = Grid::Cells;

class HullInWorldTest : public KitFixture {
protected:
    McdModelID Floor(bool spike)
    {
        Grid::Make(spike);
        const float lowest[3] = {-2, 0, -2};
        const float highest[3] = {2, 0.02f, 2};
        return Fixed(McdTriangleListCreate(framework, lowest, highest, 2 * Cells * Cells,
                                           &Grid::Triangles),
                     0.0f, 0.0f, 0.0f);
    }
};

using Corners = std::vector<std::array<dReal, 3>>;

// Each corner of `b` lies `offset` from the same corner of `a`.
void ExpectMovedBy(const Corners& a, const Corners& b, const dReal offset[3])
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b[i][k] - a[i][k], offset[k], 1e-6) << "corner " << i << " axis " << k;
        }
    }
}

// Asked again with the body moved, and then turned, the corners are those of the new pose, not
// the ones kept for the old one; asked twice at one pose they are the same.
TEST_F(HullInWorldTest, CornersFollowTheBodyMovedAndTurnedBetweenQuestions)
{
    const McdModelID crate = Dynamic(McdBoxCreate(framework, 2.0f, 1.0f, 0.5f), 1.0f, 2.0f, 3.0f);
    const MdtBodyID body = McdModelGetBody(crate);
    const Corners first = KarmaKit::HullCorners(*crate);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(KarmaKit::HullCorners(*crate), first);

    MdtBodySetPosition(body, 1.5f, 1.0f, 3.25f);
    const dReal moved[3] = {0.5, -1.0, 0.25};
    ExpectMovedBy(first, KarmaKit::HullCorners(*crate), moved);

    // A quarter turn about y: the 2 m side now lies along z, the 0.5 m one along x.
    const float half = 0.25f * 3.14159265f;
    MdtBodySetQuaternion(body, std::cos(half), 0.0f, std::sin(half), 0.0f);
    dReal low[3] = {1e30, 1e30, 1e30};
    dReal high[3] = {-1e30, -1e30, -1e30};
    for (const auto& c : KarmaKit::HullCorners(*crate)) {
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], c[k]);
            high[k] = std::max(high[k], c[k]);
        }
    }
    EXPECT_NEAR(high[0] - low[0], 0.5, 1e-5);
    EXPECT_NEAR(high[1] - low[1], 1.0, 1e-5);
    EXPECT_NEAR(high[2] - low[2], 2.0, 1e-5);
    EXPECT_NEAR((high[0] + low[0]) / 2, 1.5, 1e-5);
    EXPECT_NEAR((high[2] + low[2]) / 2, 3.25, 1e-5);
}

// A kit cylinder's axis is the body's y: set down unturned it stands on a cap, turned a quarter
// about x it lies on its round along z. Lying on the smooth floor it cannot stand on a cap, and
// every contact of its outline pushes across its axis; standing, or lying over the corner
// poking up, it may.
TEST_F(HullInWorldTest, OnlyACylinderThatMayStandOnACapHasItsOutlineSearchedFirst)
{
    struct Case {
        const char* name;
        bool spike;
        bool standing;
        bool mayStand;
    };
    const Case cases[] = {
        {"lying on a smooth floor", false, false, false},
        {"standing on a cap", false, true, true},
        {"lying over a corner poking up", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const McdModelID floor = Floor(c.spike);
        const float radius = 0.3f;
        const float length = 1.0f;
        // Its lowest points half a millimetre into the floor.
        const float y = (c.standing ? length / 2 : radius) - 0.0005f;
        const McdModelID barrel =
            Dynamic(McdCylinderCreate(framework, radius, length), 0.05f, y, 0.05f);
        const MdtBodyID body = McdModelGetBody(barrel);
        if (!c.standing) {
            const float half = 0.25f * 3.14159265f;
            MdtBodySetQuaternion(body, std::cos(half), std::sin(half), 0.0f, 0.0f);
        }
        constexpr dReal Margin = 0.001;
        EXPECT_EQ(KarmaKit::MayStandOnACap(*barrel, *floor, Margin), c.mayStand);
        dContactGeom found[8];
        const int count = KarmaKit::HullMeshContacts(*barrel, *floor, found, 8, Margin);
        EXPECT_GT(count, 0);
        // Its axis: along y standing, along z lying (the quarter turn about x takes y there).
        const dReal axis[3] = {0.0, c.standing ? 1.0 : 0.0, c.standing ? 0.0 : 1.0};
        bool allAcross = true;
        for (int i = 0; i < count; ++i) {
            const dReal* n = found[i].normal;
            allAcross =
                allAcross && std::fabs(axis[0] * n[0] + axis[1] * n[1] + axis[2] * n[2]) < 0.99;
        }
        if (!c.mayStand) {
            EXPECT_TRUE(allAcross);
        }
        if (c.standing) {
            EXPECT_FALSE(allAcross);
        }
        McdSpaceRemoveModel(space, barrel);
        McdSpaceRemoveModel(space, floor);
    }
}

} // namespace
} // namespace KarmaTest
