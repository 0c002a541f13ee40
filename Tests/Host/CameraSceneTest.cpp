// Scenes of links, cameras and bad camera values run by the real vlhost on the software device,
// each checked by the picture it presents or by what it reports.

#include "Host/HostRun.h"
#include "Support/HostLog.h"
#include "Render/HostImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using RenderTest::HostImage;
using RenderTest::Near;
using RenderTest::Rgb;
using Vl::Tests::Host::Contains;

// The clear colour of every scene, (0.42, 0.62, 0.86) in 8 bits.
const Rgb Clear = {107, 158, 219};

// The device, the universe, the demo's crate shader and a light, which every scene starts with.
const char* const SceneStart = R"(<Scene>
  <Actor Class="Vl::OrrelD3d9::Device" Id="Device"/>
  <Actor Class="Vl::Orrel::Dag::Universes::Universe" Id="Universe" Device="Device"
         ClearColor="0.42;0.62;0.86;1"/>
  <Actor Class="Vl::Orrel::Art::Textures::FileTexture" Id="CrateTexture"><Layer>crate.png</Layer></Actor>
  <Actor Class="Vl::Orrel::Shader::Programs::FileProgram" Id="LitVertex" Backend="CGVERTEX">
    <Uri>Lit.vp.cg</Uri>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Programs::FileProgram" Id="TexturedFragment" Backend="CGFRAGMENT">
    <Uri>Textured.fp.cg</Uri>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::DefaultShader" Id="CrateShader" Universe="Universe"
         VertexProgram="LitVertex" FragmentProgram="TexturedFragment">
    <Param Name="DiffuseMap" Type="Texture" Value="CrateTexture"/>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-4;6;-5"/>
)";
const char* const SceneEnd = "</Scene>\n";

// A crate in a transform group at the place, and a ground plane under everything.
std::string CrateAt(const char* place)
{
    return std::string(R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="CratePlace" Parent="Universe" Position=")") +
           place + R"("/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="CratePlace" Uri="crate.3ds"
         DefaultShader="CrateShader"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="GroundPlace" Parent="Universe"
         Position="0;-1;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Ground" Parent="GroundPlace" Uri="ground.3ds"
         DefaultShader="CrateShader"/>
)";
}

struct SceneRun {
    Vl::Tests::ProgramRun run;
    std::string scene;
    std::string shot;
    std::string log; // the full log (--log)
};

// Runs the scene body for `frames` frames at 96 x 72 from the demo folder, with the host test
// plug-in loaded.
SceneRun RunScene(const std::string& body, int frames, const std::string& name)
{
    SceneRun result;
    result.scene = Vl::Tests::TempPath(name + ".xml");
    std::ofstream(result.scene) << SceneStart << body << SceneEnd;
    result.shot = Vl::Tests::TempPath(name + ".png");
    result.log = Vl::Tests::TempPath(name + ".log");
    result.run = Vl::Tests::RunProgram(
        VL_HOST_PROGRAM,
        {result.scene, "--frames", std::to_string(frames), "--dt", "0.05", "--size", "96x72",
         "--plugin", VL_HOST_PLUGIN, "--screenshot", result.shot, "--log", result.log},
        VL_SOURCE_DIR "/Examples/demo");
    return result;
}

// The last frame of a scene that must run cleanly.
HostImage Render(const std::string& body, int frames, const std::string& name)
{
    const SceneRun result = RunScene(body, frames, name);
    EXPECT_EQ(result.run.status, 0) << result.run.output;
    EXPECT_EQ(Vl::Tests::LoggedFailures(result.log), "") << "no failure is logged";
    return HostImage(result.shot);
}

// The pixels in which the two pictures differ by more than the tolerance.
int Differences(const HostImage& a, const HostImage& b, int tolerance = 6)
{
    int count = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            count += Near(a.At(x, y), b.At(x, y), tolerance) ? 0 : 1;
        }
    }
    return count;
}

int NotClear(const HostImage& image, int x0, int y0, int x1, int y1)
{
    return image.Count(x0, y0, x1, y1, [](const Rgb& c) { return !Near(c, Clear, 6); });
}

std::string Camera(const std::string& attributes)
{
    return R"(<Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe" NearPlane="0.5" FarPlane="200" )" +
           attributes + "/>\n";
}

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
        "line " + std::to_string(std::count(SceneStart, SceneStart + std::strlen(SceneStart), '\n') + 3);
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
