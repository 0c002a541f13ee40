#pragma once
// Scenes of the demo's art run by the real vlhost on the software device, for the suites that
// check a scene by the picture it presents or by what it reports.

#include "Host/HostRun.h"
#include "Support/HostLog.h"
#include "Render/HostImage.h"

#include <fstream>
#include <string>

namespace Vl::Tests::HostScene {

using RenderTest::HostImage;
using RenderTest::Near;
using RenderTest::Rgb;
using Vl::Tests::Host::Contains;

// The clear colour of every scene, (0.42, 0.62, 0.86) in 8 bits.
inline const Rgb Clear = {107, 158, 219};

// The device, the universe and the demo's crate shader, which every scene starts with.
inline const std::string SceneDevice = R"(<Scene>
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
)";
// The same with a light, the sun.
inline const std::string SceneStart =
    SceneDevice +
    R"(  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-4;6;-5"/>
)";
inline const std::string SceneEnd = "</Scene>\n";

// A crate in a transform group at the place, and a ground plane under everything.
inline std::string CrateAt(const char* place)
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

// Runs the scene body after `start` for `frames` frames at 96 x 72 from the demo folder, with the
// host test plug-in loaded.
inline SceneRun RunScene(const std::string& body, int frames, const std::string& name,
                         const std::string& start = SceneStart)
{
    SceneRun result;
    result.scene = Vl::Tests::TempPath(name + ".xml");
    std::ofstream(result.scene) << start << body << SceneEnd;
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
inline HostImage Render(const std::string& body, int frames, const std::string& name,
                        const std::string& start = SceneStart)
{
    const SceneRun result = RunScene(body, frames, name, start);
    EXPECT_EQ(result.run.status, 0) << result.run.output;
    EXPECT_EQ(Vl::Tests::LoggedFailures(result.log), "") << "no failure is logged";
    return HostImage(result.shot);
}

// The pixels in which the two pictures differ by more than the tolerance.
inline int Differences(const HostImage& a, const HostImage& b, int tolerance = 6)
{
    int count = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            count += Near(a.At(x, y), b.At(x, y), tolerance) ? 0 : 1;
        }
    }
    return count;
}

inline int NotClear(const HostImage& image, int x0, int y0, int x1, int y1)
{
    return image.Count(x0, y0, x1, y1, [](const Rgb& c) { return !Near(c, Clear, 6); });
}

inline std::string Camera(const std::string& attributes)
{
    return R"(<Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe" NearPlane="0.5" FarPlane="200" )" +
           attributes + "/>\n";
}

} // namespace Vl::Tests::HostScene
