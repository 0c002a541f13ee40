// A crate coming down fast onto one edge, touching the floor by one end of it, the other end a
// few millimetres above and coming down as fast, meets the floor by both ends: on a floor mesh
// as on a slab.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

#include "Karma/Mdt.h"

namespace PhysicsTest {
namespace {

struct EdgeCase {
    const char* name;
    const char* floor;
    const char* shape;
    float speed; // how fast its centre comes down (m/s)
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class OneEndUpTest : public MeshFloorTest, public ::testing::WithParamInterface<EdgeCase> {
protected:
    // The heights of the crate's corners, lowest first.
    static std::vector<float> Corners(const ShapeDrawable& d)
    {
        const auto& t = d.transform;
        std::vector<float> heights;
        for (const Vector3<float>& c : d.vertices) {
            heights.push_back(t(3, 1) + c.x * t(0, 1) + c.y * t(1, 1) + c.z * t(2, 1));
        }
        std::sort(heights.begin(), heights.end());
        return heights;
    }
};

// A 1 m crate turned 45 degrees about an axis a third of a degree off z, spinning about z and
// moving on sideways, comes down onto one end of an edge: after the first step that end touches
// the floor and the other is 4 mm above it, coming down about as fast. On a floor mesh that end
// had no contact: met at the one end only, the crate was twisted about it and the other end went
// 8 cm into the mesh within the step. It meets the floor by both, as on a slab.
TEST_P(OneEndUpTest, GoesNoDeeperThanTwoCentimetres)
{
    const EdgeCase& c = GetParam();
    Floor(c.floor, 8);
    auto crate = Drawable("Crate", Cube, 3.0f, 0.0f, 3.0f);
    Turn(*crate, 0.006f, 0.0f, 1.0f, 45.0f);
    crate->transform(3, 1) = 0.06f - Corners(*crate)[0];
    crate->position.y = crate->transform(3, 1);
    MakeBody("CrateBody", "Crate", {{"GeometryType", std::string(c.shape)}});
    const MdtBodyID body = bodies.back()->GetKitBody();
    MdtBodySetLinearVelocity(body, 3.4f, -c.speed, 0.0f);
    MdtBodySetAngularVelocity(body, 0.0f, 0.0f, -4.9f);
    Run(1, Step);
    const std::vector<float> landing = Corners(*crate);
    ASSERT_NEAR(landing[0], 0.0f, 0.001f);
    ASSERT_NEAR(landing[1], 0.004f, 0.001f);
    float deepest = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        Run(1, Step);
        deepest = std::max(deepest, -Corners(*crate)[0]);
    }
    EXPECT_LT(deepest, 0.02f);
}

// A hull crate on a floor mesh, met by its corners as they are, went 10 cm deep: it meets the
// mesh by the far end of the edge it lands on too.
const EdgeCase Edges[] = {{"CrateOnTriangleList", "TriangleList", "Box", 2.5f},
                          {"CrateOnBox", "Box", "Box", 2.5f},
                          {"HullCrateOnBox", "Box", "ConvexMesh", 2.5f},
                          {"HullCrateOnTriangleList", "TriangleList", "ConvexMesh", 2.5f}};

INSTANTIATE_TEST_SUITE_P(Crates, OneEndUpTest, ::testing::ValuesIn(Edges),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace PhysicsTest
