// The automatic mass of a body from its geometry: a convex hull weighs its own volume times the
// density, turns with its own inertia and has its centre of mass at its own centroid.

#include "Karma/KitFixture.h"

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace KarmaTest {
namespace {

using Points = std::vector<std::array<float, 3>>;

Points Tetrahedron()
{
    return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}

// A square pyramid on the floor: its corners' middle lies at y 0.2, its centroid at y 0.25.
Points Pyramid()
{
    return {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0.5f, 1, 0.5f}};
}

// A ball of radius 1 about (0, 2, 0) drawn with 48 segments and 24 rings.
Points Ball()
{
    const float pi = 3.14159265f;
    Points points{{0, 3, 0}, {0, 1, 0}};
    for (int ring = 1; ring < 24; ++ring) {
        const float polar = pi * static_cast<float>(ring) / 24.0f;
        for (int segment = 0; segment < 48; ++segment) {
            const float around = 2.0f * pi * static_cast<float>(segment) / 48.0f;
            points.push_back({std::sin(polar) * std::cos(around), 2.0f + std::cos(polar),
                              std::sin(polar) * std::sin(around)});
        }
    }
    return points;
}

// A 1 m cube standing on its origin.
Points Cube()
{
    Points points;
    for (int i = 0; i < 8; ++i) {
        points.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    }
    return points;
}

struct HullCase {
    const char* name;
    Points (*points)();
    float volume;
    float centre[3];  // centre of mass in the model's frame
    float axis[3];    // a principal axis through it
    float inertia;    // about that axis, at density 1
    float tolerance;  // relative
};

void PrintTo(const HullCase& c, std::ostream* os)
{
    *os << c.name;
}

class HullMassTest : public KitFixture, public ::testing::WithParamInterface<HullCase> {
protected:
    HullMassTest() { MdtWorldSetGravity(world, 0.0f, 0.0f, 0.0f); }

    // A body of density 2 on the geometry, pushed along x and turned about the axis for one
    // step: its speed and turning rate afterwards.
    void PushAndTurn(McdGeometryID geometry, const float axis[3], float& speed, float& turning)
    {
        ASSERT_NE(geometry, nullptr);
        MdtBodyID body = MdtBodyCreate(world);
        McdModelID model = McdModelCreate(geometry);
        McdModelSetBody(model, body);
        MstAutoSetMassProperties(model, 2.0f);
        MdtBodyAddForce(body, 10.0f, 0.0f, 0.0f);
        MdtBodyAddTorque(body, axis[0], axis[1], axis[2]);
        MdtWorldStep(world, 0.1f);
        float v[3];
        float w[3];
        MdtBodyGetLinearVelocity(body, v);
        MdtBodyGetAngularVelocity(body, w);
        speed = v[0];
        turning = w[0] * axis[0] + w[1] * axis[1] + w[2] * axis[2];
        // Turned about its principal axis only.
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(w[a], turning * axis[a], 1e-3f * std::fabs(turning));
        }
        McdModelDestroy(model);
        MdtBodyDestroy(body);
    }
};

TEST_P(HullMassTest, PushAndTorqueMeetTheHullsOwnMassAndInertia)
{
    const HullCase& c = GetParam();
    const Points points = c.points();
    McdGeometryID hull = McdConvexMeshCreateHull(
        framework, reinterpret_cast<const MeReal(*)[3]>(points.data()),
        static_cast<int>(points.size()), 1.0f);
    float speed = 0.0f;
    float turning = 0.0f;
    PushAndTurn(hull, c.axis, speed, turning);
    // 10 N for 0.1 s on a mass of 2 x volume; a torque of 1 N m on 2 x inertia.
    EXPECT_NEAR(speed, 1.0f / (2.0f * c.volume), c.tolerance / (2.0f * c.volume));
    EXPECT_NEAR(turning, 0.1f / (2.0f * c.inertia), c.tolerance * 0.1f / (2.0f * c.inertia));

    MdtBodyID body = MdtBodyCreate(world);
    McdModelID model = McdModelCreate(hull);
    McdModelSetBody(model, body);
    MstAutoSetMassProperties(model, 2.0f);
    EXPECT_NEAR(MdtBodyGetMass(body), 2.0f * c.volume, c.tolerance * 2.0f * c.volume);
    float centre[3];
    MdtBodyGetCenterOfMassRelativePosition(body, centre);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(centre[a], c.centre[a], 1e-4f) << a;
    }
    // The model's own frame stays where it was put: the centre of mass lies off it.
    MdtBodySetPosition(body, 5.0f, 0.0f, 0.0f);
    const float* pose = MdtBodyGetTransformPtr(body);
    EXPECT_NEAR(pose[12], 5.0f, 1e-5f);
    EXPECT_NEAR(pose[13], 0.0f, 1e-5f);
}

const float Third = 0.57735027f;

INSTANTIATE_TEST_SUITE_P(
    Hulls, HullMassTest,
    ::testing::Values(
        // Volume 1/6, centroid at the corners' mean, 1/60 about its axis of symmetry.
        HullCase{"Tetrahedron", &Tetrahedron, 1.0f / 6.0f, {0.25f, 0.25f, 0.25f},
                 {Third, Third, Third}, 1.0f / 60.0f, 1e-4f},
        // Volume 1/3, centroid a quarter of the height up, m a^2 / 10 about its axis.
        HullCase{"Pyramid", &Pyramid, 1.0f / 3.0f, {0.5f, 0.25f, 0.5f}, {0, 1, 0},
                 1.0f / 30.0f, 1e-4f},
        // A drawn ball is a little smaller than the true one: 4/3 pi and 2/5 m r^2 within 2 %.
        HullCase{"Ball", &Ball, 4.18879f, {0.0f, 2.0f, 0.0f}, {0, 1, 0},
                 0.4f * 4.18879f, 0.02f},
        HullCase{"CubeOnItsOrigin", &Cube, 1.0f, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, 1.0f / 6.0f,
                 1e-4f}),
    [](const ::testing::TestParamInfo<HullCase>& info) { return std::string(info.param.name); });

// The hull of a cube's corners moves exactly as the kit's box of the same size.
TEST_F(HullMassTest, CubeHullMovesAsABox)
{
    const Points points = Cube();
    McdGeometryID hull = McdConvexMeshCreateHull(
        framework, reinterpret_cast<const MeReal(*)[3]>(points.data()), 8, 1.0f);
    const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& axis : axes) {
        float hullSpeed = 0.0f;
        float hullTurning = 0.0f;
        float boxSpeed = 0.0f;
        float boxTurning = 0.0f;
        PushAndTurn(hull, axis, hullSpeed, hullTurning);
        PushAndTurn(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), axis, boxSpeed, boxTurning);
        EXPECT_NEAR(hullSpeed, boxSpeed, 1e-5f);
        EXPECT_NEAR(hullTurning, boxTurning, 1e-4f);
    }
}

} // namespace
} // namespace KarmaTest
