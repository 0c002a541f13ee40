// The kit's test of a body against a triangle list finds a contact exactly when ODE's own mesh
// test would: a body a hair above a level floor mesh, or beside it, touches nothing, and one
// sunk a millimetre into it touches it, whatever its shape. The searches for a body's first touch ask
// this of bodies just above the floor many times a step, and the kit answers them without ODE
// when no triangle lies within the body's box.

#include "Karma/GridFloor.h"
#include "Karma/KitFixture.h"
#include "Karma/KitState.h"

#include <ostream>
#include <string>

namespace KarmaTest {
namespace {

using Grid = GridFloor<8, 5>;

enum class Shape { Box, Ball, Cylinder };

struct Case {
    std::string name;
    Shape shape;
    // How far the body's lowest point lies above the floor's plane (negative: into it), and
    // how far along x its middle lies from the floor's (the floor reaches 5 m either way).
    float gap;
    float x;
    bool touches;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class MeshCollideTest : public KitFixture, public ::testing::WithParamInterface<Case> {
protected:
    McdModelID Floor()
    {
        Grid::Make(false);
        const float lowest[3] = {-5, 0, -5};
        const float highest[3] = {5, 0, 5};
        return Fixed(McdTriangleListCreate(framework, lowest, highest,
                                           2 * Grid::Cells * Grid::Cells, &Grid::Triangles),
                     0.0f, 0.0f, 0.0f);
    }

    McdGeometryID Geometry(Shape shape)
    {
        switch (shape) {
        case Shape::Ball:
            return McdSphereCreate(framework, 0.5f);
        case Shape::Cylinder:
            return McdCylinderCreate(framework, 0.5f, 1.0f);
        case Shape::Box:
            break;
        }
        return McdBoxCreate(framework, 1.0f, 0.6f, 0.8f);
    }
};

TEST_P(MeshCollideTest, FindsAContactExactlyWhenOdeDoes)
{
    const Case& c = GetParam();
    McdModelID floor = Floor();
    // Each shape reaches 0.5 m below its middle (the box is 0.6 m high: 0.3 m).
    const float reach = c.shape == Shape::Box ? 0.3f : 0.5f;
    McdModelID body = Dynamic(Geometry(c.shape), c.x, reach + c.gap, 0.3f);
    // The floor's triangles are made by the space's first pass.
    FirstPairs(1.0f / 30.0f);
    ASSERT_NE(floor->geom, nullptr);
    dContactGeom found[8];
    EXPECT_EQ(KarmaKit::MeshCollide(*body, *floor, 8, found) > 0, c.touches);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, MeshCollideTest,
    ::testing::Values(Case{"BoxTenthOfAMillimetreAbove", Shape::Box, 1e-4f, 0.2f, false},
                      Case{"BoxAMillimetreInto", Shape::Box, -1e-3f, 0.2f, true},
                      Case{"BoxBesideTheFloorSunk", Shape::Box, -0.1f, 7.0f, false},
                      Case{"BallTenthOfAMillimetreAbove", Shape::Ball, 1e-4f, 0.2f, false},
                      Case{"BallAMillimetreInto", Shape::Ball, -1e-3f, 0.2f, true},
                      Case{"CylinderTenthOfAMillimetreAbove", Shape::Cylinder, 1e-4f, 0.2f,
                           false},
                      Case{"CylinderAMillimetreInto", Shape::Cylinder, -1e-3f, 0.2f, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace KarmaTest
