// The shader library in rendered frames: small scenes run by the real vlhost on the software
// device, each checked by regions of the picture it presents.

#include "Support/HostLog.h"
#include "Support/RunProgram.h"
#include "Support/TempFiles.h"
#include "Render/HostImage.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector3.h"
#include "Orrel/Animation/Track.h"
#include "Orrel/Art/AssetIo.h"
#include "Orrel/Art/Builder.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using RenderTest::Near;
using RenderTest::Rgb;
using Image = RenderTest::HostImage;

// The clear colour of every scene, (0.42, 0.62, 0.86) in 8 bits.
const Rgb Clear = {107, 158, 219};

// The colours of the grass blades (green) and of Orange.fp.cg.
bool IsGreen(const Rgb& c)
{
    return c[1] > 150 && c[0] < 60 && c[2] < 60;
}

bool IsOrange(const Rgb& c)
{
    return c[0] > 200 && c[1] > 100 && c[1] < 160 && c[2] < 60;
}

std::string Program(const char* name)
{
    return std::string(VL_SCENES_DIR) + "/" + name;
}

// Replaces every "{name}" in the text with Program(name).
std::string WithPrograms(std::string text)
{
    for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at)) {
        const std::size_t end = text.find('}', at);
        const std::string name = text.substr(at + 1, end - at - 1);
        text.replace(at, end - at + 1, Program(name.c_str()));
    }
    return text;
}

// A file program of a scene, read from the scenes' folder; `backend` "CGVERTEX" or "CGFRAGMENT".
std::string FileProgram(const std::string& id, const char* backend, const std::string& file)
{
    return R"(
  <Actor Class="Vl::Orrel::Shader::Programs::FileProgram" Id=")" + id + R"(" Backend=")" + backend +
           R"(">
    <Uri>{)" + file + R"(}</Uri>
  </Actor>)";
}

// The vertex and fragment file programs a shader of a scene names.
std::string FilePrograms(const std::string& vertexId, const std::string& vertexFile,
                         const std::string& fragmentId, const std::string& fragmentFile)
{
    return FileProgram(vertexId, "CGVERTEX", vertexFile) +
           FileProgram(fragmentId, "CGFRAGMENT", fragmentFile);
}

// The shadow-volume shader "Volumes" over the vertex program `vertex` (the demo's lit program
// unless named) and the demo's textured program, with the given "ShadowMode" and "ShadowColor"
// (none: the shader's own defaults).
std::string ShadowVolumes(const std::string& mode = "", const std::string& vertex = "LitVertex",
                          const std::string& colour = "")
{
    return R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::ShadowVolumeShader" Id="Volumes" Universe="Universe"
         VertexProgram=")" + vertex + R"(" FragmentProgram="TexturedFragment")" +
           (mode.empty() ? std::string() : " ShadowMode=\"" + mode + "\"") +
           (colour.empty() ? std::string() : " ShadowColor=\"" + colour + "\"") + R"(>
    <Param Name="DiffuseMap" Type="Texture" Value="ChecksTexture"/>
  </Actor>
)";
}

// A default shader over the two program actors with one parameter ("Param" element).
std::string DefaultShader(const std::string& id, const std::string& vertex,
                          const std::string& fragment, const std::string& param)
{
    return R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::DefaultShader" Id=")" + id + R"(" Universe="Universe"
         VertexProgram=")" + vertex + R"(" FragmentProgram=")" + fragment + R"(">
    )" + param + R"(
  </Actor>
)";
}

// The skinning and particle programs of the bone and particle scenes.
const std::string SkinPrograms = FilePrograms("SkinVertex", "Skinned.vp.cg", "OrangeFragment", "Orange.fp.cg");
const std::string ParticlePrograms =
    FilePrograms("ParticleVertex", "Particle.vp.cg", "MagentaFragment", "Magenta.fp.cg");

// The device, universe, demo textures and the demo's lit and textured programs that every scene
// starts with, and the end of a scene.
const char* const SceneStart = R"(<Scene>
  <Actor Class="Vl::OrrelD3d9::Device" Id="Device"/>
  <Actor Class="Vl::Orrel::Dag::Universes::Universe" Id="Universe" Device="Device"
         ClearColor="0.42;0.62;0.86;1"/>
  <Actor Class="Vl::Orrel::Art::Textures::FileTexture" Id="ChecksTexture"><Layer>checks.png</Layer></Actor>
  <Actor Class="Vl::Orrel::Art::Textures::FileTexture" Id="GroundTexture"><Layer>ground.png</Layer></Actor>
  <Actor Class="Vl::Orrel::Art::Textures::FileTexture" Id="StripesTexture"><Layer>stripes.png</Layer></Actor>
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
  <Actor Class="Vl::Orrel::Shader::Shaders::DefaultShader" Id="GroundShader" Universe="Universe"
         VertexProgram="LitVertex" FragmentProgram="TexturedFragment">
    <Param Name="DiffuseMap" Type="Texture" Value="GroundTexture"/>
  </Actor>
)";
const char* const SceneEnd = "</Scene>\n";

class ShaderScenesTest : public ::testing::Test {
protected:
    // Runs the scene (its body between SceneStart and SceneEnd) for `frames` frames of `dt`
    // seconds at 96 x 72 with the host's further arguments `output`; the run must end well
    // (with `status`) and, when `clean`, log no failure. Its log is then LastLog.
    void Run(const std::string& body, const std::string& name, int frames, const char* dt,
             std::vector<std::string> output, bool clean = true, int status = 0)
    {
        const std::string scene = Vl::Tests::TempPath(name + ".xml");
        std::string start = SceneStart;
        const std::string usual = "ClearColor=\"0.42;0.62;0.86;1\"";
        start.replace(start.find(usual), usual.size(), "ClearColor=\"" + mClearColor + "\"");
        std::ofstream(scene) << start << WithPrograms(body) << SceneEnd;
        mLastLog = Vl::Tests::TempPath(name + ".log");
        std::vector<std::string> arguments = {scene, "--frames", std::to_string(frames), "--dt", dt,
                                              "--size", "96x72", "--log", mLastLog};
        arguments.insert(arguments.end(), output.begin(), output.end());
        const Vl::Tests::ProgramRun run = Vl::Tests::RunProgram(VL_HOST_PROGRAM, arguments, VL_DEMO_DIR);
        EXPECT_EQ(run.status, status) << run.output;
        if (clean) {
            EXPECT_EQ(Vl::Tests::LoggedFailures(mLastLog), "") << "no failure is logged";
        }
    }

    // Runs the scene and answers the last presented frame.
    Image Render(const std::string& body, int frames = 2, const char* name = "scene",
                 const char* dt = "0.05")
    {
        const std::string shot = Vl::Tests::TempPath(std::string(name) + ".png");
        Run(body, name, frames, dt, {"--screenshot", shot});
        return Image(shot);
    }

    // Runs the scene for `frames` frames of 0.05 seconds and answers every frame presented, in
    // order.
    std::vector<Image> RenderFrames(const std::string& body, int frames, const std::string& name)
    {
        const std::string folder = Vl::Tests::TempPath(name);
        std::filesystem::remove_all(folder);
        Run(body, name, frames, "0.05", {"--save-frames", folder});
        std::vector<Image> images;
        for (int i = 0; i < frames; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "/frame-%05d.png", i);
            if (std::filesystem::exists(folder + file)) {
                images.emplace_back(folder + file);
            }
        }
        return images;
    }

    // The log of the last run.
    std::string LastLog() const
    {
        std::ifstream in(mLastLog);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The universe's clear colour in the scenes run next.
    std::string mClearColor = "0.42;0.62;0.86;1";

private:
    std::string mLastLog;
};

// The camera of the single-camera scenes: above the ground, looking down at the origin.
const char* const GroundCamera = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe"
         Position="0;9;-12" Direction="0;-0.75;1" NearPlane="0.5" FarPlane="200"/>
)";

const char* const Ground = R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="GroundPlace" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Ground" Parent="GroundPlace" Uri="ground.3ds"
         DefaultShader="GroundShader"/>
)";

} // namespace

// A sky sphere around the camera, textured with stripes, behind a checked sphere: the sphere
// covers the middle exactly as without a sky, and the sky fills the corners. Seen from much
// farther back, the sky's corners are the same: it moves with the camera.
TEST_F(ShaderScenesTest, SkyStaysBehindAMeshAndFollowsTheCamera)
{
    const std::string sphere = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-20;0;-2"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Place" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Sphere" Parent="Place" Uri="sphere.xvf"
         DefaultShader="ChecksShader"/>
)";
    const std::string sky = R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::SkyShader" Id="Sky">
    <Param Name="diffuseTexture" Type="Texture" Value="StripesTexture"/>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="SkyDome" Parent="Universe" Uri="sphere.xvf"
         DefaultShader="Sky"/>
)";
    const auto camera = [](const char* position) {
        return std::string(R"(<Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe" Position=")") +
               position + R"(" Direction="0;0;1" NearPlane="0.05" FarPlane="500"/>)";
    };

    const Image plain = Render(sphere + camera("0;0;-3.2"), 2, "plain");
    const Image near = Render(sphere + sky + camera("0;0;-3.2"), 2, "near");
    const Image far = Render(sphere + sky + camera("0;0;-300"), 2, "far");

    // The middle: the sphere, drawn over the sky as if there were none.
    for (int y = 30; y < 42; ++y) {
        for (int x = 40; x < 56; ++x) {
            ASSERT_TRUE(Near(near.At(x, y), plain.At(x, y), 2)) << x << "," << y;
        }
    }
    // The corners: the sky, not the clear colour, and the same sky from 300 units back.
    for (auto [x0, y0] : {std::pair{0, 0}, {84, 0}, {0, 60}, {84, 60}}) {
        EXPECT_EQ(near.Count(x0, y0, x0 + 12, y0 + 12, [](const Rgb& c) { return Near(c, Clear, 6); }), 0)
            << "corner " << x0 << "," << y0;
        for (int y = y0; y < y0 + 12; ++y) {
            for (int x = x0; x < x0 + 12; ++x) {
                ASSERT_TRUE(Near(far.At(x, y), near.At(x, y), 2)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(plain.Count(0, 0, 12, 12, [](const Rgb& c) { return Near(c, Clear); }), 140);
}

namespace {

// The light of the crate scenes: up left, leaning along +x and +z.
const char* const Sun = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-4;12;-3"
         Direction="0.3;-1;0.25"/>
)";

// A crate raised 1.5 above the ground, lit by the Sun.
std::string CrateOver(const char* shader)
{
    return Sun + std::string(R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="CratePlace" Parent="Universe"
         Position="0;1.5;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="CratePlace" Uri="crate.3ds"
         DefaultShader=")") + shader + R"("/>
)";
}

// Pixels where the two pictures differ, and how many of those the first shows at one of the
// `factors` of the second (within 3 of each channel).
struct Difference {
    int differing = 0;
    int scaled = 0;
};

Difference Compare(const Image& shaded, const Image& plain, int x0, int y0, int x1, int y1,
                   std::initializer_list<float> factors)
{
    Difference result;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb s = shaded.At(x, y);
            const Rgb p = plain.At(x, y);
            if (Near(s, p, 1)) {
                continue;
            }
            ++result.differing;
            result.scaled += std::any_of(factors.begin(), factors.end(), [&](float factor) {
                const Rgb expected = {int(p[0] * factor + 0.5f), int(p[1] * factor + 0.5f),
                                      int(p[2] * factor + 0.5f)};
                return Near(s, expected, 3);
            }) ? 1 : 0;
        }
    }
    return result;
}

