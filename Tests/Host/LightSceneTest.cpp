// Scenes of lamps run by the real vlhost: lights under groups, out of view and shown through
// links, each checked against the same light placed directly under the universe.

#include "Host/SceneRun.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vl::Tests::HostScene;

namespace {

const char* const Ground = R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="GroundPlace" Parent="Universe"
         Position="0;-1;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Ground" Parent="GroundPlace" Uri="ground.3ds"
         DefaultShader="CrateShader"/>
)";

// The camera looks ahead and down at the ground; everything above about y = 3 is out of view.
const std::string LookingDown = Camera(R"(Position="0;2;-6" Direction="0;-0.3;1")");

// The mean colour of the rows [y0, y1).
Rgb Mean(const HostImage& image, int y0, int y1)
{
    long sum[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Rgb c = image.At(x, y);
            for (int i = 0; i < 3; ++i) {
                sum[i] += c[std::size_t(i)];
            }
        }
    }
    const long count = long(y1 - y0) * image.Width();
    return {int(sum[0] / count), int(sum[1] / count), int(sum[2] / count)};
}

} // namespace

// A lamp lights the ground from where its group puts it: also when the group (the fixture, with
// a bulb) lies out of view and is culled, and when the group shows nothing and hangs under a plain
// root group. Each lights the ground as the same light placed directly at that point does.
TEST(LightSceneTest, LampLightsFromItsGroupsPlaceInViewOrNot)
{
    const std::string direct =
        R"(<Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Lamp" Parent="Universe" Position="0;8;0"/>)";
    const Rgb reference = Mean(Render(std::string(Ground) + direct + LookingDown, 1, "lamp-direct",
                                      SceneDevice),
                               36, 72);
    ASSERT_GT(reference[0], 90) << "the lamp lights the ground brightly";

    struct Case {
        const char* name;
        const char* lamp;
    };
    const Case cases[] = {
        {"fixture-out-of-view", R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Fixture" Parent="Universe" Position="0;8;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Bulb" Parent="Fixture" Uri="crate.3ds"
         DefaultShader="CrateShader"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Lamp" Parent="Fixture"/>)"},
        {"light-alone-under-a-root-group", R"(
  <Actor Class="Vl::Orrel::Dag::Groups::Group" Id="Root" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Fixture" Parent="Root" Position="0;8;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Lamp" Parent="Fixture"/>)"},
        {"light-alone-as-a-root-group", R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Fixture" Parent="Universe" Position="0;8;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Lamp" Parent="Fixture" Position="5;0;5"/>)"},
    };
    for (const Case& c : cases) {
        const Rgb lit = Mean(Render(std::string(Ground) + c.lamp + LookingDown, 1, c.name, SceneDevice),
                             36, 72);
        EXPECT_TRUE(Near(lit, reference, 4))
            << c.name << ": " << lit[0] << " " << lit[1] << " " << lit[2] << " where the lamp placed "
            << "directly gives " << reference[0] << " " << reference[1] << " " << reference[2];
    }
}

// One lamp group shown at two places through links lights each crate from the place nearest it,
// as two separate lamps there do; the lamp's bulb and both places lie out of view.
TEST(LightSceneTest, LampShownThroughTwoLinksLightsFromBothPlaces)
{
    const std::string crates = R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="LeftPlace" Parent="Universe" Position="-3;0;2"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="LeftCrate" Parent="LeftPlace" Uri="crate.3ds"
         DefaultShader="CrateShader"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="RightPlace" Parent="Universe" Position="3;0;2"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="RightCrate" Parent="RightPlace" Uri="crate.3ds"
         DefaultShader="CrateShader"/>
)";
    const std::string linked = R"(
  <Actor Class="Vl::Orrel::Dag::Groups::Group" Id="Lamp" Parent="Null"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Bulb" Parent="Lamp" Uri="crate.3ds"
         DefaultShader="CrateShader"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="LampLight" Parent="Lamp"/>
  <Actor Class="Vl::Orrel::Dag::Groups::Group" Id="Lamps" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="LeftLamp" Parent="Lamps" Position="-3;6;2"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Link" Id="LeftLink" Parent="LeftLamp" Target="Lamp"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="RightLamp" Parent="Lamps" Position="3;6;2"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Link" Id="RightLink" Parent="RightLamp" Target="Lamp"/>
)";
    const std::string separate = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="LeftLight" Parent="Universe" Position="-3;6;2"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="RightLight" Parent="Universe" Position="3;6;2"/>
)";
    const HostImage throughLinks =
        Render(std::string(Ground) + crates + linked + LookingDown, 1, "lamp-links", SceneDevice);
    const HostImage twoLamps =
        Render(std::string(Ground) + crates + separate + LookingDown, 1, "lamp-two", SceneDevice);
    EXPECT_GT(NotClear(twoLamps, 0, 0, 96, 72), 3000) << "the crates and the ground show";
    EXPECT_LT(Differences(throughLinks, twoLamps), 20);
}
