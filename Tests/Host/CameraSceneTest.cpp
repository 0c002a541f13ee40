// Scenes of links, cameras and bad camera values run by the real vlhost on the software device,
// each checked by the picture it presents or by what it reports.

#include "Host/SceneRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Vl::Tests::HostScene;

} // namespace

// A crate group shown through two links under one root, one link in view and one far off to the
// side: the crate shows at the place in view, whichever of the two places comes first.
TEST(CameraSceneTest, GroupShownThroughTwoLinksShowsWhereverALinkIsInView)
{
    const auto scene = [](bool inViewFirst) {
        const std::string near = R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Near" Parent="Root"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Link" Id="NearLink" Parent="Near" Target="Shared"/>)";
        const std::string far = R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Far" Parent="Root" Position="100;0;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Link" Id="FarLink" Parent="Far" Target="Shared"/>)";
        return std::string(R"(
  <Actor Class="Vl::Orrel::Dag::Groups::Group" Id="Shared" Parent="Null"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="Shared" Uri="crate.3ds"
         DefaultShader="CrateShader"/>
  <Actor Class="Vl::Orrel::Dag::Groups::Group" Id="Root" Parent="Universe"/>)") +
               (inViewFirst ? near + far : far + near) +
               Camera(R"(Position="0;2;-6" Direction="0;-0.3;1")");
    };
    for (bool inViewFirst : {true, false}) {
        const HostImage image =
            Render(scene(inViewFirst), 1, inViewFirst ? "links-near-first" : "links-far-first");
        EXPECT_GT(NotClear(image, 36, 24, 60, 48), 400) << "the crate in the middle, near first: "
                                                        << inViewFirst;
    }
}

// Mouse look: pitching with "RotateX", then turning with "RotateY", shows the picture of a camera
// configured with the resulting direction and an upright up vector: the horizon does not roll.
TEST(CameraSceneTest, PitchThenTurnDoesNotRollTheHorizon)
{
    const std::string world = CrateAt("2;0;4");
    const HostImage turned = Render(
        world + Camera(R"(Position="0;2;-6")") +
            R"(<Actor Class="HostTest::Probe" Id="Mouse" Target="Camera" Sends="RotateX 0.5; RotateY 0.8"/>)",
        2, "mouse-look");

    const float pitch = 0.5f;
    const float turn = 0.8f;
    std::ostringstream direction;
    direction << "Direction=\"" << std::cos(pitch) * std::sin(turn) << ";" << -std::sin(pitch) << ";"
              << std::cos(pitch) * std::cos(turn) << "\" Up=\"0;1;0\"";
    const HostImage upright =
        Render(world + Camera("Position=\"0;2;-6\" " + direction.str()), 2, "upright");

    EXPECT_GT(NotClear(upright, 0, 0, 96, 72), 1000) << "the scene shows something";
    EXPECT_LT(Differences(turned, upright), 20);
}

// A camera following a crate away from the world's origin looks at it from the first frame: the
// first frame is the picture of the second. A camera following a light (which has no box of its
// own) looks at the light's position.
TEST(CameraSceneTest, FollowingCameraLooksAtItsTargetFromTheFirstFrame)
{
    const std::string world = CrateAt("6;0;6");
    const std::string follow =
        world + Camera(R"(Parent="Crate" Mode="FollowTargetFixedPosition" Position="2;3;-4")");
    const HostImage first = Render(follow, 1, "follow-first");
    const HostImage second = Render(follow, 2, "follow-second");
    EXPECT_GT(NotClear(first, 36, 24, 60, 48), 400) << "the crate in the middle";
    EXPECT_LT(Differences(first, second), 5);

    const std::string lamp =
        R"(<Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Lamp" Parent="Universe" Position="6;0;6"/>)";
    const HostImage followingLight = Render(
        world + lamp + Camera(R"(Parent="Lamp" Mode="FollowTargetFixedPosition" Position="2;3;-4")"), 2,
        "follow-light");
    const HostImage lookingAtLight =
        Render(world + lamp + Camera(R"(Position="2;3;-4" Direction="4;-3;10")"), 2, "look-at-light");
    EXPECT_LT(Differences(followingLight, lookingAtLight), 5);
}