// The pixels where each picture differs from the plain one (within 1 of each channel).
std::vector<bool> Changed(const Image& shaded, const Image& plain)
{
    std::vector<bool> changed;
    for (int y = 0; y < plain.Height(); ++y) {
        for (int x = 0; x < plain.Width(); ++x) {
            changed.push_back(!Near(shaded.At(x, y), plain.At(x, y), 1));
        }
    }
    return changed;
}

// How many pixels the mask holds, and how many two masks share.
int CountOf(const std::vector<bool>& mask)
{
    return int(std::count(mask.begin(), mask.end(), true));
}

// The mask without the pixels of `removed`.
std::vector<bool> Except(std::vector<bool> mask, const std::vector<bool>& removed)
{
    for (std::size_t i = 0; i < mask.size() && i < removed.size(); ++i) {
        mask[i] = mask[i] && !removed[i];
    }
    return mask;
}

int Both(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int both = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        both += a[i] && b[i] ? 1 : 0;
    }
    return both;
}

} // namespace

// The crate casts a stencil shadow on the ground: against the same scene without shadows, every
// pixel that changed is at 70 % of its lit value (the default shadow colour's alpha is 0.3), the
// shadow covers a real area, and the ground away from it is untouched. The crate itself is not
// in its own shadow: every face of it that the camera sees faces the light. The shadow falls
// where it falls with the camera's far plane at 1e8, where the ordinary matrix and the one with
// the far plane at infinity (which the volumes are extruded with) agree.
TEST_F(ShaderScenesTest, FloorInsideAShadowVolumeIsAtSeventyPercent)
{
    const std::string volumes = ShadowVolumes("Directional");
    const Image bare = Render(volumes + Ground + Sun + GroundCamera, 2, "bare");
    const Image plain = Render(volumes + Ground + CrateOver("ChecksShader") + GroundCamera, 2, "plain");
    const Image shadowed = Render(volumes + Ground + CrateOver("Volumes") + GroundCamera, 2, "shadowed");

    const Difference all = Compare(shadowed, plain, 0, 0, 96, 72, {0.7f});
    EXPECT_GT(all.differing, 80) << "the shadow covers a real area";
    EXPECT_GE(all.scaled, all.differing * 95 / 100) << all.scaled << " of " << all.differing;
    // The ground at the far left, away from the light's direction, is lit as before.
    EXPECT_EQ(Compare(shadowed, plain, 0, 40, 12, 72, {0.7f}).differing, 0);

    const std::vector<bool> crate = Changed(plain, bare);
    EXPECT_GT(CountOf(crate), 150) << "the crate covers a real area";
    EXPECT_EQ(Both(crate, Changed(shadowed, plain)), 0) << "crate pixels darkened";

    std::string farCamera = GroundCamera;
    farCamera.replace(farCamera.find("FarPlane=\"200\""), 14, "FarPlane=\"1e8\"");
    const std::vector<bool> here = Changed(shadowed, plain);
    const std::vector<bool> there =
        Changed(Render(volumes + Ground + CrateOver("Volumes") + farCamera, 2, "shadowedFar"),
                Render(volumes + Ground + CrateOver("ChecksShader") + farCamera, 2, "plainFar"));
    EXPECT_GE(Both(here, there), CountOf(here) * 9 / 10) << Both(here, there) << " of " << CountOf(here);
    EXPECT_GE(Both(here, there), CountOf(there) * 9 / 10) << Both(here, there) << " of " << CountOf(there);
}

// The caster's own programs may place its vertices with the ordinary matrix or with the one
// whose far plane is at infinity, which the volumes are extruded with: either way every face of
// the crate that the camera sees faces the light and keeps its lit colour, while the floor in
// its shadow takes the pure shadow colour (alpha 1).
TEST_F(ShaderScenesTest, ShadowVolumeCasterKeepsItsLitFacesWhicheverMatrixPlacesIt)
{
    const std::string infinite = FileProgram("InfiniteVertex", "CGVERTEX", "LitInfinite.vp.cg");
    const Image bare = Render(std::string(Ground) + Sun + GroundCamera, 2, "bare");
    for (const char* vertex : {"LitVertex", "InfiniteVertex"}) {
        SCOPED_TRACE(vertex);
        const std::string shaders =
            infinite + ShadowVolumes("Directional", vertex, "0;0;0;1") +
            DefaultShader("PlainCrate", vertex, "TexturedFragment",
                          R"(<Param Name="DiffuseMap" Type="Texture" Value="ChecksTexture"/>)");
        const Image plain = Render(shaders + Ground + CrateOver("PlainCrate") + GroundCamera, 2, "plain");
        const Image shadowed = Render(shaders + Ground + CrateOver("Volumes") + GroundCamera, 2, "shadowed");

        const std::vector<bool> crate = Changed(plain, bare);
        const std::vector<bool> darkened = Changed(shadowed, plain);
        EXPECT_GT(CountOf(crate), 150) << "the crate covers a real area";
        EXPECT_EQ(Both(crate, darkened), 0) << "crate pixels darkened";
        const int black = shadowed.Count(0, 0, 96, 72, [](const Rgb& c) { return Near(c, {0, 0, 0}, 2); });
        EXPECT_GT(CountOf(darkened), 80) << "the floor's shadow covers a real area";
        EXPECT_EQ(black, CountOf(darkened)) << "every darkened pixel is in the shadow colour";
    }
}

// A caster mirrored by its group's negative scale (the crate is the same box in the world) casts
// the same stencil shadow as the plain crate, alone or where its shadow overlaps another's: its
// volume's faces are wound the other way on the screen, and are counted the other way round. (A
// mirrored volume counted as a plain one counts -1 where the ground is in its shadow, and with a
// plain caster's +1 there the ground showed lit.)
TEST_F(ShaderScenesTest, MirroredShadowVolumeCasterCastsTheSameShadowAsItsTwin)
{
    const std::string volumes = ShadowVolumes("Directional");
    // The crate, and another group drawing it a second time in the same place (scaled by
    // `twin`), or not.
    const auto casters = [](const char* shader, const char* scale, const char* twin) {
        std::string crate = CrateOver(shader);
        crate.replace(crate.find("Position=\"0;1.5;0\""), 18,
                      std::string("Position=\"0;1.5;0\" Scale=\"") + scale + "\"");
        if (twin != nullptr) {
            crate += std::string(R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="TwinPlace" Parent="Universe"
         Position="0;1.5;0" Scale=")") + twin + R"("/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Twin" Parent="TwinPlace" Uri="crate.3ds"
         DefaultShader=")" + shader + R"("/>
)";
        }
        return crate;
    };
    const auto shadowOf = [&](const char* scale, const char* twin, const char* name) {
        return Changed(
            Render(volumes + Ground + casters("Volumes", scale, twin) + GroundCamera, 2, name),
            Render(volumes + Ground + casters("ChecksShader", scale, twin) + GroundCamera, 2,
                   (std::string(name) + "Plain").c_str()));
    };
    const std::vector<bool> shadow = shadowOf("1;1;1", nullptr, "plain");
    ASSERT_GT(CountOf(shadow), 80) << "the shadow covers a real area";
    struct Case {
        const char* scale;
        const char* twin;
    };
    for (const Case& c : {Case{"-1;1;1", nullptr}, Case{"1;1;-1", nullptr}, Case{"1;1;1", "-1;1;1"},
                          Case{"-1;1;1", "1;1;-1"}}) {
        SCOPED_TRACE(std::string(c.scale) + " with " + (c.twin != nullptr ? c.twin : "no twin"));
        const std::vector<bool> mirrored = shadowOf(c.scale, c.twin, "mirrored");
        EXPECT_GE(Both(shadow, mirrored), CountOf(shadow) * 95 / 100)
            << Both(shadow, mirrored) << " of " << CountOf(shadow);
        EXPECT_GE(Both(shadow, mirrored), CountOf(mirrored) * 95 / 100)
            << Both(shadow, mirrored) << " of " << CountOf(mirrored);
    }
}

// Two cameras over a shadow-volume caster: each camera's volumes are counted against the depth
// of its own picture, so the presented picture (the second camera's, whose first pass clears
// what the first camera drew) shows that camera's shadow only, as with the camera alone.
TEST_F(ShaderScenesTest, ShadowVolumesSeenByTwoCamerasDarkenOnlyThePresentedCamerasShadow)
{
    const std::string scene = ShadowVolumes("Directional") + Ground + CrateOver("Volumes");
    const char* const side = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Side" Universe="Universe"
         Position="-12;6;0" Direction="1;-0.4;0" NearPlane="0.5" FarPlane="200"/>
)";
    const Image plain = Render(ShadowVolumes("Directional") + Ground + CrateOver("ChecksShader") + GroundCamera,
                               2, "plain");
    const Image alone = Render(scene + GroundCamera, 2, "alone");
    const Image both = Render(scene + side + GroundCamera, 2, "both");

    EXPECT_GT(CountOf(Changed(alone, plain)), 80) << "the shadow covers a real area";
    EXPECT_EQ(CountOf(Changed(both, alone)), 0);
}

