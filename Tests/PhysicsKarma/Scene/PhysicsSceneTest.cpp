// The physics example end to end: the real vlhost runs Examples/physics with a probe plug-in
// that logs where the bodies and the camera are every frame, and saves the rendered frames.

#include "PhysicsKarma/Scene/SceneRun.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using PhysicsScene::Point;
using PhysicsScene::SceneRun;

constexpr int Frames = 150;

// One run of the scene per test process: the log and the poses by object, frame by frame.
const SceneRun& Scene()
{
    // The camera turns about its crate from frame 60 on, towards the pillar.
    static const SceneRun run = PhysicsScene::RunScene(
        "physics.xml",
        {"Crate1Place", "Crate2Place", "SliderPlace", "BallPlace", "FastBallPlace", "Tower1Place",
         "Tower2Place", "Tower3Place", "Tower4Place", "HullBallPlace", "FarBallPlace"},
        "  <Actor Class=\"PhysicsTest::PoseProbe\" Id=\"ProbeCamera\" Target=\"Camera\""
        " Turn=\"0.03\" TurnFrom=\"60\"/>\n",
        Frames, true);
    return run;
}

const std::vector<Point>& Poses(const std::string& name)
{
    static const std::vector<Point> none;
    auto found = Scene().poses.find(name);
    return found == Scene().poses.end() ? none : found->second;
}

class PhysicsSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Scene().status, 0) << Scene().output;
        for (const char* name : {"Crate1Place", "Crate2Place", "SliderPlace", "BallPlace",
                                 "FastBallPlace", "Tower1Place", "Tower2Place", "Tower3Place",
                                 "Tower4Place", "HullBallPlace", "FarBallPlace", "Camera"}) {
            ASSERT_EQ(Poses(name).size(), std::size_t(Frames)) << name << "\n" << Scene().output;
        }
    }
};

} // namespace

// Every frame rendered and saved, the scene moving, and the host ending cleanly: no failure
// logged and (in the sanitizer build) nothing of the physics libraries left behind.
TEST_F(PhysicsSceneTest, RendersEveryFrameAndEndsCleanly)
{
    EXPECT_EQ(Scene().failures, "") << "no failure is logged";
    EXPECT_EQ(Scene().output.find("LeakSanitizer"), std::string::npos) << Scene().output;
    std::vector<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(Scene().framesFolder)) {
        frames.push_back(entry.path().string());
    }
    ASSERT_EQ(frames.size(), std::size_t(Frames));
    std::sort(frames.begin(), frames.end());
    const Vl::Core::Drawing::Bitmap first = Vl::Core::Drawing::LoadImageFile(frames.front());
    const Vl::Core::Drawing::Bitmap last = Vl::Core::Drawing::LoadImageFile(frames.back());
    ASSERT_EQ(first.GetWidth(), 80);
    ASSERT_EQ(last.GetHeight(), 60);
    int changed = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            changed += std::memcmp(first.GetRow(y) + 4 * x, last.GetRow(y) + 4 * x, 3) != 0;
        }
    }
    EXPECT_GT(changed, 80 * 60 / 20) << "the bodies moved, so did the picture";
}

// Both crates fall onto the turned floor (not through it) and come to rest, the second on the
// first.
TEST_F(PhysicsSceneTest, CratesComeToRestOnTheFloor)
{
    const Point a = Poses("Crate1Place").back();
    const Point b = Poses("Crate2Place").back();
    EXPECT_NEAR(a.y, 1.0f, 0.1f);
    EXPECT_GT(b.y, 1.0f);
    for (const std::string name : {"Crate1Place", "Crate2Place"}) {
        const std::vector<Point>& p = Poses(name);
        const Point& end = p.back();
        const Point& before = p[p.size() - 20];
        EXPECT_NEAR(end.y, before.y, 0.02f) << name << " at rest";
        EXPECT_NEAR(end.x, before.x, 0.02f) << name << " at rest";
    }
}

