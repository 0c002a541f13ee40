// A barrel coming down fast on its cap, a fraction of a degree aslant, meets a slab by the whole
// cap, not by the few points of its lower side that have just reached the slab.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

constexpr float Pi = 3.14159265f;

class FaceLandingTest : public MeshFloorTest, public ::testing::WithParamInterface<float> {};

// Upright barrels 0.2 degrees aslant, each about another level axis (every 15 degrees round),
// dropped with a restitution of 0.8 from where the tenth step of their fall ends with the low
// side of the cap just into the slab (by the millimetres given). ODE finds the cap there by a
// few points of that side, and the corners of the cap's outline that come down with them are
// added. Before, they were added in their order round the cap until the pair had eight
// contacts: at most turns all lay on one side of the barrel's middle, and it bounced off them
// turned over 30 to 50 degrees. Each barrel bounces level in place.
TEST_P(FaceLandingTest, BarrelLandingBarelyAslantBouncesLevel)
{
    constexpr float Aslant = 0.2f;
    constexpr int Azimuths = 24;
    MakeActor<Vl::PhysicsKarma::Contact>("StoneOnStone", {{"Material1", Id("Stone")},
                                                          {"Material2", Id("Stone")},
                                                          {"Restitution", 0.8f}});
    Floor("Box", 8);
    // Ten steps of the fall at 30 steps a second take a body down g * dt^2 * 55 = 0.5995 m.
    const float fall = 0.5995f - GetParam();
    const float t = Aslant * Pi / 180.0f;
    struct Dropped {
        boost::intrusive_ptr<ShapeDrawable> barrel;
        float x, z;
        float tilt = 0.0f;
        float drift = 0.0f;
    };
    std::vector<Dropped> dropped;
    for (int k = 0; k < Azimuths; ++k) {
        const float a = 2.0f * Pi * float(k) / float(Azimuths);
        const std::string id = "Barrel" + std::to_string(k);
        const float x = -17.5f + 5.0f * float(k % 8);
        const float z = -12.5f + 5.0f * float(k / 8);
        // Its lowest point (on the rim of its lower cap) `fall` above the slab.
        auto d = Drawable(id.c_str(), Barrel, x,
                          fall + Barrel.max.y * std::cos(t) + Barrel.max.x * std::sin(t), z);
        Turn(*d, std::cos(a), 0.0f, std::sin(a), Aslant);
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("Cylinder")}});
        dropped.push_back({d, x, z});
    }
    for (int frame = 0; frame < 30; ++frame) {
        Run(1, Step);
        for (Dropped& d : dropped) {
            d.tilt = std::max(d.tilt, Tilt(*d.barrel));
            d.drift = std::max(d.drift, std::hypot(d.barrel->transform(3, 0) - d.x,
                                                   d.barrel->transform(3, 2) - d.z));
        }
    }
    for (const Dropped& d : dropped) {
        EXPECT_LT(d.tilt, Aslant + 0.5f) << d.barrel->GetId().GetText();
        EXPECT_LT(d.drift, 0.01f) << d.barrel->GetId().GetText();
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, FaceLandingTest, ::testing::Values(0.0005f, 0.001f),
                         [](const auto& info) {
                             return std::string(info.param < 0.00075f ? "HalfAMillimetreIn"
                                                                      : "AMillimetreIn");
                         });

} // namespace
} // namespace PhysicsTest