namespace {

// The ground drawn with the given shader.
std::string GroundWith(const char* shader)
{
    return std::string(R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="GroundPlace" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Ground" Parent="GroundPlace" Uri="ground.3ds"
         DefaultShader=")") + shader + R"("/>
)";
}

// The receiving programs of the shadow map over the demo's textures: "Shadows" draws what casts
// (a silhouette in the map), "Floor" what only receives. Both use the same program actors, so
// the floor's program holds the map that the shadow-map objects hand it: a shadow-map mesh
// would find its own silhouette at each of its points.
const std::string ShadowMapShaders =
    FilePrograms("ReceiverVertex", "ShadowReceiver.vp.cg", "ReceiverFragment", "ShadowReceiver.fp.cg") + R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::ShadowMapShader" Id="Shadows" Universe="Universe"
         VertexProgram="ReceiverVertex" FragmentProgram="ReceiverFragment">
    <Param Name="DiffuseMap" Type="Texture" Value="ChecksTexture"/>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::DefaultShader" Id="Floor" Universe="Universe"
         VertexProgram="ReceiverVertex" FragmentProgram="ReceiverFragment">
    <Param Name="DiffuseMap" Type="Texture" Value="GroundTexture"/>
  </Actor>
)";

} // namespace

// The crate, drawn with the shadow-map shader, is a silhouette in the map taken from the light;
// the floor's program finds it through "LightMatrix0" and halves the light there. Against the
// scene without the map every changed pixel is at half its lit value (the crate's too: it finds
// its own silhouette), and the darkened floor is where the stencil shadow of the same crate
// from the same light falls (the two shadows agree but for their edges): the map is taken with
// the light matrix's projection.
TEST_F(ShaderScenesTest, FloorUnderAShadowMapOccluderIsDarkWhereItsSilhouetteFalls)
{
    const std::string volumes = ShadowVolumes("Point");
    const Image plain = Render(GroundWith("GroundShader") + CrateOver("ChecksShader") + GroundCamera, 2, "plain");
    const Image mapped = Render(ShadowMapShaders + GroundWith("Floor") + CrateOver("Shadows") + GroundCamera, 2,
                                "mapped");
    const Image stencil = Render(volumes + GroundWith("GroundShader") + CrateOver("Volumes") + GroundCamera, 2,
                                 "stencil");

    const Difference all = Compare(mapped, plain, 0, 0, 96, 72, {0.5f});
    EXPECT_GT(all.differing, 150) << "the shadow covers a real area";
    EXPECT_GE(all.scaled, all.differing * 95 / 100) << all.scaled << " of " << all.differing;
    // The ground at the far left, away from the light's direction, is lit as before.
    EXPECT_EQ(Compare(mapped, plain, 0, 40, 12, 72, {0.5f}).differing, 0);

    const std::vector<bool> crate = Changed(plain, Render(GroundWith("GroundShader") + Sun + GroundCamera, 2, "bare"));
    const std::vector<bool> byMap = Except(Changed(mapped, plain), crate);
    const std::vector<bool> byVolume = Except(Changed(stencil, plain), crate);
    const int map = CountOf(byMap);
    const int volume = CountOf(byVolume);
    const int both = Both(byMap, byVolume);
    EXPECT_GE(both, map * 3 / 4) << both << " of " << map << " darkened by the map";
    EXPECT_GE(both, volume * 3 / 4) << both << " of " << volume << " in the stencil shadow";
}

namespace {

// The sky of the scenes: the sphere around the camera, textured with stripes. Its place has no
// effect on where it is drawn; it only decides when it is submitted (nearest first).
std::string SkyAt(const char* place)
{
    return std::string(R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::SkyShader" Id="Sky">
    <Param Name="diffuseTexture" Type="Texture" Value="StripesTexture"/>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="SkyPlace" Parent="Universe"
         Position=")") + place + R"("/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="SkyDome" Parent="SkyPlace" Uri="sphere.xvf"
         DefaultShader="Sky"/>
)";
}

} // namespace

// A sky and a shadow map in one scene, the sky submitted before the caster (it is placed nearer
// the camera, in the light's view): the map holds the crate's silhouette only, so the floor is
// darkened as without a sky, and the sky is drawn from the scene's camera, not from the light
// that rendered the map in the middle of the pass. Everything but the sky is as without it.
TEST_F(ShaderScenesTest, SkyNeitherErasesShadowMapShadowsNorTurnsWithTheLight)
{
    const char* const camera = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe"
         Position="0;4;-12" Direction="0;-0.3;1" NearPlane="0.5" FarPlane="200"/>
)";
    const std::string sky = SkyAt("0;3;-4");
    const std::string mappedScene = ShadowMapShaders + GroundWith("Floor") + CrateOver("Shadows") + camera;
    const Image plain = Render(sky + GroundWith("GroundShader") + CrateOver("ChecksShader") + camera, 2, "plain");
    const Image mapped = Render(mappedScene, 2, "mapped");
    const Image both = Render(sky + mappedScene, 2, "both");

    const Difference shadow = Compare(both, plain, 0, 0, 96, 72, {0.5f});
    EXPECT_GT(shadow.differing, 100) << "the shadow covers a real area";
    EXPECT_GE(shadow.scaled, shadow.differing * 95 / 100) << shadow.scaled << " of " << shadow.differing;
    int skyPixels = 0;
    for (int y = 0; y < 72; ++y) {
        for (int x = 0; x < 96; ++x) {
            const bool isSky = Near(mapped.At(x, y), Clear, 0);
            skyPixels += isSky ? 1 : 0;
            ASSERT_TRUE(Near(both.At(x, y), isSky ? plain.At(x, y) : mapped.At(x, y), 1))
                << (isSky ? "sky" : "scene") << " at " << x << "," << y;
        }
    }
    EXPECT_GT(skyPixels, 200) << "the camera sees the sky";
}

// Grass on the ground: blades stand on its triangles; with the half of each blade whose alpha is
// 0.99 cut by the alpha test (reference 254), about half as much grass shows as with opaque
// blades.
TEST_F(ShaderScenesTest, GrassBladesStandOnAMeshAndTheAlphaTestCutsTheirNearlyTransparentHalf)
{
    const auto grass = [](const char* fragment) {
        return FilePrograms("BladeVertex", "Blade.vp.cg", "BladeFragment", fragment) + R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::GrassShader" Id="Grass" Universe="Universe"
         VertexProgram="BladeVertex" FragmentProgram="BladeFragment" Density="2" Size="1" Height="1"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-4;12;-3"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="GrassPlace" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Lawn" Parent="GrassPlace" Uri="ground.3ds"
         DefaultShader="Grass"/>
)";
    };
    const Image ground = Render(std::string(Ground) + GroundCamera, 2, "ground");
    const Image opaque = Render(std::string(Ground) + grass("OpaqueBlade.fp.cg") + GroundCamera, 2, "opaque");
    const Image cut = Render(std::string(Ground) + grass("Blade.fp.cg") + GroundCamera, 2, "cut");

    EXPECT_EQ(ground.Count(0, 0, 96, 72, IsGreen), 0);
    const int full = opaque.Count(0, 0, 96, 72, IsGreen);
    const int half = cut.Count(0, 0, 96, 72, IsGreen);
    EXPECT_GT(full, 500) << "blades over the ground";
    EXPECT_GT(half, full * 3 / 10) << half << " of " << full;
    EXPECT_LT(half, full * 7 / 10) << half << " of " << full;
    // The blades stand on the ground: none above the horizon, where only the clear colour is.
    EXPECT_EQ(opaque.Count(0, 0, 96, 4, IsGreen), 0);
}

// Grass with a negative "Height" hangs its blades from the mesh as a positive one stands them on
// it: seen edge-on, the blades are below the mesh's plane, none above it, and as many as above
// it with the height turned round.
TEST_F(ShaderScenesTest, GrassWithANegativeHeightHangsItsBladesDownward)
{
    const auto lawn = [](const char* height) {
        return FilePrograms("BladeVertex", "Blade.vp.cg", "BladeFragment", "OpaqueBlade.fp.cg") + R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::GrassShader" Id="Grass" Universe="Universe"
         VertexProgram="BladeVertex" FragmentProgram="BladeFragment" Density="2" Size="1" Height=")" +
               height + R"("/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="GrassPlace" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Lawn" Parent="GrassPlace" Uri="ground.3ds"
         DefaultShader="Grass"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe"
         Position="0;0;-12" Direction="0;0;1" NearPlane="0.5" FarPlane="200"/>
)";
    };
    const Image standing = Render(lawn("1"), 2, "standing");
    const Image hanging = Render(lawn("-1"), 2, "hanging");

    // The mesh's plane is the middle row, 36.
    const int up = standing.Count(0, 0, 96, 35, IsGreen);
    EXPECT_GT(up, 100);
    EXPECT_EQ(standing.Count(0, 38, 96, 72, IsGreen), 0);
    const int down = hanging.Count(0, 38, 96, 72, IsGreen);
    EXPECT_GT(down, up * 8 / 10) << down << " below, " << up << " above";
    EXPECT_EQ(hanging.Count(0, 0, 96, 35, IsGreen), 0);
}

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vec3 = Vl::Core::Math::Vector3<float>;
using Quat = Vl::Core::Math::Quaternion<float>;

// A quarter turn about z: the elbow's pose at 1 second.
const Quat ElbowBent(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));

