// Round bodies and logs on floor meshes of small cells land, rest and roll as on a slab.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

class FineMeshDropTest : public MeshFloorTest, public ::testing::WithParamInterface<float> {};

// Balls and logs (cylinders lying on their round) of 1 m dropped 1 to 1.5 m onto a floor mesh of
// 100 x 100 small cells land on it as on a slab: none sinks through among the small triangles,
// and no log rolls away from where it lands.
TEST_P(FineMeshDropTest, RoundBodiesStayWhereTheyLand)
{
    const float half = GetParam();
    Floor("TriangleList", 100, half);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> balls;
    std::vector<boost::intrusive_ptr<ShapeDrawable>> logs;
    for (int i = 0; i < 6; ++i) {
        const float x = -half / 2 + float(i % 3) * half / 3 + 0.05f * float(i);
        const float z = i < 3 ? -half / 3 : half / 3;
        balls.push_back(Dynamic("Ball" + std::to_string(i), Barrel, "Sphere", x, 1.5f + 0.25f * float(i % 3), z));
    }
    for (int i = 0; i < 3; ++i) {
        logs.push_back(Log("Log" + std::to_string(i), -half / 3 + float(i) * half / 3 + 0.07f * float(i),
                           1.5f, 0.03f * float(i), 0.0f, 1.0f));
    }
    Run(300, Step);
    for (const auto& ball : balls) {
        EXPECT_NEAR(Height(*ball), 0.5f, 0.02f) << ball->GetId().GetText();
    }
    for (int i = 0; i < 3; ++i) {
        const ShapeDrawable& log = *logs[static_cast<std::size_t>(i)];
        EXPECT_NEAR(Height(log), 0.5f, 0.02f) << i;
        EXPECT_NEAR(log.transform(3, 0), -half / 3 + float(i) * half / 3 + 0.07f * float(i), 0.3f)
            << i;
        EXPECT_NEAR(log.transform(3, 2), 0.03f * float(i), 0.3f) << i;
    }
}

// Logs set down at rest on the floor mesh, turned every way about the upright, lie still: none
// starts to turn, wander or sink among the small triangles.
TEST_P(FineMeshDropTest, LogsSetDownAtRestLieStill)
{
    const float half = GetParam();
    Floor("TriangleList", 100, half);
    Rough(0.6f);
    struct Placed {
        float x, z, axisX, axisZ;
    };
    const Placed placed[] = {{-3.2f, -4.1f, 1.0f, 0.0f}, {2.05f, -2.9f, 0.0f, 1.0f},
                             {-1.1f, 1.7f, 1.0f, 0.0f},  {3.3f, 3.9f, 0.0f, 1.0f},
                             {-4.4f, 4.6f, 0.6f, 0.8f},  {0.37f, -0.61f, 0.8f, -0.6f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> logs;
    for (const Placed& p : placed) {
        logs.push_back(Log("Log" + std::to_string(logs.size()), p.x, 0.501f, p.z, p.axisX, p.axisZ));
    }
    Run(300, Step);
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const ShapeDrawable& log = *logs[i];
        EXPECT_NEAR(Height(log), 0.5f, 0.01f) << i;
        EXPECT_NEAR(log.transform(3, 0), placed[i].x, 0.05f) << i;
        EXPECT_NEAR(log.transform(3, 2), placed[i].z, 0.05f) << i;
    }
}

// Barrels (1 m cylinders) dropped 1 to 3.5 m tilted onto their rim, or upside down, land on the
// floor mesh and come to rest on it: none turns over on its rim and sinks through the small
// triangles.
TEST_P(FineMeshDropTest, BarrelsLandingOnTheirRimComeToRestOnIt)
{
    Floor("TriangleList", 100, GetParam());
    std::vector<boost::intrusive_ptr<ShapeDrawable>> barrels;
    for (const float tilt : {5.0f, 10.0f, 13.0f, 17.0f, 25.0f, 167.0f}) {
        for (const float height : {1.5f, 2.5f, 4.0f}) {
            const int k = static_cast<int>(barrels.size());
            const std::string id = "Barrel" + std::to_string(k);
            auto barrel = Drawable(id.c_str(), Barrel, -5.5f + 1.6f * float(k % 7), height,
                                   -5.0f + 1.6f * float(k / 7));
            Turn(*barrel, 1.0f, 0.0f, 0.3f, tilt);
            MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("Cylinder")}});
            barrels.push_back(barrel);
        }
    }
    Run(150, Step);
    for (const auto& barrel : barrels) {
        // Standing or lying, a 1 m barrel rests with its centre 0.5 m up.
        EXPECT_NEAR(Height(*barrel), 0.5f, 0.05f) << barrel->GetId().GetText();
    }
}

