// A barrel standing on its rim on a slab, or on a level floor mesh, touches it at the lowest
// point of the rim's circle, however it happens to be turned about its own axis; coming flat on
// its cap it touches it all round the rim.

#include "Karma/GridFloor.h"
#include "Karma/KitFixture.h"
#include "Karma/KitState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace KarmaTest {
namespace {

using Grid = GridFloor<40, 5>;
using Quaternion = std::array<float, 4>; // w, x, y, z

Quaternion Times(const Quaternion& a, const Quaternion& b)
{
    return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

// A turn by `degrees` about the unit axis.
Quaternion About(float x, float y, float z, float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    const float s = std::sin(half);
    return {std::cos(half), s * x, s * y, s * z};
}

constexpr float Radius = 0.4f;
constexpr float Length = 1.2f;

class RimContactsTest : public KitFixture, public ::testing::WithParamInterface<bool> {
protected:
    // A slab with its top at y = 0, or a level floor mesh of 25 cm cells there.
    void Floor(bool mesh)
    {
        if (mesh) {
            Grid::Make(false);
            const float lowest[3] = {-5, 0, -5};
            const float highest[3] = {5, 0, 5};
            Fixed(McdTriangleListCreate(framework, lowest, highest, 2 * Grid::Cells * Grid::Cells,
                                        &Grid::Triangles),
                  0.0f, 0.0f, 0.0f);
        } else {
            Fixed(McdBoxCreate(framework, 40.0f, 2.0f, 40.0f), 0.0f, -1.0f, 0.0f);
        }
    }

    // A 0.8 m barrel 1.2 m long turned `spin` degrees about its own axis, then tilted `tilt`
    // degrees from upright about a level axis aslant to x and z, its lower rim's lowest point
    // `depth` into the floor over (x, z). `lowest` gets that point.
    McdModelID Barrel(float spin, float tilt, float depth, float x, float z, dReal lowest[3])
    {
        const McdModelID barrel = Dynamic(McdCylinderCreate(framework, Radius, Length), x, 0, z);
        // Its own axis is its y: turned about it, then tilted.
        const float k = 1.0f / std::sqrt(1.0f + 0.3f * 0.3f);
        const Quaternion q = Times(About(k, 0.0f, 0.3f * k, tilt), About(0.0f, 1.0f, 0.0f, spin));
        const MdtBodyID body = McdModelGetBody(barrel);
        MdtBodySetQuaternion(body, q[0], q[1], q[2], q[3]);
        const float t = tilt * 3.14159265f / 180.0f;
        const float y = Length / 2 * std::cos(t) + Radius * std::sin(t) - depth;
        MdtBodySetPosition(body, x, y, z);
        // The axis up, and the way down across it.
        const Quaternion up =
            Times(Times(q, {0.0f, 0.0f, 1.0f, 0.0f}), {q[0], -q[1], -q[2], -q[3]});
        const dReal axis[3] = {up[1], up[2], up[3]};
        dReal down[3] = {axis[1] * axis[0], axis[1] * axis[1] - 1.0, axis[1] * axis[2]};
        const dReal across = std::sqrt(down[0] * down[0] + down[1] * down[1] + down[2] * down[2]);
        const dReal centre[3] = {x, y, z};
        for (int a = 0; a < 3; ++a) {
            lowest[a] = centre[a] - Length / 2 * axis[a] +
                        (across > 1e-9 ? Radius * down[a] / across : 0.0);
        }
        return barrel;
    }

    // The contacts the barrel's pair with the floor has after one collision pass.
    std::vector<dContactGeom> ContactsAt(McdModelID barrel)
    {
        McdModelPairContainer pairs = FirstPairs(1.0f / 30.0f);
        MstHandleCollisions(&pairs, space, world, bridge);
        for (int i = 0; i < pairs.count; ++i) {
            const McdModelPairID pair = pairs.pairs[i];
            if ((pair->model1 == barrel || pair->model2 == barrel) &&
                pair->responseData != nullptr) {
                return pair->responseData->contacts;
            }
        }
        return {};
    }
};

// Tilted 17 degrees and its rim 5 mm into a slab or a floor mesh, the barrel's deepest contact
// lies at the rim's lowest point, 5 mm deep, pushing straight up, whether it is turned 0, 11.25
// or 22.5 degrees about its axis. ODE's cylinder test takes a cap as an octagon: its deepest
// contact stood 12 to 17 cm to one side of the lowest point, by the barrel's turn, so that the
// barrel turned about another point than its rim's and barrels landing on their rims alike
// swung up differently.
TEST_P(RimContactsTest, RimTouchesAtItsLowestPointWhateverItsTurn)
{
    const bool mesh = GetParam();
    Floor(mesh);
    {
        for (const float spin : {0.0f, 11.25f, 22.5f}) {
            SCOPED_TRACE(std::string(mesh ? "mesh" : "slab") + ", turned " + std::to_string(spin));
            dReal lowest[3];
            const McdModelID barrel = Barrel(spin, 17.0f, 0.005f, 0.37f, -0.21f, lowest);
            const std::vector<dContactGeom> contacts = ContactsAt(barrel);
            ASSERT_FALSE(contacts.empty());
            const auto deepest = std::max_element(
                contacts.begin(), contacts.end(),
                [](const dContactGeom& a, const dContactGeom& b) { return a.depth < b.depth; });
            EXPECT_NEAR(deepest->depth, 0.005, 0.0005);
            const dReal off = std::hypot(deepest->pos[0] - lowest[0], deepest->pos[2] - lowest[2]);
            EXPECT_LT(off, 0.005) << "deepest contact " << off << " m off the lowest point";
            for (const dContactGeom& c : contacts) {
                EXPECT_GT(std::fabs(c.normal[1]), 0.999);
            }
            McdSpaceRemoveModel(space, barrel);
        }
    }
}

// Coming flat onto its cap (a twentieth of a degree off, half a millimetre in), the barrel
// touches at four points round its rim, a quarter turn apart, which stand it: their middle is
// the cap's middle.
TEST_P(RimContactsTest, CapComingFlatTouchesAllRoundTheRim)
{
    Floor(GetParam());
    for (const float spin : {0.0f, 11.25f, 22.5f}) {
        SCOPED_TRACE("turned " + std::to_string(spin));
        dReal lowest[3];
        const McdModelID barrel = Barrel(spin, 0.05f, 0.0005f, 0.37f, -0.21f, lowest);
        const std::vector<dContactGeom> contacts = ContactsAt(barrel);
        ASSERT_EQ(contacts.size(), 4u);
        dReal middle[3] = {0, 0, 0};
        for (const dContactGeom& c : contacts) {
            EXPECT_NEAR(std::hypot(c.pos[0] - 0.37, c.pos[2] + 0.21), Radius, 0.005);
            for (int a = 0; a < 3; ++a) {
                middle[a] += c.pos[a] / 4;
            }
        }
        EXPECT_LT(std::hypot(middle[0] - 0.37, middle[2] + 0.21), 0.005);
        McdSpaceRemoveModel(space, barrel);
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, RimContactsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OnAFloorMesh" : "OnASlab");
                         });

} // namespace
} // namespace KarmaTest