// A flat two-bone arm in the z = 0 plane, its triangles facing +z: the upper arm from x = 0 to 2
// on the bone "Shoulder" at the origin, the forearm from x = 2 to 4 on "Elbow" at (2, 0, 0), both
// 0.8 high. The elbow's track "TrackElbow" turns it from the rest pose at 0 seconds to ElbowBent
// at 1 second. Written as an asset document with the art builder.
void WriteArm(const std::string& fileName)
{
    namespace Art = Vl::Orrel::Art;
    using Track = Vl::Orrel::Animation::TrackOf<Vl::Core::Math::InterpolatorLinear,
                                                Vl::Core::Math::InterpolatorLinear>;
    Art::BeginMesh("Arm", Matrix(), 0);
    Art::BeginMaterial("Skin");
    Art::BeginBone("Shoulder", "Null");
    Art::EndBone();
    Art::BeginBone("Elbow", "Shoulder");
    Matrix elbow;
    elbow.SetTranslation(2.0f, 0.0f, 0.0f);
    Art::SetBoneInitialMatrix(elbow);
    boost::intrusive_ptr<Track> track(new Track());
    track->AddRotationKey(boost::make_shared<Track::RotationKeyClass>(0.0f, Quat()));
    track->AddRotationKey(boost::make_shared<Track::RotationKeyClass>(1.0f, ElbowBent));
    Art::AddBoneTrack(track, "TrackElbow");
    Art::EndBone();
    for (const auto& [bone, x0] : {std::pair<const char*, float>{"Shoulder", 0.0f}, {"Elbow", 2.0f}}) {
        Art::BeginPrimitive();
        for (const Vec3& corner : {Vec3(x0, -0.4f, 0.0f), Vec3(x0 + 2.0f, -0.4f, 0.0f),
                                   Vec3(x0 + 2.0f, 0.4f, 0.0f), Vec3(x0, 0.4f, 0.0f)}) {
            Art::VertexPosition(corner);
            Art::VertexWeight(bone, 1.0f);
        }
        Art::EndPrimitive();
    }
    Art::ProgressFunction progress;
    Art::VariableSetList sets = Art::EndMesh(progress);
    Art::ExportAsset(sets, fileName);
}

} // namespace

// A skinned arm drawn with the bone shader, its elbow turned by the track: just after the start
// the forearm lies along x as in the rest pose; from 1 second on it has turned a quarter about
// the elbow (up the screen, as ElbowBent turns +x), while the upper arm has not moved.
TEST_F(ShaderScenesTest, SkinnedTwoBoneArmBendsAtTheElbowAsItsTrackSays)
{
    const std::string arm = Vl::Tests::TempPath("arm.xvf");
    WriteArm(arm);
    Matrix turn;
    turn.FromQuaternion(ElbowBent);
    ASSERT_NEAR(turn(0, 1), 1.0f, 1e-5f) << "the bent forearm points along +y";

    const std::string body = SkinPrograms + R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::BoneShader" Id="Bones" Universe="Universe"
         VertexProgram="SkinVertex" FragmentProgram="OrangeFragment">
    <Track Name="Track01" Start="0" End="10"/>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="ArmPlace" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Arm" Parent="ArmPlace" Uri=")" + arm + R"("
         DefaultShader="Bones"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe"
         Position="2;1;8" Direction="0;0;-1" NearPlane="0.5" FarPlane="100"/>
)";
    // Two frames 0.01 s apart: the track's clock at most at 0.02 s. Two frames 1 s apart: at or
    // past the last key, whose pose holds.
    const Image straight = Render(body, 2, "straight", "0.01");
    const Image bent = Render(body, 2, "bent", "1");

    // (The camera looks at (2, 1, 0) from 8 behind: about 10.6 pixels a unit, +x to the left,
    // the elbow at about (48, 47).)
    struct Region {
        const char* what;
        int x0, y0, x1, y1;
        bool inStraight, inBent;
    };
    const Region regions[] = {
        {"upper arm", 52, 43, 66, 50, true, true},
        {"forearm along x", 30, 43, 44, 50, true, false},
        {"forearm turned up", 45, 28, 51, 40, false, true},
        {"below the elbow", 45, 54, 51, 70, false, false},
    };
    for (const Region& r : regions) {
        const int area = (r.x1 - r.x0) * (r.y1 - r.y0);
        const int inStraight = straight.Count(r.x0, r.y0, r.x1, r.y1, IsOrange);
        const int inBent = bent.Count(r.x0, r.y0, r.x1, r.y1, IsOrange);
        EXPECT_EQ(inStraight, r.inStraight ? area : 0) << r.what << " at 0.02 s";
        EXPECT_EQ(inBent, r.inBent ? area : 0) << r.what << " at 1 s";
    }
}

// A particle system draws its points where its vertex program puts them (3 above its place,
// magenta), and a combiner draws the mesh once per combined shader: the checked sphere and the
// grass standing on it.
TEST_F(ShaderScenesTest, ParticleSystemAndCombinerDrawWhatTheirShadersSay)
{
    const std::string body = ParticlePrograms +
                             FilePrograms("BladeVertex", "Blade.vp.cg", "BladeFragment", "OpaqueBlade.fp.cg") + R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::ParticleShader" Id="Points"
         VertexProgram="ParticleVertex" FragmentProgram="MagentaFragment"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="FountainPlace" Parent="Universe"
         Position="2;0;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::ParticleSystem" Id="Fountain" Parent="FountainPlace"
         DefaultShader="Points" MaxParticles="16"/>
  <Actor Class="Vl::Orrel::Shader::Shaders::GrassShader" Id="Grass" Universe="Universe"
         VertexProgram="BladeVertex" FragmentProgram="BladeFragment" Density="1" Size="0.15" Height="0.12"/>
  <Actor Class="Vl::Orrel::Shader::Shaders::ShaderCombiner" Id="Both">
    <Shader>ChecksShader</Shader>
    <Shader>Grass</Shader>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-20;0;-2"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="SpherePlace" Parent="Universe"
         Position="-1.5;0;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Sphere" Parent="SpherePlace" Uri="sphere.xvf"
         DefaultShader="Both"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe"
         Position="0;1;-8" Direction="0;0;1" NearPlane="0.5" FarPlane="100"/>
)";
    const Image image = Render(body, 2, "combined");
    const auto magenta = [](const Rgb& c) { return c[0] > 200 && c[1] < 60 && c[2] > 200; };
    // The particles: up and to the right of the middle, nowhere on the left half.
    EXPECT_GT(image.Count(48, 0, 96, 36, magenta), 0);
    EXPECT_EQ(image.Count(0, 0, 48, 72, magenta), 0);
    // The sphere on the left: checked (neither clear colour nor grass), with grass blades on it.
    EXPECT_GT(image.Count(10, 20, 44, 60, [](const Rgb& c) { return !Near(c, Clear, 12) && !IsGreen(c); }),
              200);
    EXPECT_GT(image.Count(0, 0, 48, 72, IsGreen), 20);
}

// Two default shaders share one vertex program, each with its own "Offset" parameter (-3 and
// +3 along x): each sphere is drawn with its own shader's offset, one on each side of the
// picture, whichever shader was compiled last.
TEST_F(ShaderScenesTest, ShadersSharingAVertexProgramDrawEachObjectWithItsOwnParameters)
{
    const std::string body =
        FilePrograms("OffsetVertex", "Offset.vp.cg", "OrangeFragment", "Orange.fp.cg") +
        DefaultShader("Left", "OffsetVertex", "OrangeFragment", R"(<Param Name="Offset" Type="Float" Value="-3"/>)") +
        DefaultShader("Right", "OffsetVertex", "OrangeFragment", R"(<Param Name="Offset" Type="Float" Value="3"/>)") + R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="LeftSphere" Parent="Universe" Uri="sphere.xvf"
         DefaultShader="Left"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="RightSphere" Parent="Universe" Uri="sphere.xvf"
         DefaultShader="Right"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe"
         Position="0;0;-10" Direction="0;0;1" NearPlane="0.5" FarPlane="100"/>
)";
    const Image image = Render(body, 2, "offsets");
    const int left = image.Count(0, 0, 40, 72, IsOrange);
    const int right = image.Count(56, 0, 96, 72, IsOrange);
    EXPECT_GT(left, 50);
    EXPECT_GT(right, 50);
    EXPECT_EQ(left, right) << "the spheres mirror each other";
    EXPECT_EQ(image.Count(40, 0, 56, 72, IsOrange), 0) << "nothing at the unmoved place";
}

namespace {

// The frames of the scene with every shader, seen by two cameras for 4 frames, with the ground,
// the stencil caster and the mapped crate drawn with the given shaders; the frames the side
// camera presents.
std::vector<Image> AllShadersFrames(const std::string& name, const char* ground, const char* caster,
                                    const char* mapped)
{
    std::string body = R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::SkyShader" Id="Sky">
    <Param Name="diffuseTexture" Type="Texture" Value="StripesTexture"/>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="SkyDome" Parent="Universe" Uri="sphere.xvf"
         DefaultShader="Sky"/>
  <Actor Class="Vl::Orrel::Shader::Shaders::BoneShader" Id="Bones" Universe="Universe"
         VertexProgram="SkinVertex" FragmentProgram="OrangeFragment">
    <Track Name="Track01" Start="0" End="1"/>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::ParticleShader" Id="Points"
         VertexProgram="ParticleVertex" FragmentProgram="MagentaFragment"/>
  <Actor Class="Vl::Orrel::Shader::Shaders::GrassShader" Id="Grass" Universe="Universe"
         VertexProgram="BladeVertex" FragmentProgram="BladeFragment" Density="1" Size="0.3" Height="0.3"/>
  <Actor Class="Vl::Orrel::Shader::Shaders::ShaderCombiner" Id="Both">
    <Shader>ChecksShader</Shader>
    <Shader>Grass</Shader>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-4;12;-3"
         Direction="0.3;-1;0.25"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="GroundPlace" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Ground" Parent="GroundPlace" Uri="ground.3ds"
         DefaultShader="{ground}"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="CastPlace" Parent="Universe"
         Position="-3;1.5;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Caster" Parent="CastPlace" Uri="crate.3ds"
         DefaultShader="{caster}"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="MapPlace" Parent="Universe"
         Position="3;0;2"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Mapped" Parent="MapPlace" Uri="crate.3ds"
         DefaultShader="{mapped}"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="ArmPlace" Parent="Universe"
         Position="-5;2.5;-1" Direction="-1;0;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Arm" Parent="ArmPlace" Uri="{arm}"
         DefaultShader="Bones"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="SpherePlace" Parent="Universe"
         Position="0;1;3"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Sphere" Parent="SpherePlace" Uri="sphere.xvf"
         DefaultShader="Both"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::ParticleSystem" Id="Fountain" Parent="SpherePlace"
         DefaultShader="Points" MaxParticles="16"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Front" Universe="Universe"
         Position="0;9;-12" Direction="0;-0.75;1" NearPlane="0.5" FarPlane="200"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Side" Universe="Universe"
         Position="-12;6;0" Direction="1;-0.4;0" NearPlane="0.5" FarPlane="200"/>
)";
    const std::string arm = Vl::Tests::TempPath("arm.xvf");
    WriteArm(arm);
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{arm}", arm},
                                     {"{ground}", ground}, {"{caster}", caster}, {"{mapped}", mapped}}) {
        body.replace(body.find(key), key.size(), value);
    }
    const std::string withAll = ShadowMapShaders + ShadowVolumes() + SkinPrograms + ParticlePrograms +
                                FilePrograms("BladeVertex", "Blade.vp.cg", "BladeFragment", "Blade.fp.cg") + body;
    const std::string scene = Vl::Tests::TempPath(name + ".xml");
    std::ofstream(scene) << SceneStart << WithPrograms(withAll) << SceneEnd;
    const std::string folder = Vl::Tests::TempPath(name);
    std::filesystem::remove_all(folder);
    const std::string log = Vl::Tests::TempPath(name + ".log");
    Vl::Tests::ProgramRun run = Vl::Tests::RunProgram(
        VL_HOST_PROGRAM,
        {scene, "--frames", "4", "--dt", "0.05", "--size", "96x72", "--save-frames", folder,
         "--log", log},
        VL_DEMO_DIR);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Host: ran 4 frames in "), std::string::npos) << run.output;
    EXPECT_EQ(Vl::Tests::LoggedFailures(log), "") << "no failure is logged";
    std::vector<Image> frames;
    for (const char* frame : {"frame-00000.png", "frame-00001.png", "frame-00002.png", "frame-00003.png"}) {
        const std::string file = folder + "/" + frame;
        if (std::filesystem::exists(file)) {
            frames.emplace_back(file);
        }
    }
    return frames;
}

} // namespace

