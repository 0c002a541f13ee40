// The demo scene end to end: the real vlhost loads the engine libraries, configures the scene,
// renders it in software and writes the presented frames as PNG files, which are read back here.

#include "Support/HostLog.h"
#include "Support/RunProgram.h"
#include "Support/TempFiles.h"
#include "Render/HostImage.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using HostRun = Vl::Tests::ProgramRun;

// Runs vlhost with the arguments in the demo's folder, where the scene's art paths lead.
HostRun RunHost(std::vector<std::string> arguments)
{
    return Vl::Tests::RunProgram(VL_HOST_PROGRAM, std::move(arguments), VL_DEMO_DIR);
}

using RenderTest::Near;
using RenderTest::Rgb;
using Image = RenderTest::HostImage;

// The clear colour of both scenes, (0.42, 0.62, 0.86) in 8 bits.
const Rgb Sky = {107, 158, 219};

// A reduced copy of the demo: the sphere alone in the middle of the view, lit from the left
// (-x), the camera looking along +z.
const char* const SphereScene = R"(<Scene>
  <Actor Class="Vl::OrrelD3d9::Device" Id="Device"/>
  <Actor Class="Vl::Orrel::Dag::Universes::Universe" Id="Universe" Device="Device"
         ClearColor="0.42;0.62;0.86;1"/>
  <Actor Class="Vl::Orrel::Art::Textures::FileTexture" Id="ChecksTexture">
    <Layer>checks.png</Layer>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Programs::FileProgram" Id="LitVertex" Backend="CGVERTEX">
    <Uri>Lit.vp.cg</Uri>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Programs::FileProgram" Id="TexturedFragment" Backend="CGFRAGMENT">
    <Uri>Textured.fp.cg</Uri>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::DefaultShader" Id="ChecksShader" Universe="Universe"
         VertexProgram="LitVertex" FragmentProgram="TexturedFragment">
    <Param Name="DiffuseMap" Type="Texture" Value="ChecksTexture"/>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-20;0;-2"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Place" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Sphere" Parent="Place" Uri="sphere.xvf"
         DefaultShader="ChecksShader"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe"
         Position="0;0;-3.2" Direction="0;0;1"/>
</Scene>
)";

class DemoSceneTest : public ::testing::Test {
protected:
    std::string WriteScene(const std::string& text)
    {
        std::string fileName = Vl::Tests::TempPath("scene.xml");
        std::ofstream(fileName) << text;
        return fileName;
    }
};

} // namespace

TEST_F(DemoSceneTest, SphereIsDrawnWhereTheCameraLooksLitFromTheLightsSideOnTheClearColour)
{
    const std::string screenshot = Vl::Tests::TempPath("sphere.png");
    HostRun run = RunHost({WriteScene(SphereScene), "--frames", "2", "--dt", "0.05", "--size",
                           "96x72", "--screenshot", screenshot});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Host: ran 2 frames in "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("frames per second"), std::string::npos) << run.output;

    Image image(screenshot);
    ASSERT_EQ(image.Width(), 96);
    ASSERT_EQ(image.Height(), 72);
    ASSERT_TRUE(image.IsArgb32());
    for (auto [x, y] : {std::pair{0, 0}, {95, 0}, {0, 71}, {95, 71}}) {
        EXPECT_TRUE(Near(image.At(x, y), Sky)) << "corner " << x << "," << y;
    }

    // The sphere covers the middle; the light's side (left) is brighter than the other side.
    long left = 0, right = 0;
    int covered = 0;
    for (int y = 24; y < 48; ++y) {
        for (int x = 30; x < 66; ++x) {
            const Rgb c = image.At(x, y);
            if (Near(c, Sky)) {
                continue;
            }
            ++covered;
            (x < 48 ? left : right) += c[0] + c[1] + c[2];
        }
    }
    EXPECT_EQ(covered, 24 * 36) << "the sphere should fill the middle of the view";
    EXPECT_GT(left, right * 2) << "left " << left << " right " << right;
}

TEST_F(DemoSceneTest, DemoRunsThroughItsPathAndSavesEveryPresentedFrame)
{
    const std::string folder = Vl::Tests::TempPath("frames");
    const std::string screenshot = Vl::Tests::TempPath("demo.png");
    std::filesystem::remove_all(folder);
    const std::string log = Vl::Tests::TempPath("demo.log");
    HostRun run = RunHost({"demo.xml", "--frames", "3", "--dt", "2", "--size", "96x72",
                           "--save-frames", folder, "--screenshot", screenshot, "--threads", "2",
                           "--log", log});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Vl::Tests::LoggedFailures(log), "") << "no failure is logged";

    for (const char* name : {"frame-00000.png", "frame-00001.png", "frame-00002.png"}) {
        ASSERT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    }
    // The camera moves along its path: the first and the last frame differ.
    Image first(folder + "/frame-00000.png");
    Image last(folder + "/frame-00002.png");
    Image shot(screenshot);
    int differing = 0, textured = 0;
    for (int y = 0; y < 72; ++y) {
        for (int x = 0; x < 96; ++x) {
            differing += Near(first.At(x, y), last.At(x, y)) ? 0 : 1;
            textured += Near(last.At(x, y), Sky, 12) ? 0 : 1;
            ASSERT_EQ(shot.At(x, y), last.At(x, y)) << "the screenshot is the last frame";
        }
    }
    EXPECT_GT(differing, 96 * 72 / 10);
    EXPECT_GT(textured, 96 * 72 / 2) << "ground and meshes fill most of the view";
    // The sky shows above the horizon.
    EXPECT_TRUE(Near(last.At(0, 0), Sky));
    EXPECT_TRUE(Near(last.At(95, 0), Sky));
}

TEST_F(DemoSceneTest, ScreenshotOfASceneThatPresentsNothingFailsWithAMessage)
{
    const std::string screenshot = Vl::Tests::TempPath("none.png");
    HostRun run = RunHost({WriteScene("<Scene/>"), "--frames", "1", "--screenshot", screenshot});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("no frame was presented"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(screenshot));
}
