// Device set-ups a scene may ask for, run end to end by the real vlhost on the software device:
// depth buffers without stencil bits, the frames the host saves, and two rendering devices in
// one process. Each frame is read back from the PNG file the host wrote.

#include "Support/HostLog.h"
#include "Support/RunProgram.h"
#include "Support/TempFiles.h"
#include "Render/HostImage.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using RenderTest::Near;
using RenderTest::Rgb;
using Image = RenderTest::HostImage;

// The clear colour of every scene, (0.42, 0.62, 0.86) in 8 bits.
const Rgb Sky = {107, 158, 219};

// The text with every '@' replaced by the name.
std::string Named(std::string text, const std::string& name)
{
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, name);
        at += name.size();
    }
    return text;
}

// A rendering device. The host saves the frames of the scene's first device.
std::string Device(const std::string& name)
{
    return Named(R"(
  <Actor Class="Vl::OrrelD3d9::Device" Id="Device@"/>)", name);
}

// The demo's checked sphere in the middle of the view, lit from the left, in a universe of its
// own on "Device" + name: every identifier ends in `name`, and `universe` adds attributes to the
// universe.
std::string SphereWorld(const std::string& name, const std::string& universe = "",
                        const std::string& fragmentFile = "Textured.fp.cg")
{
    std::string text = R"(
  <Actor Class="Vl::Orrel::Dag::Universes::Universe" Id="Universe@" Device="Device@"
         ClearColor="0.42;0.62;0.86;1" )" + universe + R"(/>
  <Actor Class="Vl::Orrel::Art::Textures::FileTexture" Id="Checks@"><Layer>checks.png</Layer></Actor>
  <Actor Class="Vl::Orrel::Art::Textures::FileTexture" Id="Stripes@"><Layer>stripes.png</Layer></Actor>
  <Actor Class="Vl::Orrel::Shader::Programs::FileProgram" Id="LitVertex@" Backend="CGVERTEX">
    <Uri>Lit.vp.cg</Uri>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Programs::FileProgram" Id="Fragment@" Backend="CGFRAGMENT">
    <Uri>)" + fragmentFile + R"(</Uri>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::DefaultShader" Id="ChecksShader@" Universe="Universe@"
         VertexProgram="LitVertex@" FragmentProgram="Fragment@">
    <Param Name="DiffuseMap" Type="Texture" Value="Checks@"/>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun@" Parent="Universe@" Position="-20;0;-2"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Place@" Parent="Universe@"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Sphere@" Parent="Place@" Uri="sphere.xvf"
         DefaultShader="ChecksShader@"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera@" Universe="Universe@"
         Position="0;0;-3.2" Direction="0;0;1"/>
)";
    return Named(text, name);
}

// A 2D device on the world's device with one textured control over the top-left quarter.
std::string Overlay(const std::string& name)
{
    return R"(
  <Actor Class="Vl::Orrel::Gui::Device2d" Id="Overlay" Device="Device)" + name + R"("/>
  <Actor Class="Vl::Orrel::Gui::Control" Id="Corner" Device2d="Overlay" Texture="Stripes)" +
           name + R"(" Position="0;0" Size="0.25;0.25"/>
)";
}

// A crate drawn with stencil shadow volumes on "Device" + name: the shadow-volume shader shades
// the shadow with a full-screen quad through the overlay's screen programs on the world's device.
// It uses no default shader, whose class universe (one per process) would then be this one.
std::string ShadowWorld(const std::string& name)
{
    std::string text = R"(
  <Actor Class="Vl::Orrel::Dag::Universes::Universe" Id="Universe@" Device="Device@"
         ClearColor="0.42;0.62;0.86;1"/>
  <Actor Class="Vl::Orrel::Art::Textures::FileTexture" Id="Ground@"><Layer>ground.png</Layer></Actor>
  <Actor Class="Vl::Orrel::Shader::Programs::FileProgram" Id="LitVertex@" Backend="CGVERTEX">
    <Uri>Lit.vp.cg</Uri>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Programs::FileProgram" Id="Fragment@" Backend="CGFRAGMENT">
    <Uri>Textured.fp.cg</Uri>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::ShadowVolumeShader" Id="Volumes@" Universe="Universe@"
         VertexProgram="LitVertex@" FragmentProgram="Fragment@" ShadowMode="Directional">
    <Param Name="DiffuseMap" Type="Texture" Value="Ground@"/>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun@" Parent="Universe@" Position="-4;12;-3"
         Direction="0.3;-1;0.25"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="CratePlace@" Parent="Universe@"
         Position="0;1.5;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate@" Parent="CratePlace@" Uri="crate.3ds"
         DefaultShader="Volumes@"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera@" Universe="Universe@"
         Position="0;9;-12" Direction="0;-0.75;1" NearPlane="0.5" FarPlane="200"/>
)";
    return Named(text, name);
}