// Everything at once, seen by two cameras, for several frames: the sky, the ground receiving the
// shadow map, a crate casting a stencil shadow, a crate drawn with the shadow-map shader (which
// renders the scene again from the light in the middle of each frame), the skinned arm bending
// with its looping track, grass through a combiner on a sphere and a particle system. Every
// frame is presented without a failure, and each shows the sky around the scene, the ground
// below and the arm, which bends from the first frame to the last. Against the same frames with
// the ground and both crates drawn without shadows, each frame differs only by shadows: at 70 %
// under the stencil caster, at half under the mapped crate (and on it: it finds its own
// silhouette in the map), at 35 % where both fall, and both kinds are there.
TEST_F(ShaderScenesTest, AllShadersInOneSceneWithTwoCamerasFrameAfterFrame)
{
    const std::vector<Image> frames = AllShadersFrames("all", "Floor", "Volumes", "Shadows");
    const std::vector<Image> plain = AllShadersFrames("plain", "GroundShader", "ChecksShader", "ChecksShader");
    ASSERT_EQ(frames.size(), 4u);
    ASSERT_EQ(plain.size(), 4u);

    std::vector<std::vector<bool>> arms;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const Image& frame = frames[i];
        // The arm, seen by the side camera that draws last.
        EXPECT_GT(frame.Count(0, 0, 96, 72, IsOrange), 100);
        std::vector<bool> arm;
        for (int y = 0; y < frame.Height(); ++y) {
            for (int x = 0; x < frame.Width(); ++x) {
                arm.push_back(IsOrange(frame.At(x, y)));
            }
        }
        arms.push_back(std::move(arm));
        // The sky in the top corners (the clear colour nowhere there), the ground below.
        const auto clear = [](const Rgb& c) { return Near(c, Clear, 6); };
        EXPECT_EQ(frame.Count(0, 0, 8, 6, clear), 0);
        EXPECT_EQ(frame.Count(88, 0, 96, 6, clear), 0);
        EXPECT_EQ(frame.Count(0, 60, 96, 72, clear), 0);

        const Difference shadows = Compare(frame, plain[i], 0, 0, 96, 72, {0.7f, 0.5f, 0.35f});
        EXPECT_GE(shadows.scaled, shadows.differing * 95 / 100) << shadows.scaled << " of " << shadows.differing;
        EXPECT_GT(Compare(frame, plain[i], 0, 0, 96, 72, {0.7f}).scaled, 30) << "stencil shadow";
        EXPECT_GT(Compare(frame, plain[i], 0, 0, 96, 72, {0.5f}).scaled, 30) << "shadow-map shadow";
    }
    // The arm bends from frame to frame.
    EXPECT_NE(arms.front(), arms.back());
}

// "RenderBB": the crate's bounding box (red lines) and the light's marker (yellow lines) are in
// the finished frame, over the cleared and drawn picture.
TEST_F(ShaderScenesTest, BoundingBoxesAndLightMarkersShowInTheFrame)
{
    const std::string body = std::string(Ground) + R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="5;3;0"
         RenderBB="true" BBSize="1"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="CratePlace" Parent="Universe"
         Position="-3;0;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="CratePlace" Uri="crate.3ds"
         DefaultShader="ChecksShader" RenderBB="true" BBScale="1.5;1.5;1.5"/>
)" + GroundCamera;
    const Image image = Render(body, 2, "boxes");
    const auto red = [](const Rgb& c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; };
    const auto yellow = [](const Rgb& c) { return c[0] > 200 && c[1] > 200 && c[2] < 90; };
    EXPECT_GT(image.Count(0, 0, 48, 72, red), 20) << "the crate's box, on the left";
    EXPECT_EQ(image.Count(48, 0, 96, 72, red), 0);
    EXPECT_GT(image.Count(48, 0, 96, 72, yellow), 10) << "the light's marker, on the right";
}

namespace {

// The vertex programs a scene with shadow volumes may place its objects with: the ordinary
// matrix (the demo's lit program) or the one with the far plane at infinity.
const char* const PlacingPrograms[] = {"LitVertex", "InfiniteVertex"};
const std::string InfiniteProgram = FileProgram("InfiniteVertex", "CGVERTEX", "LitInfinite.vp.cg");

// A default shader over `vertex` and the demo's textured program with the given texture.
std::string Textured(const std::string& id, const std::string& vertex, const char* texture)
{
    return DefaultShader(id, vertex, "TexturedFragment",
                         std::string(R"(<Param Name="DiffuseMap" Type="Texture" Value=")") + texture + R"("/>)");
}

} // namespace

// A shader combiner draws the sphere twice over the same triangles: the checked layer, then the
// orange one at equal depth over it. A shadow-volume caster in the scene leaves the depth test
// as it found it, so the orange layer shows in every frame, as without the caster.
TEST_F(ShaderScenesTest, ShadowVolumesLeaveTheDepthTestForEqualDepthLayersInEveryFrame)
{
    const auto scene = [](const char* crateShader) {
        return FileProgram("OrangeFragment", "CGFRAGMENT", "Orange.fp.cg") +
               DefaultShader("OrangeShader", "LitVertex", "OrangeFragment", "") + ShadowVolumes("Directional") +
               R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::ShaderCombiner" Id="Layers">
    <Shader>OrangeShader</Shader>
    <Shader>ChecksShader</Shader>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="SpherePlace" Parent="Universe"
         Position="-3;1;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Sphere" Parent="SpherePlace" Uri="sphere.xvf"
         DefaultShader="Layers"/>
)" + Ground + CrateOver(crateShader) + GroundCamera;
    };
    const std::vector<Image> plain = RenderFrames(scene("ChecksShader"), 3, "layersPlain");
    const std::vector<Image> shadowed = RenderFrames(scene("Volumes"), 3, "layersShadowed");
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(shadowed.size(), 3u);
    const int orange = plain[0].Count(0, 0, 96, 72, IsOrange);
    EXPECT_GT(orange, 100) << "the orange layer covers the sphere";
    for (std::size_t i = 0; i < shadowed.size(); ++i) {
        EXPECT_EQ(shadowed[i].Count(0, 0, 96, 72, IsOrange), orange) << "frame " << i;
    }
}

// A point light low in front of a crate sends its shadow volume up into the sky, where nothing
// is drawn: those pixels keep the clear colour whichever matrix places the scene, and with no
// light at all nothing is darkened.
TEST_F(ShaderScenesTest, ShadowVolumesNeverDarkenWhereNothingWasDrawnNorWithoutALight)
{
    const char* const camera = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe"
         Position="0;1;-10" Direction="0;0;1" NearPlane="0.5" FarPlane="200"/>
)";
    const char* const lamp = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Lamp" Parent="Universe" Position="0;0.6;-4"/>
)";
    const auto crate = [](const char* shader) {
        return std::string(R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="CratePlace" Parent="Universe"
         Position="0;1.5;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="CratePlace" Uri="crate.3ds"
         DefaultShader=")") + shader + R"("/>
)";
    };
    for (const char* vertex : PlacingPrograms) {
        SCOPED_TRACE(vertex);
        const std::string shaders = InfiniteProgram + ShadowVolumes("Point", vertex) +
                                    Textured("PlainCrate", vertex, "ChecksTexture") +
                                    Textured("Floor", vertex, "GroundTexture");
        const std::string ground = GroundWith("Floor");
        const Image plain = Render(shaders + ground + lamp + crate("PlainCrate") + camera, 2, "skyPlain");
        const Image shadowed = Render(shaders + ground + lamp + crate("Volumes") + camera, 2, "skyShadowed");
        int sky = 0;
        int darkened = 0;
        for (int y = 0; y < 72; ++y) {
            for (int x = 0; x < 96; ++x) {
                if (Near(plain.At(x, y), Clear, 0)) {
                    ++sky;
                    darkened += Near(shadowed.At(x, y), Clear, 1) ? 0 : 1;
                }
            }
        }
        EXPECT_GT(sky, 1000) << "the camera sees the sky";
        EXPECT_EQ(darkened, 0) << "sky pixels darkened";

        const Image dark = Render(shaders + ground + crate("PlainCrate") + camera, 2, "darkPlain");
        const Image darkShadowed = Render(shaders + ground + crate("Volumes") + camera, 2, "darkShadowed");
        EXPECT_EQ(CountOf(Changed(darkShadowed, dark)), 0) << "darkened without a light";
    }
}