// The rubber ball, dropped from 8 m, falls at the pace of the frames whatever the crates
// settling elsewhere do: it reaches the floor after about 1.2 s of free fall (frame 36), leaves
// it again and rises to more than a third of its drop (restitution 0.8 gives about two thirds),
// and comes down for its second bounce about 1.9 s later.
TEST_F(PhysicsSceneTest, BallBouncesWithItsRestitution)
{
    const std::vector<Point>& p = Poses("BallPlace");
    std::string path;
    for (std::size_t i = 0; i < p.size(); ++i) {
        path += std::to_string(i) + ":" + std::to_string(p[i].y) + " ";
    }
    std::size_t impact = 0;
    while (impact < p.size() && p[impact].y > 1.2f) {
        ++impact;
    }
    ASSERT_LT(impact, p.size()) << "the ball never reached the floor\n" << path;
    EXPECT_GE(impact, 33u) << path;
    EXPECT_LE(impact, 39u) << path;
    std::size_t peak = impact;
    for (std::size_t i = impact; i < p.size(); ++i) {
        peak = p[i].y > p[peak].y ? i : peak;
    }
    EXPECT_GT(p[peak].y, 1.0f + 7.0f / 3.0f) << path;
    EXPECT_LT(p[peak].y, 8.0f) << path;
    std::size_t again = peak;
    while (again < p.size() && p[again].y > 1.2f) {
        ++again;
    }
    EXPECT_LT(again, impact + 70) << "down again for its second bounce\n" << path;
    EXPECT_GT(p.back().y, 0.8f) << "the ball stays on the floor";
}

// The tower of four crates stands the whole run: every crate where it was placed.
TEST_F(PhysicsSceneTest, TowerOfFourStands)
{
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "Tower" + std::to_string(i) + "Place";
        const std::vector<Point>& p = Poses(name);
        const Point& start = p.front();
        const Point& end = p.back();
        EXPECT_NEAR(end.y, start.y, 0.05f) << name;
        EXPECT_LT(std::hypot(end.x - start.x, end.z - start.z), 0.1f) << name;
    }
}

// The ball colliding as a convex hull lands on the floor mesh and comes to rest on it.
TEST_F(PhysicsSceneTest, HullBallRestsOnTheFloor)
{
    const std::vector<Point>& p = Poses("HullBallPlace");
    const Point& end = p.back();
    const Point& before = p[p.size() - 20];
    EXPECT_NEAR(end.y, 1.0f, 0.1f);
    EXPECT_NEAR(end.y, before.y, 0.02f) << "at rest";
    EXPECT_NEAR(end.x, before.x, 0.02f) << "at rest";
    EXPECT_NEAR(end.z, before.z, 0.02f) << "at rest";
}

// The far ball falls freely for a second from frame 60, while the bodies on the floor settle:
// its drop is that of free fall within 10 %.
TEST_F(PhysicsSceneTest, FarBallFallsFreely)
{
    const std::vector<Point>& p = Poses("FarBallPlace");
    const double dt = 0.0333333;
    const double freeFall = 0.5 * 9.81 * ((90 * dt) * (90 * dt) - (60 * dt) * (60 * dt));
    EXPECT_NEAR(p[60].y - p[90].y, freeFall, 0.1 * freeFall);
}

// The crate on the tilted crate slides down towards -x and lands on the floor.
TEST_F(PhysicsSceneTest, CrateSlidesDownTheRamp)
{
    const std::vector<Point>& p = Poses("SliderPlace");
    EXPECT_LT(p.back().x, p.front().x - 1.0f);
    EXPECT_LT(p.back().y, p.front().y - 1.0f);
    EXPECT_GT(p.back().y, 0.8f);
}

// The ball of the second universe reaches more than 100 m/s along +z, far more per step than
// its width, and still stops at the wall of no thickness at z 0, pressed against it.
TEST_F(PhysicsSceneTest, FastBallStopsAtTheThinWall)
{
    const std::vector<Point>& p = Poses("FastBallPlace");
    float fastest = 0.0f;
    for (std::size_t i = 1; i < p.size(); ++i) {
        fastest = std::max(fastest, p[i].z - p[i - 1].z);
        EXPECT_LT(p[i].z, 0.0f) << "frame " << i;
    }
    EXPECT_GT(fastest, 2.0f) << "the ball moved more than its width in a frame";
    EXPECT_NEAR(p.back().z, -1.0f, 0.1f);
}

// The camera turns about its crate until the pillar would come between them (about 0.4 rad
// into its turn); from then on it keeps its last free view.
TEST_F(PhysicsSceneTest, CameraStopsWhereThePillarWouldBlockItsView)
{
    const std::vector<Point>& eye = Poses("Camera");
    const std::vector<Point>& crate = Poses("Crate1Place");
    const auto heading = [&](std::size_t i) {
        return std::atan2(crate[i].x - eye[i].x, crate[i].z - eye[i].z);
    };
    // It turned at first...
    EXPECT_GT(heading(80), heading(60) + 0.2f);
    // ... and stood still for the last frames although still told to turn, short of the 2.7 rad
    // it was told.
    EXPECT_NEAR(heading(Frames - 30), heading(Frames - 1), 0.01f);
    EXPECT_LT(heading(Frames - 1), 0.6f);
}