class SceneSetUpTest : public ::testing::Test {
protected:
    // Runs the scene for two frames at 96 x 72 in the demo's folder (where its art lies) and
    // answers the file of the last presented frame. No failure (code 2 and up) may be logged.
    std::string Run(const std::string& body, const std::string& name,
                    std::vector<std::string> more = {})
    {
        const std::string scene = Vl::Tests::TempPath(name + ".xml");
        std::ofstream(scene) << "<Scene>" << body << "</Scene>\n";
        const std::string shot = Vl::Tests::TempPath(name + ".png");
        const std::string log = Vl::Tests::TempPath(name + ".log");
        std::vector<std::string> arguments = {scene,   "--frames",     "2",  "--dt", "0.05",
                                              "--size", "96x72", "--screenshot", shot,
                                              "--log", log};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const Vl::Tests::ProgramRun run =
            Vl::Tests::RunProgram(VL_HOST_PROGRAM, std::move(arguments), VL_DEMO_DIR);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(Vl::Tests::LoggedFailures(log), "") << "no failure is logged";
        return shot;
    }

    // Pixels of the two frames that differ by more than the tolerance in some channel.
    static int Differing(const Image& a, const Image& b, int tolerance = 2)
    {
        int differing = 0;
        for (int y = 0; y < a.Height(); ++y) {
            for (int x = 0; x < a.Width(); ++x) {
                differing += Near(a.At(x, y), b.At(x, y), tolerance) ? 0 : 1;
            }
        }
        return differing;
    }

    static bool SkyInTheCorners(const Image& image)
    {
        return Near(image.At(0, 0), Sky) && Near(image.At(95, 0), Sky) &&
               Near(image.At(0, 71), Sky) && Near(image.At(95, 71), Sky);
    }
};

} // namespace

// A depth buffer without stencil bits is cleared like one with them: the frame shows the clear
// colour and the sphere as with the default 24 depth and 8 stencil bits.
TEST_F(SceneSetUpTest, DepthWithoutStencilBitsRendersAsWithThem)
{
    const Image reference(Run(Device("") + SphereWorld(""), "reference"));
    ASSERT_TRUE(SkyInTheCorners(reference));
    for (const char* depth : {"24", "16"}) {
        SCOPED_TRACE(depth);
        const Image frame(Run(Device("") +
                                  SphereWorld("", std::string("Depth=\"") + depth + "\" Stencil=\"0\""),
                              std::string("depth") + depth));
        EXPECT_TRUE(SkyInTheCorners(frame));
        EXPECT_LE(Differing(frame, reference), 96 * 72 / 100);
        EXPECT_FALSE(Near(frame.At(48, 36), Sky)) << "the sphere is drawn";
    }
}

// A fragment program that leaves half alpha (no blending) and a half-alpha clear colour: the
// screen shows the frame opaque, and so do the files the host saves.
TEST_F(SceneSetUpTest, SavedFramesAreOpaqueWhateverAlphaTheBackBufferHolds)
{
    const std::string program = Vl::Tests::TempPath("HalfAlpha.fp.cg");
    std::ofstream(program) << "sampler2D DiffuseMap;\n"
                              "float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR\n"
                              "{\n"
                              "    return float4((tex2D(DiffuseMap, uv) * colour).rgb, 0.5);\n"
                              "}\n";
    std::string world = Device("") + SphereWorld("", "", program);
    const std::string opaqueClear = "ClearColor=\"0.42;0.62;0.86;1\"";
    world.replace(world.find(opaqueClear), opaqueClear.size(), "ClearColor=\"0.42;0.62;0.86;0.5\"");
    const std::string folder = Vl::Tests::TempPath("frames");
    const std::string shot = Run(world, "half", {"--save-frames", folder});

    for (const std::string& file : {shot, folder + "/frame-00001.png"}) {
        SCOPED_TRACE(file);
        const Vl::Core::Drawing::Bitmap image = Vl::Core::Drawing::LoadImageFile(file);
        ASSERT_EQ(image.GetBitsPerPixel(), 32);
        int translucent = 0;
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                translucent += image.GetRow(y)[4 * x + 3] == 255 ? 0 : 1;
            }
        }
        EXPECT_EQ(translucent, 0);
        const Image colours(file);
        EXPECT_TRUE(SkyInTheCorners(colours));
        EXPECT_FALSE(Near(colours.At(48, 36), Sky)) << "the sphere is drawn";
    }
}

// Two universes on two rendering devices: the first (in update order) draws its sphere and its
// overlay, the second shades its shadow with a screen quad through its own device. Each frame is
// exactly the frame of its universe alone, and no call fails: each device draws with programs
// and buffers made on it. The host saves the frames of the device declared first.
TEST_F(SceneSetUpTest, SecondDeviceLeavesTheFirstDrawingAndDrawsItsOwnScreenQuads)
{
    const std::string first = SphereWorld("A", "Device2d=\"Overlay\"") + Overlay("A");
    const std::string second = ShadowWorld("B");
    const Image firstAlone(Run(Device("A") + first, "firstAlone"));
    const Image secondAlone(Run(Device("B") + second, "secondAlone"));
    const Image firstTogether(Run(Device("A") + Device("B") + first + second, "firstTogether"));
    const Image secondTogether(Run(Device("B") + Device("A") + first + second, "secondTogether"));
    EXPECT_EQ(Differing(firstTogether, firstAlone, 0), 0);
    EXPECT_EQ(Differing(secondTogether, secondAlone, 0), 0);
    EXPECT_FALSE(Near(firstAlone.At(48, 36), Sky)) << "the sphere is drawn";
    EXPECT_FALSE(Near(firstAlone.At(5, 5), Sky)) << "the overlay covers the top left";
    EXPECT_TRUE(Near(firstAlone.At(95, 71), Sky));
    EXPECT_GT(Differing(secondAlone, firstAlone), 96 * 72 / 10) << "another scene";
}