// The shadow map holds this frame's casters: once the mapped crate has moved 40 units away, out
// of view, the floor is lit everywhere again, as without the crate.
TEST_F(ShaderScenesTest, ShadowMapOfACasterThatLeftTheViewCastsNoMoreShadow)
{
    const std::string path = R"(
  <Actor Class="Vl::Orrel::Dag::TransformControllers::PathController" Id="CratePath"
         Target="CratePlace" TrackTypePosition="Linear" TrackTypeRotation="Linear">
    <Track Name="CratePath" ElementType="Null" Size="1" Frequency="Set" Dynamic="false"
           Shareable="false" External="false">
      <TranslationKey>0;0;1.5;0</TranslationKey>
      <TranslationKey>0.05;40;1.5;0</TranslationKey>
      <RotationKey>0;0;1;0;0</RotationKey>
    </Track>
  </Actor>
)";
    const std::vector<Image> frames =
        RenderFrames(ShadowMapShaders + GroundWith("Floor") + CrateOver("Shadows") + path + GroundCamera, 3,
                     "movedAway");
    const Image bare = Render(GroundWith("GroundShader") + Sun + GroundCamera, 2, "bare");
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_GT(Compare(frames[0], bare, 0, 0, 96, 72, {0.5f}).scaled, 100) << "the crate's shadow, first";
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(CountOf(Changed(frames[i], bare)), 0) << "frame " << i;
    }
}

// A floor whose programs read "ShadowMap" gets this frame's map whether or not anything casts
// into it: lit as without any map when the shadow-map shader has no mesh, when there is no
// shadow-map shader at all, or when the only caster is switched off; and darkened under the
// crate when its programs are other program actors than the caster's.
TEST_F(ShaderScenesTest, ShadowMapReceiversReadThisFramesMapOrAClearedOne)
{
    const Image bare = Render(GroundWith("GroundShader") + Sun + GroundCamera, 2, "receiverBare");
    // The floor's own programs, which take a black texel of the map for a silhouette.
    const std::string receiverOnly =
        FilePrograms("FloorVertex", "ShadowReceiver.vp.cg", "FloorFragment", "ShadowReceiverColour.fp.cg") +
        DefaultShader("OwnFloor", "FloorVertex", "FloorFragment",
                      R"(<Param Name="DiffuseMap" Type="Texture" Value="GroundTexture"/>)");
    const std::string switchedOff = R"(
  <Actor Class="Vl::Orrel::Dag::Groups::Switch" Id="CrateSwitch" Parent="Universe"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="CrateSwitch" Uri="crate.3ds"
         DefaultShader="Shadows"/>
)";
    const std::vector<std::pair<const char*, std::string>> unlit = {
        {"a shadow-map shader without a mesh", ShadowMapShaders + receiverOnly + GroundWith("OwnFloor") + Sun},
        {"no shadow-map shader", receiverOnly + GroundWith("OwnFloor") + Sun},
        {"the only caster switched off",
         ShadowMapShaders + receiverOnly + GroundWith("OwnFloor") + Sun + switchedOff},
    };
    for (const auto& [what, scene] : unlit) {
        SCOPED_TRACE(what);
        const std::vector<Image> frames = RenderFrames(scene + GroundCamera, 2, "noMap");
        ASSERT_EQ(frames.size(), 2u);
        for (const Image& frame : frames) {
            EXPECT_EQ(CountOf(Changed(frame, bare)), 0);
        }
    }

    const Image plain = Render(GroundWith("GroundShader") + CrateOver("ChecksShader") + GroundCamera, 2,
                               "receiverPlain");
    const std::string ownPrograms =
        FilePrograms("OwnVertex", "ShadowReceiver.vp.cg", "OwnFragment", "ShadowReceiver.fp.cg") +
        DefaultShader("OwnFloor", "OwnVertex", "OwnFragment",
                      R"(<Param Name="DiffuseMap" Type="Texture" Value="GroundTexture"/>)");
    const Image own = Render(ShadowMapShaders + ownPrograms + GroundWith("OwnFloor") + CrateOver("Shadows") +
                                 GroundCamera, 2, "ownReceiver");
    const Image shared = Render(ShadowMapShaders + GroundWith("Floor") + CrateOver("Shadows") + GroundCamera, 2,
                                "sharedReceiver");
    const Difference darkened = Compare(own, plain, 0, 0, 96, 72, {0.5f});
    EXPECT_GT(darkened.differing, 150) << "the crate's shadow on the floor";
    EXPECT_EQ(CountOf(Changed(own, shared)), 0) << "as when the floor shares the caster's programs";
}

namespace {

// The floor and the crate painting the shadow-map shadow pure red, placed by "ShadowMapMatrix".
const std::string RedShadowShaders =
    FilePrograms("RedVertex", "ShadowReceiver.vp.cg", "RedFragment", "ShadowRed.fp.cg") + R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::ShadowMapShader" Id="RedCaster" Universe="Universe"
         VertexProgram="RedVertex" FragmentProgram="RedFragment">
    <Param Name="DiffuseMap" Type="Texture" Value="ChecksTexture"/>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::DefaultShader" Id="RedFloor" Universe="Universe"
         VertexProgram="RedVertex" FragmentProgram="RedFragment">
    <Param Name="DiffuseMap" Type="Texture" Value="GroundTexture"/>
  </Actor>
)";

bool IsRed(const Rgb& c)
{
    return Near(c, {255, 0, 0}, 0);
}

std::vector<bool> RedMask(const Image& image)
{
    std::vector<bool> mask;
    for (int y = 0; y < 72; ++y) {
        for (int x = 0; x < 96; ++x) {
            mask.push_back(IsRed(image.At(x, y)));
        }
    }
    return mask;
}

} // namespace

// The map is rendered from the light nearest the crate (the Sun). A second light nearer the
// floor than the Sun, but farther from the crate, becomes the floor's light 0; the floor still
// looks the map up with the matrix of the Sun, so the red shadow is the same, pixel for pixel,
// as with the Sun alone.
TEST_F(ShaderScenesTest, ShadowMapShadowStaysPutWhenAnotherLightIsNearerTheReceiver)
{
    const std::string scene = RedShadowShaders + GroundWith("RedFloor") + CrateOver("RedCaster") + GroundCamera;
    const std::vector<bool> alone = RedMask(Render(scene, 2, "sunAlone"));
    EXPECT_GT(CountOf(alone), 150) << "the crate's shadow covers a real area";
    const std::vector<std::pair<const char*, const char*>> seconds = {
        {"a light under the floor", R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Below" Parent="Universe" Position="0;-11;0"
         Direction="0;1;0"/>
)"},
        {"a light far away", R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Far" Parent="Universe" Position="60;20;60"
         Direction="-1;-0.3;-1"/>
)"},
    };
    for (const auto& [what, light] : seconds) {
        SCOPED_TRACE(what);
        const std::vector<bool> two = RedMask(Render(scene + light, 2, "secondLight"));
        EXPECT_EQ(CountOf(two), CountOf(alone));
        EXPECT_EQ(Both(two, alone), CountOf(alone));
    }
}

// The shadow map's background is its own, not the scene's clear colour: with a black or a
// transparent black clear colour, a receiver that tests the map's alpha and one that tests its
// colour both find the crate's shadow exactly where they find it under the usual blue clear
// colour, and nowhere else.
TEST_F(ShaderScenesTest, ShadowMapShadowIsTheSameWhateverTheClearColour)
{
    const std::string colourTest =
        FileProgram("RedColourFragment", "CGFRAGMENT", "ShadowRedColour.fp.cg") + R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::DefaultShader" Id="RedColourFloor" Universe="Universe"
         VertexProgram="RedVertex" FragmentProgram="RedColourFragment">
    <Param Name="DiffuseMap" Type="Texture" Value="GroundTexture"/>
  </Actor>
)";
    const std::string caster = RedShadowShaders + colourTest + CrateOver("RedCaster") + GroundCamera;
    // The crate finds its own silhouette with the alpha test whatever the floor does.
    const std::vector<bool> crateOnly = RedMask(Render(RedShadowShaders + CrateOver("RedCaster") + GroundCamera +
                                                       GroundWith("GroundShader"), 2, "crateOnly"));
    for (const char* floor : {"RedFloor", "RedColourFloor"}) {
        mClearColor = "0.42;0.62;0.86;1";
        const std::vector<bool> usual =
            Except(RedMask(Render(caster + GroundWith(floor), 2, "usualClear")), crateOnly);
        EXPECT_GT(CountOf(usual), 100) << "the crate's shadow on the floor";
        for (const char* clear : {"0;0;0;1", "0;0;0;0", "1;1;1;1"}) {
            SCOPED_TRACE(std::string(clear) + " " + floor);
            mClearColor = clear;
            const std::vector<bool> shadow =
                Except(RedMask(Render(caster + GroundWith(floor), 2, "otherClear")), crateOnly);
            EXPECT_EQ(CountOf(shadow), CountOf(usual));
            EXPECT_EQ(Both(shadow, usual), CountOf(usual));
        }
    }
}

// The shadow of a crate from a low light, seen by a camera looking along the light, with the
// floor and the crate placed by the ordinary matrix or by the infinite one: the volume is placed
// as its caster is, so both scenes get the same long shadow, pixel for pixel but for its edge,
// and none of the crate's own lit faces is darkened.
TEST_F(ShaderScenesTest, ShadowVolumesCastTheSameShadowWhicheverMatrixPlacesTheScene)
{
    const char* const light = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Low" Parent="Universe" Position="0;4;-20"
         Direction="0;-0.15;1"/>
)";
    const char* const camera = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe"
         Position="4;4;-10" Direction="0;-0.15;1" NearPlane="0.5" FarPlane="200"/>
)";
    const auto crate = [](const char* shader) {
        return std::string(R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="CratePlace" Parent="Universe"
         Position="0;0.6;-2"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="CratePlace" Uri="crate.3ds"
         DefaultShader=")") + shader + R"("/>
)";
    };
    std::vector<std::vector<bool>> shadows;
    for (const char* vertex : PlacingPrograms) {
        SCOPED_TRACE(vertex);
        const std::string shaders = InfiniteProgram + ShadowVolumes("Directional", vertex, "0;0;0;1") +
                                    Textured("PlainCrate", vertex, "ChecksTexture") +
                                    Textured("Floor", vertex, "GroundTexture");
        const std::string ground = GroundWith("Floor");
        const Image bare = Render(shaders + ground + light + camera, 2, "lowBare");
        const Image plain = Render(shaders + ground + light + crate("PlainCrate") + camera, 2, "lowPlain");
        const Image shadowed = Render(shaders + ground + light + crate("Volumes") + camera, 2, "lowShadowed");
        const std::vector<bool> darkened = Changed(shadowed, plain);
        EXPECT_GT(CountOf(darkened), 80) << "the long shadow behind the crate";
        EXPECT_EQ(Both(darkened, Changed(plain, bare)), 0) << "crate pixels darkened";
        shadows.push_back(darkened);
    }
    const int both = Both(shadows[0], shadows[1]);
    EXPECT_GE(both, CountOf(shadows[0]) * 97 / 100) << both << " of " << CountOf(shadows[0]);
    EXPECT_GE(both, CountOf(shadows[1]) * 97 / 100) << both << " of " << CountOf(shadows[1]);
}

