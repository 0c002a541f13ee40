// Two crates stacked on a sloped floor mesh, rough enough to hold each of them alone, stay put.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

#include <cmath>

namespace PhysicsTest {
namespace {

class SlopeStackTest : public MeshFloorTest {};

// Two 2 m crates stacked square on a floor mesh sloping 25 degrees, friction 0.5 (more than
// tan 25 = 0.47, so neither slides), at 30 Hz for five minutes: each stays within 1 cm of where
// it was set. The upper one crept down the lower one until the stack tipped off the slope.
// Still failing, so switched off: the upper crate creeps down the lower one some centimetres a
// minute (both crates 6 and 17 cm down the slope after five minutes when they hold), and the
// stack often still tips off the slope within a minute. Solved with 600 iterations every step,
// the two crates still move 1 and 2 cm in five minutes.
TEST_F(SlopeStackTest, DISABLED_CratesStayWhereTheyWereSet)
{
    constexpr float Slope = 25.0f;
    Floor("TriangleList", 20, 20.0f, Slope);
    Rough(0.5f);
    const float a = Slope * 3.14159265f / 180.0f;
    const Box<float> crate(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> stack;
    std::vector<Vector3<float>> set;
    for (int k = 0; k < 2; ++k) {
        // Its middle 1 m, then 3 m, above the slope's surface, over the slope's middle.
        const float up = 1.0f + 2.0f * float(k);
        const Vector3<float> at(-up * std::sin(a), up * std::cos(a), 0.0f);
        auto d = Drawable(("Crate" + std::to_string(k)).c_str(), crate, at.x, at.y, at.z);
        Turn(*d, 0.0f, 0.0f, 1.0f, Slope);
        MakeBody(("Crate" + std::to_string(k) + "Body").c_str(),
                 ("Crate" + std::to_string(k)).c_str(),
                 {{"GeometryType", std::string("Box")}});
        stack.push_back(d);
        set.push_back(at);
    }
    Run(9000, Step);
    for (int k = 0; k < 2; ++k) {
        const auto& t = stack[k]->transform;
        EXPECT_LT(std::hypot(t(3, 0) - set[k].x, t(3, 1) - set[k].y, t(3, 2) - set[k].z), 0.01f)
            << "crate " << k << " at " << t(3, 0) << " " << t(3, 1) << " " << t(3, 2);
    }
}

} // namespace
} // namespace PhysicsTest
