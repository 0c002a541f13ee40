// Bodies whose targets sit in transform groups, run through the real vlhost: the groups above a
// target place it, and the scale it is drawn with sizes its shape and stays on it.

#include "PhysicsKarma/Scene/SceneRun.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int Frames = 90; // three seconds at 1/30 s

// The start of every scene: the device, the drawn universe and a physics universe with one
// material. The art is the demo's: a 2 m crate standing on its origin and a flat 24 m floor.
const std::string Head = R"(<?xml version="1.0"?>
<Scene>
  <Actor Class="Vl::OrrelD3d9::Device" Id="Device"/>
  <Actor Class="Vl::Orrel::Dag::Universes::Universe" Id="Universe" Device="Device"/>
  <Actor Class="Vl::PhysicsKarma::Universe" Id="Physics"/>
  <Actor Class="Vl::PhysicsKarma::Material" Id="Stone" Universe="Physics"/>
)";

// A crate body whose place is a group under `parent`: the crate mesh hangs under an offset
// group so that the box is centred on the place.
std::string Crate(const std::string& name, const std::string& parent, const std::string& at,
                  const std::string& extra = "")
{
    return "  <Actor Class=\"Vl::Orrel::Dag::Groups::TransformGroup\" Id=\"" + name +
           "Place\" Parent=\"" + parent + "\" Position=\"" + at + "\" " + extra + "/>\n" +
           "  <Actor Class=\"Vl::Orrel::Dag::Groups::TransformGroup\" Id=\"" + name +
           "Offset\" Parent=\"" + name + "Place\" Position=\"0;-1;0\"/>\n" +
           "  <Actor Class=\"Vl::Orrel::Dag::Leafs::Mesh\" Id=\"" + name + "\" Parent=\"" + name +
           "Offset\" Uri=\"../demo/crate.3ds\"/>\n" +
           "  <Actor Class=\"Vl::PhysicsKarma::Body\" Id=\"" + name +
           "Body\" Universe=\"Physics\" Material=\"Stone\" Model=\"" + name + "\" Target=\"" +
           name + "Place\" GeometryType=\"Box\"/>\n";
}

// A static floor body of the given kind whose place is a group under `parent`.
std::string Floor(const std::string& parent, const std::string& place, const std::string& kind)
{
    return "  <Actor Class=\"Vl::Orrel::Dag::Groups::TransformGroup\" Id=\"FloorPlace\" Parent=\"" +
           parent + "\" " + place + "/>\n" +
           "  <Actor Class=\"Vl::Orrel::Dag::Leafs::Mesh\" Id=\"Floor\" Parent=\"FloorPlace\" "
           "Uri=\"../demo/ground.3ds\"/>\n"
           "  <Actor Class=\"Vl::PhysicsKarma::Body\" Id=\"FloorBody\" Universe=\"Physics\" "
           "Material=\"Stone\" Model=\"Floor\" Target=\"FloorPlace\" Static=\"true\" "
           "GeometryType=\"" +
           kind + "\"/>\n";
}

PhysicsScene::SceneRun RunGroups(const std::string& name, const std::string& body,
                           const std::vector<std::string>& targets)
{
    return PhysicsScene::RunSceneText(name, Head + body + "</Scene>\n", targets, "", Frames,
                                      false);
}

struct ScaledFloorCase {
    const char* name;
    const char* kind;
    const char* scale;
    float inside;  // x of a crate over the drawn floor
    float outside; // x of a crate beyond the drawn floor's edge (inside the unscaled one)
};