// Programs that declare the values the engine sets by name as other types than it hands out:
// "Time" as a float4 and "DeltaTime" as an array, "BoneMatrix" as matrices or as floats,
// "ShadowMap" as a float4. Every frame is drawn, and each misfit is named once in the log with
// its program and parameter.
TEST_F(ShaderScenesTest, EngineValuesThatDoNotFitTheirDeclarationAreSkippedWithAWarning)
{
    const std::string arm = Vl::Tests::TempPath("arm.xvf");
    WriteArm(arm);
    const std::string body =
        FileProgram("OddTime", "CGVERTEX", "OddTime.vp.cg") +
        FileProgram("MatrixBones", "CGVERTEX", "MatrixBones.vp.cg") +
        FileProgram("FloatBones", "CGVERTEX", "FloatBones.vp.cg") +
        FileProgram("VectorMap", "CGFRAGMENT", "VectorShadowMap.fp.cg") +
        FileProgram("OrangeFragment", "CGFRAGMENT", "Orange.fp.cg") +
        Textured("TimeShader", "OddTime", "ChecksTexture") + R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::BoneShader" Id="MatrixArm" Universe="Universe"
         VertexProgram="MatrixBones" FragmentProgram="OrangeFragment">
    <Track Name="Track01" Start="0" End="1"/>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::BoneShader" Id="FloatArm" Universe="Universe"
         VertexProgram="FloatBones" FragmentProgram="OrangeFragment">
    <Track Name="Track01" Start="0" End="1"/>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::ShadowMapShader" Id="Mapped" Universe="Universe"
         VertexProgram="LitVertex" FragmentProgram="VectorMap">
    <Param Name="DiffuseMap" Type="Texture" Value="ChecksTexture"/>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Arm1" Parent="Universe" Uri=")" + arm + R"("
         DefaultShader="MatrixArm"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Arm2" Parent="Universe" Uri=")" + arm + R"("
         DefaultShader="FloatArm"/>
)" + GroundWith("TimeShader") + CrateOver("Mapped") + GroundCamera;
    const Image image = Render(body, 3, "misfits");
    EXPECT_GT(image.Count(0, 0, 96, 72, [](const Rgb& c) { return !Near(c, Clear, 6); }), 1000)
        << "the scene is drawn";
    const std::string log = LastLog();
    for (const char* misfit : {R"(program "OddTime": parameter "Time")", R"(program "OddTime": parameter "DeltaTime")",
                               R"(program "MatrixBones": parameter "BoneMatrix")",
                               R"(program "FloatBones": parameter "BoneMatrix")",
                               R"(program "VectorMap": parameter "ShadowMap")"}) {
        const std::size_t at = log.find(misfit);
        EXPECT_NE(at, std::string::npos) << misfit;
        EXPECT_EQ(log.find(misfit, at + 1), std::string::npos) << misfit << " named once";
    }
}

// Vertex code compiled as a fragment program writes no colour: it is refused, and the log names
// the file, so the scene's author learns why the object is missing.
TEST_F(ShaderScenesTest, VertexCodeCompiledAsAFragmentProgramIsRefusedNamingTheFile)
{
    // The device reports the failed compilation as a failure: the run is not a clean one.
    Run(FileProgram("Mistaken", "CGFRAGMENT", "LitInfinite.vp.cg") + GroundCamera, "mistaken", 1, "0.05", {}, false);
    const std::string log = LastLog();
    EXPECT_NE(log.find("LitInfinite.vp.cg\" does not compile for \"CGFRAGMENT\""), std::string::npos) << log;
    EXPECT_NE(log.find("No compatible shader program found in FileProgram Actor: Mistaken"), std::string::npos);
}

// A program that declares the light's position and colour as float3, as much Cg code does,
// takes their first three components: the crate is lit exactly as by the demo's program, which
// declares them as float4.
TEST_F(ShaderScenesTest, Float3UniformsTakeTheFirstThreeComponentsOfTheEnginesValues)
{
    const std::string shaders = FileProgram("ThreeVertex", "CGVERTEX", "LitThree.vp.cg") +
                                Textured("ThreeCrate", "ThreeVertex", "ChecksTexture");
    const Image four = Render(shaders + CrateOver("ChecksShader") + GroundCamera, 2, "four");
    const Image three = Render(shaders + CrateOver("ThreeCrate") + GroundCamera, 2, "three");
    EXPECT_GT(four.Count(0, 0, 96, 72, [](const Rgb& c) { return !Near(c, Clear, 6); }), 150) << "the crate";
    EXPECT_EQ(CountOf(Changed(three, four)), 0);
}

// A crate above the top of the view casts a shadow that falls inside it: the caster is kept for
// its shadow though the camera does not see it, for the stencil shadow (at 70 %) as for the map
// (at half).
TEST_F(ShaderScenesTest, CasterJustOutOfViewStillCastsItsShadowIntoTheView)
{
    const auto crateAbove = [](const char* shader) {
        return Sun + std::string(R"(
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="CratePlace" Parent="Universe"
         Position="-1;8;2"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="CratePlace" Uri="crate.3ds"
         DefaultShader=")") + shader + R"("/>
)";
    };
    const Image plain = Render(ShadowVolumes("Directional") + GroundWith("GroundShader") + crateAbove("ChecksShader") +
                                   GroundCamera, 2, "abovePlain");
    const Image bare = Render(GroundWith("GroundShader") + Sun + GroundCamera, 2, "aboveBare");
    EXPECT_EQ(CountOf(Changed(plain, bare)), 0) << "the crate is out of view";

    const Image volume = Render(ShadowVolumes("Directional") + GroundWith("GroundShader") + crateAbove("Volumes") +
                                    GroundCamera, 2, "aboveVolume");
    const Difference stencil = Compare(volume, plain, 0, 0, 96, 72, {0.7f});
    EXPECT_GT(stencil.differing, 20) << "the stencil shadow";
    EXPECT_EQ(stencil.scaled, stencil.differing);

    const Image mapped = Render(ShadowMapShaders + GroundWith("Floor") + crateAbove("Shadows") + GroundCamera, 2,
                                "aboveMapped");
    const Difference map = Compare(mapped, plain, 0, 0, 96, 72, {0.5f});
    EXPECT_GT(map.differing, 20) << "the shadow-map shadow";
    EXPECT_GE(map.scaled, map.differing * 95 / 100);
}

// The demo's torus and sphere repeat the positions of their seams under other vertex numbers, a
// few float roundings apart, and the sphere's caps meet at its poles. Each volume must still be
// closed: the shadow (in pure red) falls below and beside the mesh, and no streak runs from it
// to the right edge of the picture, in either mode.
TEST_F(ShaderScenesTest, AssetMeshWithSeamsCastsAClosedShadowVolume)
{
    for (const char* asset : {"torus.xvf", "sphere.xvf"}) {
        const std::string scene = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-1000;1000;-300"
         Direction="1;-1;0.3"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="MeshPlace" Parent="Universe"
         Position="-3;2;0" Rotation="1;0;0;-60"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Caster" Parent="MeshPlace" Uri=")" +
                                  std::string(asset) + R"(" DefaultShader="Volumes"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe" Position="0;16;-10"
         Direction="0;-1;0.6" NearPlane="0.5" FarPlane="200"/>
)";
        const auto red = [](const Rgb& c) { return Near(c, {255, 0, 0}, 30); };
        for (const char* mode : {"Point", "Directional"}) {
            SCOPED_TRACE(std::string(asset) + " " + mode);
            const Image shot = Render(ShadowVolumes(mode, "LitVertex", "1;0;0;1") + Ground + scene, 2, "seams");
            EXPECT_GT(shot.Count(0, 0, 72, 72, red), 60) << "the mesh casts a real shadow";
            EXPECT_EQ(shot.Count(72, 0, 96, 72, red), 0) << "streaks to the picture's edge";
            EXPECT_EQ(LastLog().find("run the same way"), std::string::npos) << "windings disagree";
        }
    }
}

// The demo's sphere is wound the same way round at its poles as everywhere else: with culling,
// seen from straight above it covers exactly the disc it covers seen from straight below.
TEST_F(ShaderScenesTest, DemoSphereHasNoCulledHolesAtItsPoles)
{
    const auto from = [](const char* position, const char* direction) {
        return std::string(R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="2;5;-3"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Sphere" Parent="Universe" Uri="sphere.xvf"
         DefaultShader="ChecksShader"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe" Position=")") +
               position + R"(" Direction=")" + direction + R"(" NearPlane="0.5" FarPlane="200"/>
)";
    };
    const auto background = [](const Image& image) {
        return image.Count(0, 0, 96, 72, [](const Rgb& c) { return Near(c, Clear, 3); });
    };
    const Image above = Render(from("0;4;0", "0;-1;0.001"), 1, "sphereAbove");
    const Image below = Render(from("0;-4;0", "0;1;0.001"), 1, "sphereBelow");
    EXPECT_LT(background(below), 96 * 72 - 500) << "the sphere fills a real disc";
    EXPECT_EQ(background(above), background(below));
}

// Two combiners that list each other draw what a combiner that lists itself draws: the crate
// once with its shader, as without any combiner. Each cycle is named once in the log.
TEST_F(ShaderScenesTest, CombinersListingEachOtherDrawLikeOneListingItself)
{
    const auto crateWith = [](const char* shader) {
        return std::string(R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-4;9;-3"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="Universe" Uri="crate.3ds"
         DefaultShader=")") + shader + R"("/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe" Position="0;4;-8"
         Direction="0;-0.4;1" NearPlane="0.5" FarPlane="200"/>
)";
    };
    const char* const combiners = R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::ShaderCombiner" Id="Self">
    <Shader>ChecksShader</Shader><Shader>Self</Shader>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::ShaderCombiner" Id="First">
    <Shader>ChecksShader</Shader><Shader>Second</Shader>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::ShaderCombiner" Id="Second"><Shader>First</Shader></Actor>
)";
    const Image plain = Render(crateWith("ChecksShader"), 2, "comboPlain");
    EXPECT_GT(plain.Count(0, 0, 96, 72, [](const Rgb& c) { return !Near(c, Clear, 6); }), 500) << "the crate";
    for (const char* shader : {"Self", "First", "Second"}) {
        SCOPED_TRACE(shader);
        EXPECT_EQ(CountOf(Changed(Render(combiners + crateWith(shader), 2, "combo"), plain)), 0);
    }
    const std::string log = LastLog();
    for (const char* named : {"shader combiner 'Self' lists itself",
                              "shader combiner 'Second' lists 'First', which combines 'Second' in turn"}) {
        const std::size_t at = log.find(named);
        EXPECT_NE(at, std::string::npos) << named;
        EXPECT_EQ(log.find(named, at + 1), std::string::npos) << named << " once";
    }
}

