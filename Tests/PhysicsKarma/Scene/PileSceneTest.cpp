// The pile example end to end: sixty mixed bodies, light and heavy, dropped onto the floor mesh
// through the real vlhost. None is lost, and none is pressed into the floor.

#include "PhysicsKarma/Scene/SceneRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Frames = 300;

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

} // namespace