// Camera values that give no view are refused where they enter, with the scene error that names
// the document, the line and the actor, instead of a blank frame and a status of 0.
TEST(CameraSceneTest, BadPlanesAndNumbersAreRefusedWithDocumentLineAndActor)
{
    struct Case {
        const char* attributes;
        const char* expected;
    };
    const Case cases[] = {
        {R"(NearPlane="0" FarPlane="200")", "\"NearPlane\" 0 and \"FarPlane\" 200 give no view"},
        {R"(NearPlane="-1")", "\"NearPlane\" -1 and"},
        {R"(NearPlane="200" FarPlane="200")", "\"NearPlane\" 200 and \"FarPlane\" 200 give no view"},
        {R"(Position="nan;0;0")", "\"Position\" (nan;0;0) is not a finite vector"},
        {R"(Direction="0;inf;1")", "\"Direction\" (0;inf;1) is not a finite vector"},
        {R"(Up="0;nan;0")", "\"Up\" (0;nan;0) is not a finite vector"},
        {R"(Distance="inf")", "\"Distance\" inf is not a finite number"},
    };
    // The camera stands two lines after the scene's start.
    const std::string line =
        "line " + std::to_string(std::count(SceneStart.begin(), SceneStart.end(), '\n') + 3);
    for (const Case& c : cases) {
        const std::string body =
            std::string("\n\n") +
            R"(<Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Eye" Universe="Universe" )" +
            c.attributes + "/>\n";
        const SceneRun result = RunScene(body, 1, "bad-camera");
        EXPECT_EQ(result.run.status, 1) << c.attributes << "\n" << result.run.output;
        for (const std::string& part :
             {result.scene, line, std::string("actor 'Eye'"), std::string(c.expected)}) {
            EXPECT_TRUE(Contains(result.run.output, part))
                << c.attributes << ": missing '" << part << "'\n" << result.run.output;
        }
    }
}

// Cameras for large worlds: with a far / near ratio far beyond what float planes from the
// projection's columns survive (1e8 and 1e9), a crate under a group still draws, also with the
// camera and the crate 100,000 units out.
TEST(CameraSceneTest, HugeFarToNearRatiosStillDrawGroupedObjects)
{
    struct Case {
        const char* name;
        const char* place;
        const char* camera;
    };
    const Case cases[] = {
        {"far-out", "100000;0;0",
         R"(Position="100000;2;-6" Direction="0;-0.3;1" NearPlane="0.001" FarPlane="100000")"},
        {"tiny-near", "0;0;0", R"(Position="0;2;-6" Direction="0;-0.3;1" NearPlane="1e-7" FarPlane="100")"},
    };
    for (const Case& c : cases) {
        const std::string camera =
            std::string(R"(<Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe" )") +
            c.camera + "/>\n";
        const HostImage image = Render(CrateAt(c.place) + camera, 1, c.name);
        EXPECT_GT(NotClear(image, 36, 24, 60, 48), 400) << c.name << ": the crate in the middle";
    }
}

// A camera in mode Physics whose "Controller" names no camera controller looks from its own
// position and direction, as a free camera does, and says which camera has no controller.
TEST(CameraSceneTest, PhysicsCameraWithoutControllerDrawsFromItsOwnPose)
{
    const std::string world = CrateAt("0;0;0");
    const std::string pose = R"(Position="0;2;-6" Direction="0;-0.3;1")";
    const SceneRun physics =
        RunScene(world + Camera(pose + R"( Mode="Physics" Controller="Nobody")"), 2, "physics-alone");
    ASSERT_EQ(physics.run.status, 0) << physics.run.output;
    const HostImage free = Render(world + Camera(pose), 2, "physics-free");
    EXPECT_GT(NotClear(free, 36, 24, 60, 48), 400) << "the crate in the middle";
    EXPECT_LT(Differences(HostImage(physics.shot), free), 5);
    EXPECT_TRUE(Contains(Vl::Tests::Host::ReadFile(physics.log), "Warning: Camera 'Camera' is in mode Physics"))
        << Vl::Tests::Host::ReadFile(physics.log);
}

// A camera following a transform group that rides on another group looks at the group where it
// stands in the world, as it does when the same group is placed there directly.
TEST(CameraSceneTest, FollowingANestedGroupLooksAtItsPlaceInTheWorld)
{
    const std::string follow =
        Camera(R"(Parent="Holder" Mode="FollowTargetFixedDirection" Direction="0;-0.4;1" Distance="8")");
    const std::string nested = R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Platform" Parent="Universe" Position="10;0;0"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Holder" Parent="Platform" Position="0;0;10"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="Holder" Uri="crate.3ds" DefaultShader="CrateShader"/>
)";
    const std::string direct = R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Holder" Parent="Universe" Position="10;0;10"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="Holder" Uri="crate.3ds" DefaultShader="CrateShader"/>
)";
    const HostImage onPlatform = Render(nested + follow, 2, "follow-nested");
    const HostImage placedDirectly = Render(direct + follow, 2, "follow-direct");
    EXPECT_GT(NotClear(placedDirectly, 36, 24, 60, 48), 400) << "the crate in the middle";
    EXPECT_LT(Differences(onPlatform, placedDirectly), 5);
}