// A combiner that lists one written after it, or one of a cycle, holding a shadow-volume shader:
// whichever combiner the crate is drawn with, and whichever was configured first, the crate's
// mesh gets the edge lists its volume needs and casts the same shadow as with the shadow-volume
// shader alone, and nothing fails.
TEST_F(ShaderScenesTest, CombinersHoldingAShadowVolumeShaderCastWhicheverIsConfiguredFirst)
{
    const std::string volumes = ShadowVolumes("Point", "LitVertex", "0;0;1;1");
    const std::string alone = volumes + GroundWith("GroundShader") + CrateOver("Volumes") + GroundCamera;
    const Image reference = Render(alone, 2, "volumesAlone");
    EXPECT_GT(reference.Count(0, 0, 96, 72, [](const Rgb& c) { return Near(c, {0, 0, 255}, 0); }), 150)
        << "the blue shadow";
    const std::vector<std::pair<const char*, const char*>> combiners = {
        {"written later", R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::ShaderCombiner" Id="Front"><Shader>Back</Shader></Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::ShaderCombiner" Id="Back"><Shader>Volumes</Shader></Actor>
)"},
        {"a cycle", R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::ShaderCombiner" Id="Front"><Shader>Back</Shader></Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::ShaderCombiner" Id="Back">
    <Shader>Front</Shader><Shader>Volumes</Shader>
  </Actor>
)"},
    };
    for (const auto& [what, listed] : combiners) {
        for (const char* drawnWith : {"Front", "Back"}) {
            SCOPED_TRACE(std::string(what) + ", drawn with " + drawnWith);
            const Image image = Render(volumes + listed + GroundWith("GroundShader") + CrateOver(drawnWith) +
                                           GroundCamera, 2, "combinedVolumes");
            EXPECT_EQ(CountOf(Changed(image, reference)), 0);
        }
    }
}

// The shadow mode is named in any case: "point" and "POINT" cast the shadow that "Point" casts.
// A name that is no mode casts nothing (the mode stays as it was: none), and the log says so
// once, naming the shader and the text.
TEST_F(ShaderScenesTest, ShadowModeIsReadInAnyCaseAndAnUnknownOneIsNamed)
{
    const auto scene = [](const char* mode) {
        return ShadowVolumes(mode, "LitVertex", "0;0;1;1") + GroundWith("GroundShader") + CrateOver("Volumes") +
               GroundCamera;
    };
    const auto blue = [](const Rgb& c) { return Near(c, {0, 0, 255}, 0); };
    const Image point = Render(scene("Point"), 2, "modePoint");
    EXPECT_GT(point.Count(0, 0, 96, 72, blue), 150) << "the blue shadow";
    for (const char* spelling : {"point", "POINT"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(CountOf(Changed(Render(scene(spelling), 2, "modeSpelling"), point)), 0);
    }
    for (const char* unknown : {"Null", "Spot"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(Render(scene(unknown), 2, "modeUnknown").Count(0, 0, 96, 72, blue), 0);
        const std::string named = std::string("shadow-volume shader 'Volumes' has \"ShadowMode\" '") + unknown +
                                  "', which is neither \"Point\" nor \"Directional\"";
        const std::string log = LastLog();
        const std::size_t at = log.find(named);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(named, at + 1), std::string::npos) << "once";
    }
}

// Shaders configured so that they silently cannot do their part say so while the scene is
// configured, naming the shader and what is wrong, and the run goes on: a shadow-volume and a
// shadow-map shader without a universe, and a bone shader whose vertex program declares no
// "BoneMatrix". A shadow colour that is not finite is refused, naming the shader.
TEST_F(ShaderScenesTest, ShadowAndBoneShadersThatCannotDoTheirPartAreNamed)
{
    const std::string shaders = R"(
  <Actor Class="Vl::Orrel::Shader::Shaders::ShadowVolumeShader" Id="Unplaced"
         VertexProgram="LitVertex" FragmentProgram="TexturedFragment"/>
  <Actor Class="Vl::Orrel::Shader::Shaders::ShadowMapShader" Id="Lit" Universe="Sun"
         VertexProgram="LitVertex" FragmentProgram="TexturedFragment"/>
  <Actor Class="Vl::Orrel::Shader::Shaders::BoneShader" Id="Boneless" Universe="Universe"
         VertexProgram="LitVertex" FragmentProgram="TexturedFragment"/>
)";
    const Image image = Render(Sun + shaders + GroundWith("GroundShader") + GroundCamera, 2, "silent");
    EXPECT_GT(image.Count(0, 0, 96, 72, [](const Rgb& c) { return !Near(c, Clear, 6); }), 1000) << "the ground";
    const std::string log = LastLog();
    for (const char* named :
         {R"(Warning: shader 'Unplaced' names no "Universe"; its meshes are drawn but cast no shadow.)",
          R"(Warning: shader 'Lit' names "Universe" 'Sun', which is no universe; no shadow map is rendered)",
          R"(shader 'Boneless': vertex program 'LitVertex' declares no "BoneMatrix" parameter)"}) {
        const std::size_t at = log.find(named);
        EXPECT_NE(at, std::string::npos) << named;
        EXPECT_EQ(log.find(named, at + 1), std::string::npos) << named << " once";
    }

    Run(ShadowVolumes("Directional", "LitVertex", "nan;0;0;1") + GroundCamera, "nanColour", 1, "0.05", {}, false,
        1);
    EXPECT_NE(LastLog().find(R"(Shadow-volume shader 'Volumes': "ShadowColor" is nan;0;0;1; it must be finite)"),
              std::string::npos)
        << LastLog();
}

// A crate stretched into a slab (2 x 0.5 x 1) under a sun: its directional shadow covers the
// same floor as the point-mode shadow of a lamp 1000 units out along the sun's direction.
TEST_F(ShaderScenesTest, StretchedCasterCastsItsWholeDirectionalShadow)
{
    const std::string scene = R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-1000;1000;-300"
         Direction="1;-1;0.3"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="SlabPlace" Parent="Universe"
         Position="-3;1;0" Scale="2;0.5;1"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Slab" Parent="SlabPlace" Uri="crate.3ds"
         DefaultShader="Volumes"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe" Position="0;16;-10"
         Direction="0;-1;0.6" NearPlane="0.5" FarPlane="200"/>
)";
    const auto red = [](const Rgb& c) { return Near(c, {255, 0, 0}, 30); };
    const Image sun = Render(ShadowVolumes("Directional", "LitVertex", "1;0;0;1") + Ground + scene, 2, "sun");
    const Image lamp = Render(ShadowVolumes("Point", "LitVertex", "1;0;0;1") + Ground + scene, 2, "lamp");
    const int reference = lamp.Count(0, 0, 96, 72, red);
    EXPECT_GT(reference, 60) << "the lamp's shadow covers a real area";
    EXPECT_NEAR(sun.Count(0, 0, 96, 72, red), reference, 4);
}

// A crate turned by 45 degrees and mirrored by its group's negative scale (in x, or in all three
// axes and moved back into place) is the same box in the world, and shows the same outline and
// the same lighting as the plain crate: its near faces are drawn, not its far faces' insides,
// which a mirrored draw with the usual culling shows unlit. The colour is the demo's lighting
// without a texture, which a mirror would turn round.
TEST_F(ShaderScenesTest, MirroredCrateLooksLikeItsUnmirroredTwin)
{
    const std::string shader =
        FileProgram("ShadeFragment", "CGFRAGMENT", "VertexColour.fp.cg") +
        DefaultShader("Shade", "LitVertex", "ShadeFragment", "");
    const auto crate = [&shader](const char* scale, const char* position) {
        return shader + R"(
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Lamp" Parent="Universe" Position="-3;8;-8"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="Turn" Parent="Universe"
         Rotation="0;1;0;45" Position=")" + position + R"(" Scale=")" + scale + R"("/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="Turn" Uri="crate.3ds"
         DefaultShader="Shade"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe"
         Position="0;5;-7" Direction="0;-0.6;1" NearPlane="0.5" FarPlane="200"/>
)";
    };
    // The pixels the crate covers, and their mean brightness.
    const auto covered = [](const Image& image) {
        std::vector<bool> mask;
        long sum = 0;
        for (int y = 0; y < 72; ++y) {
            for (int x = 0; x < 96; ++x) {
                const Rgb c = image.At(x, y);
                mask.push_back(!Near(c, Clear, 6));
                sum += mask.back() ? c[0] : 0;
            }
        }
        const int count = int(std::count(mask.begin(), mask.end(), true));
        return std::make_tuple(mask, count, count == 0 ? 0L : sum / count);
    };
    const auto [outline, area, brightness] = covered(Render(crate("1;1;1", "0;0;0"), 1, "unmirrored"));
    ASSERT_GT(area, 600) << "the crate covers a real area";
    ASSERT_GT(brightness, 120) << "its near faces are lit";

    struct Case {
        const char* scale;
        const char* position;
    };
    // The crate stands on its origin: mirrored in y it hangs below it, and is raised back.
    const Case cases[] = {{"-1;1;1", "0;0;0"}, {"-1;-1;-1", "0;2;0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const auto [mirroredOutline, mirroredArea, mirroredBrightness] =
            covered(Render(crate(c.scale, c.position), 1, "mirrored"));
        int outside = 0;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            outside += outline[i] != mirroredOutline[i] ? 1 : 0;
        }
        EXPECT_LT(outside, area / 50) << "pixels in only one of the two outlines";
        EXPECT_NEAR(mirroredBrightness, brightness, 6);
    }
}
