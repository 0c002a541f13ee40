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