void PrintTo(const ScaledFloorCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScaledFloorTest : public ::testing::TestWithParam<ScaledFloorCase> {};

// The floor is 24 m wide unscaled. Drawn at half its width, a crate beyond the drawn edge falls
// and one over it rests; drawn at twice its width, a crate over the part the scale added rests.
TEST_P(ScaledFloorTest, CollidesAsWideAsItIsDrawn)
{
    const ScaledFloorCase& c = GetParam();
    const std::string scene =
        Floor("Universe", std::string("Scale=\"") + c.scale + "\"", c.kind) +
        Crate("Over", "Universe", std::to_string(c.inside) + ";3;0") +
        Crate("Beyond", "Universe", std::to_string(c.outside) + ";3;0");
    const PhysicsScene::SceneRun run =
        RunGroups(std::string("scaled_floor_") + c.name + ".xml", scene, {"OverPlace", "BeyondPlace"});
    ASSERT_EQ(run.status, 0) << run.output;
    const auto& over = run.poses.at("OverPlace");
    const auto& beyond = run.poses.at("BeyondPlace");
    ASSERT_EQ(over.size(), std::size_t(Frames));
    ASSERT_EQ(beyond.size(), std::size_t(Frames));
    EXPECT_NEAR(over.back().y, 1.0f, 0.05f) << "the crate over the drawn floor rests on it";
    if (c.outside > 0.0f) {
        EXPECT_LT(beyond.back().y, -5.0f) << "the crate beyond the drawn floor falls";
    } else {
        EXPECT_NEAR(beyond.back().y, 1.0f, 0.05f) << "the crate over the drawn floor rests";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Floors, ScaledFloorTest,
    ::testing::Values(ScaledFloorCase{"HalfBox", "Box", "0.5;1;0.5", 3.0f, 9.0f},
                      ScaledFloorCase{"HalfTriangleList", "TriangleList", "0.5;1;0.5", 3.0f, 9.0f},
                      ScaledFloorCase{"DoubleBox", "Box", "2;1;2", 3.0f, -18.0f},
                      ScaledFloorCase{"DoubleTriangleList", "TriangleList", "2;1;2", 3.0f,
                                      -18.0f}),
    [](const ::testing::TestParamInfo<ScaledFloorCase>& info) { return info.param.name; });

// A crate drawn at twice its size collides as a 4 m crate (it rests with its centre 2 m up) and
// keeps its drawn scale while it falls and rests.
TEST(GroupSceneTest, ScaledCrateKeepsItsSizeAndCollidesAtIt)
{
    const std::string scene = Floor("Universe", "", "TriangleList") +
                              Crate("Big", "Universe", "0;5;0", "Scale=\"2;2;2\"");
    const PhysicsScene::SceneRun run = RunGroups("scaled_crate.xml", scene, {"BigPlace"});
    ASSERT_EQ(run.status, 0) << run.output;
    const auto& big = run.poses.at("BigPlace");
    ASSERT_EQ(big.size(), std::size_t(Frames));
    for (std::size_t frame = 0; frame < big.size(); ++frame) {
        ASSERT_NEAR(big[frame].scaleX, 2.0f, 1e-3f) << "frame " << frame;
    }
    EXPECT_NEAR(big.back().y, 2.0f, 0.05f);
}

// A floor in a group lifted 5 m holds a crate dropped from the root onto where it is drawn; a
// crate in the same group rests on it too, its pose written back in the group's frame (1 m above
// the group's floor), and a crate in a group that is turned and moved falls straight down in
// the world while its own transform stays in its group's frame.
TEST(GroupSceneTest, GroupsAboveTheTargetPlaceTheBody)
{
    const std::string scene =
        "  <Actor Class=\"Vl::Orrel::Dag::Groups::TransformGroup\" Id=\"Level\" "
        "Parent=\"Universe\" Position=\"0;5;0\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Groups::TransformGroup\" Id=\"Turned\" "
        "Parent=\"Universe\" Position=\"-6;5;0\" Rotation=\"0;1;0;90\"/>\n" +
        Floor("Level", "", "Box") + Crate("Root", "Universe", "0;8;0") +
        Crate("Inner", "Level", "4;3;0") + Crate("Turn", "Turned", "0;3;3");
    const PhysicsScene::SceneRun run =
        RunGroups("group_floor.xml", scene, {"RootPlace", "InnerPlace", "TurnPlace"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.failures, "");
    const PhysicsScene::Point root = run.poses.at("RootPlace").back();
    EXPECT_NEAR(root.y, 6.0f, 0.05f) << "rests on the floor drawn at y 5";
    const PhysicsScene::Point inner = run.poses.at("InnerPlace").back();
    EXPECT_NEAR(inner.x, 4.0f, 0.05f);
    EXPECT_NEAR(inner.y, 1.0f, 0.05f) << "in the group's frame";
    // The turned group's local (0, 3, 3) lies 3 m to the side of it in the world, over the
    // floor; resting 1 m over the floor at world y 5, the crate is at local (0, 1, 3), upright.
    const PhysicsScene::Point turn = run.poses.at("TurnPlace").back();
    EXPECT_NEAR(turn.x, 0.0f, 0.05f);
    EXPECT_NEAR(turn.y, 1.0f, 0.05f);
    EXPECT_NEAR(turn.z, 3.0f, 0.05f);
    EXPECT_NEAR(turn.upY, 1.0f, 1e-3f);
}

} // namespace

namespace {

// A ball drawn stretched to an egg cannot collide as drawn: the set-up says so once, naming the
// body, and the ball collides at the larger factor (it rests 2 m up, its radius doubled).
TEST(GroupSceneTest, StretchedBallIsReportedNamingTheBody)
{
    const std::string scene =
        Floor("Universe", "", "Box") +
        "  <Actor Class=\"Vl::Orrel::Dag::Groups::TransformGroup\" Id=\"EggPlace\" "
        "Parent=\"Universe\" Position=\"0;4;0\" Scale=\"1;2;1\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Leafs::Mesh\" Id=\"Egg\" Parent=\"EggPlace\" "
        "Uri=\"../demo/sphere.xvf\"/>\n"
        "  <Actor Class=\"Vl::PhysicsKarma::Body\" Id=\"EggBody\" Universe=\"Physics\" "
        "Material=\"Stone\" Model=\"Egg\" Target=\"EggPlace\" GeometryType=\"Sphere\"/>\n";
    const PhysicsScene::SceneRun run = RunGroups("stretched_ball.xml", scene, {"EggPlace"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.failures.find("'EggBody'"), std::string::npos) << run.failures;
    EXPECT_NE(run.failures.find("1;2;1"), std::string::npos) << run.failures;
    EXPECT_NEAR(run.poses.at("EggPlace").back().y, 2.0f, 0.05f);
}

} // namespace