// Balls and logs set rolling at 4 m/s over the floor mesh roll on without a pause: rolling
// over the small triangles they hop a few millimetres off their edges, and were held in the air
// where their path met the mesh again (the rest of the step lost) for frames on end, as if
// hanging, and fell behind their twins on a slab.
TEST_P(FineMeshDropTest, RoundBodiesRollOnWithoutPausing)
{
    const float half = GetParam();
    Floor("TriangleList", 100, half);
    Rough(0.6f);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> rolling;
    for (int i = 0; i < 3; ++i) {
        const float z = -half / 2 + float(i) * half / 3 + 0.037f * float(i);
        rolling.push_back(Log("Log" + std::to_string(i), -half + 1.0f, 0.5f, z, 0.0f, 1.0f));
        rolling.push_back(Dynamic("Ball" + std::to_string(i), Barrel, "Sphere", -half + 1.0f,
                                  0.5f, z + half / 6));
    }
    for (std::size_t i = 1; i < bodies.size(); ++i) {
        // The floor's body comes first.
        MdtBodySetLinearVelocity(bodies[i]->GetKitBody(), 4.0f, 0.0f, 0.0f);
    }
    std::vector<float> last(rolling.size());
    std::vector<int> paused(rolling.size(), 0);
    // Over the first metres: friction turns them rolling within a few frames, and then they
    // move about 13 cm a frame.
    for (int frame = 0; frame < 45; ++frame) {
        for (std::size_t i = 0; i < rolling.size(); ++i) {
            last[i] = rolling[i]->transform(3, 0);
        }
        Run(1, Step);
        for (std::size_t i = 0; i < rolling.size(); ++i) {
            paused[i] += rolling[i]->transform(3, 0) - last[i] < 0.05f ? 1 : 0;
        }
    }
    for (std::size_t i = 0; i < rolling.size(); ++i) {
        EXPECT_EQ(paused[i], 0) << rolling[i]->GetId().GetText();
        EXPECT_NEAR(Height(*rolling[i]), 0.5f, 0.02f) << rolling[i]->GetId().GetText();
    }
}

// Logs 2 m long and 50 cm across dropped lying level from 4 m with a restitution of 0.8 bounce
// in place, as on a slab, and stay level: ODE's test met a log landing level by a few of the
// triangles under it, all at one end, and a log bounced off turning; landing on one end next,
// it flipped end over end and went metres away.
TEST_P(FineMeshDropTest, BouncyLogsBounceLevelInPlace)
{
    const float half = GetParam();
    Floor("TriangleList", 100, half);
    MakeActor<Vl::PhysicsKarma::Contact>("StoneOnStone",
                                         {{"Material1", Id("Stone")},
                                          {"Material2", Id("Stone")},
                                          {"Type", std::string("Friction2d")},
                                          {"FrictionModel", std::string("NormalForce")},
                                          {"FrictionCoeffecient", 0.6f},
                                          {"Restitution", 0.8f},
                                          {"RestitutionTreshold", 0.1f}});
    const Box<float> long2m(-0.25f, -1.0f, -0.25f, 0.25f, 1.0f, 0.25f);
    struct Placed {
        float x, z, axisX, axisZ;
    };
    const Placed placed[] = {{-3.37f, -2.5f, 0.0f, 1.0f}, {0.11f, 0.03f, 1.0f, 0.0f},
                             {2.9f, 2.71f, 0.6f, 0.8f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> logs;
    for (const Placed& p : placed) {
        logs.push_back(Log("Log" + std::to_string(logs.size()), p.x, 4.0f, p.z, p.axisX, p.axisZ,
                           long2m));
    }
    std::vector<float> steepest(logs.size(), 0.0f);
    std::vector<float> farthest(logs.size(), 0.0f);
    for (int frame = 0; frame < 240; ++frame) {
        Run(1, Step);
        for (std::size_t i = 0; i < logs.size(); ++i) {
            const ShapeDrawable& log = *logs[i];
            // The log's axis is its own y: the second row of its pose.
            steepest[i] = std::max(steepest[i], std::fabs(log.transform(1, 1)));
            farthest[i] = std::max(farthest[i], std::hypot(log.transform(3, 0) - placed[i].x,
                                                           log.transform(3, 2) - placed[i].z));
        }
    }
    for (std::size_t i = 0; i < logs.size(); ++i) {
        // Within about 3 degrees of level, and 10 cm of where it was dropped.
        EXPECT_LT(steepest[i], 0.05f) << i;
        EXPECT_LT(farthest[i], 0.1f) << i;
        EXPECT_NEAR(Height(*logs[i]), 0.25f, 0.02f) << i;
    }
}

// Cells of 13 cm and of 40 cm.
INSTANTIATE_TEST_SUITE_P(Floors, FineMeshDropTest, ::testing::Values(6.65f, 20.0f),
                         [](const auto& info) { return info.param < 10.0f ? "Cells13cm" : "Cells40cm"; });

} // namespace
} // namespace PhysicsTest
