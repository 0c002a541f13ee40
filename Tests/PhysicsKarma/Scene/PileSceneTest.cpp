// The pile example end to end: sixty mixed bodies, light and heavy, dropped onto the floor mesh
// through the real vlhost. None is lost, none is pressed into the floor, and all come to rest.

#include "PhysicsKarma/Scene/SceneRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// 90 s of the scene at the host's fixed 1/30 s.
constexpr int Frames = 2700;
constexpr int PerSecond = 30;

// The pile's convex crates: their place is the crate's base, not its centre.
bool PlacedByItsBase(const std::string& name)
{
    static const std::vector<std::string> bases = {
        "PileA03", "PileA07", "PileA11", "PileA15", "PileA19", "PileA23", "PileA27",
        "PileB02", "PileB06", "PileB10", "PileB14", "PileB18", "PileB22", "PileB26"};
    return std::find(bases.begin(), bases.end(), name.substr(0, 7)) != bases.end();
}

std::vector<std::string> Bodies()
{
    std::vector<std::string> names;
    for (const char* pile : {"A", "B"}) {
        for (int i = 0; i < 30; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Pile%s%02dPlace", pile, i);
            names.push_back(name);
        }
    }
    return names;
}

const PhysicsScene::SceneRun& Scene()
{
    static const PhysicsScene::SceneRun run =
        PhysicsScene::RunScene("pile.xml", Bodies(), "", Frames, false);
    return run;
}

// Every body lies on the floor inside its walls at the end (none fell through the floor, was
// pressed through it by a heavier one or left the pen), and no failure is logged.
TEST(PileSceneTest, NoBodyIsLost)
{
    ASSERT_EQ(Scene().status, 0) << Scene().output;
    EXPECT_EQ(Scene().failures, "");
    for (const std::string& name : Bodies()) {
        const auto found = Scene().poses.find(name);
        ASSERT_NE(found, Scene().poses.end()) << name;
        const std::vector<PhysicsScene::Point>& p = found->second;
        ASSERT_EQ(p.size(), std::size_t(Frames)) << name;
        // A body's place is its centre (its base for the convex crates), all under 2 m high:
        // it ends on the floor, and in no frame is it through the floor (a landing may press
        // it in a little for a moment) or outside the walls (x -6 to 12, z -11 to 7).
        EXPECT_GT(p.back().y, -0.05f) << name << " under the floor";
        // Every body is 2 m across at its narrowest: resting, its centre is 1 m up or more. A
        // light body that a heavy one pressed into the floor is lower.
        const PhysicsScene::Point& end = p.back();
        const float centre = PlacedByItsBase(name) ? end.y + end.upY : end.y;
        EXPECT_GT(centre, 0.9f) << name << " pressed into the floor";
        for (std::size_t frame = 0; frame < p.size(); ++frame) {
            const PhysicsScene::Point& at = p[frame];
            ASSERT_GT(at.y, -0.5f) << name << " through the floor at frame " << frame;
            ASSERT_TRUE(at.x > -6.0f && at.x < 12.0f && at.z > -11.0f && at.z < 7.0f)
                << name << " out of the pen at frame " << frame;
        }
    }
}

float Distance(float ax, float ay, float az, float bx, float by, float bz)
{
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz));
}

// The pile comes to rest and stays so: over each second of the last ten, no body moves more
// than 2 cm from where that second ends, nor turns its up axis by more than 0.02 (about one
// degree). A body rocking on an edge or pushed by one that still slides fails it.
TEST(PileSceneTest, EveryBodyComesToRest)
{
    ASSERT_EQ(Scene().status, 0) << Scene().output;
    for (const std::string& name : Bodies()) {
        const auto found = Scene().poses.find(name);
        ASSERT_NE(found, Scene().poses.end()) << name;
        const std::vector<PhysicsScene::Point>& p = found->second;
        ASSERT_EQ(p.size(), std::size_t(Frames)) << name;
        for (std::size_t end = Frames - 1; end >= std::size_t(Frames - 10 * PerSecond);
             end -= PerSecond) {
            const PhysicsScene::Point& b = p[end];
            for (std::size_t k = end - PerSecond; k < end; ++k) {
                const PhysicsScene::Point& a = p[k];
                ASSERT_LT(Distance(a.x, a.y, a.z, b.x, b.y, b.z), 0.02f)
                    << name << " still moves in the second up to frame " << end;
                ASSERT_LT(Distance(a.upX, a.upY, a.upZ, b.upX, b.upY, b.upZ), 0.02f)
                    << name << " still turns in the second up to frame " << end;
            }
        }
    }
}

} // namespace
