// Deep scene graphs run by the real vlhost: the nesting limit of 1000 groups holds through shared
// groups, which record no parent of their own.

#include "Host/SceneRun.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vl::Tests::HostScene;

namespace {

// `depth` nested groups under the universe, every `sharedEvery`-th a shared group (1: all), the
// demo's crate at the bottom.
std::string Nested(int depth, int sharedEvery)
{
    std::string body;
    std::string parent = "Universe";
    for (int i = 0; i < depth; ++i) {
        const std::string id = "G" + std::to_string(i);
        const char* type = i % sharedEvery == 0 ? "SharedGroup" : "Group";
        body += std::string(R"(<Actor Class="Vl::Orrel::Dag::Groups::)") + type + R"(" Id=")" + id +
                R"(" Parent=")" + parent + "\"/>\n";
        parent = id;
    }
    return body + R"(<Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent=")" + parent +
           R"(" Uri="crate.3ds" DefaultShader="CrateShader"/>)" + "\n" +
           Camera(R"(Position="0;2;-6" Direction="0;-0.3;1")");
}

} // namespace

TEST(GraphSceneTest, NestingLimitHoldsThroughSharedGroups)
{
    for (const int sharedEvery : {1, 2}) {
        const SceneRun deep = RunScene(Nested(1001, sharedEvery), 1, "too-deep");
        EXPECT_EQ(deep.run.status, 1) << "shared every " << sharedEvery << "\n" << deep.run.output;
        EXPECT_TRUE(Contains(deep.run.output, "Group 'G1000': \"Parent\" 'G999' would nest the "
                                              "scene graph deeper than 1000 groups"))
            << deep.run.output;

        const HostImage image = Render(Nested(1000, sharedEvery), 1, "deepest");
        EXPECT_GT(NotClear(image, 36, 24, 60, 48), 400) << "the crate at the bottom shows";
    }
}

// A group inside a turned or scaled group is placed by its own matrix first and then by the
// group around it: the crate on a turntable's arm turns with the table, and the arm's offset in
// a half-size rig is halved. Each nested scene draws what the crate placed directly there draws.
TEST(GraphSceneTest, NestedGroupsPlaceTheirChildrenInnermostFirst)
{
    struct Case {
        const char* name;
        const char* outer;
        const char* inner;
        const char* direct;
    };
    const Case cases[] = {
        {"turned", R"(Rotation="0;1;0;90")", R"(Position="5;0;0")", R"(Position="0;0;-5" Rotation="0;1;0;90")"},
        {"scaled", R"(Scale="0.5;0.5;0.5")", R"(Position="-8;0;0")", R"(Position="-4;0;0" Scale="0.5;0.5;0.5")"},
        {"moved-and-turned", R"(Position="2;0;3" Rotation="0;1;0;90")", R"(Position="4;0;0")",
         R"(Position="2;0;-1" Rotation="0;1;0;90")"},
    };
    const std::string camera = Camera(R"(Position="0;6;-16" Direction="0;-0.35;1")");
    const auto crate = [](const std::string& parent) {
        return R"(<Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent=")" + parent +
               R"(" Uri="crate.3ds" DefaultShader="CrateShader"/>)" + "\n";
    };
    for (const Case& c : cases) {
        const std::string nested =
            std::string(R"(<Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Outer" Parent="Universe" )") +
            c.outer + "/>\n" +
            R"(<Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Inner" Parent="Outer" )" + c.inner +
            "/>\n" + crate("Inner");
        const std::string direct =
            std::string(R"(<Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Place" Parent="Universe" )") +
            c.direct + "/>\n" + crate("Place");
        const HostImage placedNested = Render(nested + camera, 1, std::string(c.name) + "-nested");
        const HostImage placedDirectly = Render(direct + camera, 1, std::string(c.name) + "-direct");
        EXPECT_GT(NotClear(placedDirectly, 0, 0, 96, 72), 20) << c.name << ": the crate shows";
        EXPECT_LT(Differences(placedNested, placedDirectly), 20) << c.name;
    }
}

// Slips that leave a scene without a picture or without an object are reported in the log,
// naming what to look at: a mistyped "Parent", a mistyped "DefaultShader", a universe that no
// camera joined. The run itself goes on.
TEST(GraphSceneTest, MistypedNamesAndAMissingCameraAreReported)
{
    struct Case {
        const char* name;
        std::string body;
        const char* warning;
    };
    const Case cases[] = {
        {"typo-parent",
         R"(<Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Place" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="Plcae" Uri="crate.3ds" DefaultShader="CrateShader"/>)" +
             Camera(R"(Position="0;2;-6")"),
         "Warning: 'Crate': \"Parent\" 'Plcae' names no group or universe"},
        {"typo-group-parent",
         R"(<Actor Class="Vl::Orrel::Dag::Groups::Group" Id="Room" Parent="Univers"/>)" + Camera(R"(Position="0;2;-6")"),
         "Warning: 'Room': \"Parent\" 'Univers' names no group or universe"},
        {"typo-shader",
         R"(<Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="Universe" Uri="crate.3ds" DefaultShader="Nobody"/>)" +
             Camera(R"(Position="0;2;-6")"),
         "Warning: Mesh 'Crate': \"DefaultShader\" 'Nobody' names no shader"},
        {"no-camera", CrateAt("0;0;0"), "Warning: Universe 'Universe' has no camera, so it draws nothing"},
    };
    for (const Case& c : cases) {
        const SceneRun run = RunScene(c.body, 2, c.name);
        EXPECT_EQ(run.run.status, 0) << c.name << "\n" << run.run.output;
        const std::string log = Vl::Tests::Host::ReadFile(run.log);
        EXPECT_TRUE(Contains(log, c.warning)) << c.name << "\n" << log;
    }
}
