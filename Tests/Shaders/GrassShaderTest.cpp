#include "Shaders/ShadersFixture.h"

#include "Dag/SceneNodes.h"
#include "Dag/TestCompiled.h"
#include "Shaders/UniverseFrame.h"

#include "Core/Debug/Exception.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Rendering/RenderStates.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/GrassCompiled.h"
#include "Orrel/Shader/Shaders/GrassShader.h"
#include "Orrel/Shader/Shaders/GrassTechnique.h"

#include "Core/Time/Random.h"
#include "Support/RecordingVertexBuffer.h"

#include <boost/make_shared.hpp>
#include <cstdlib>
#include <limits>
#include <tuple>

using namespace ShadersTest;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::IShader;
using Vl::Orrel::Shader::VariableSet;
using Vl::Orrel::Shader::Shaders::GrassShader;

namespace {

// A universe, the program actors "FP" and "VP" (the vertex program reading the blade corners,
// texture coordinates and weights, two passes), and a tetrahedron to grow grass on.
struct GrassShaderTest : ShadersFixture {
    boost::intrusive_ptr<FileProgram> fragment;
    boost::intrusive_ptr<FileProgram> vertex;
    boost::shared_ptr<VariableSet> asset = CompileTesting::MeshSet(CompileTesting::Tetrahedron());

    GrassShaderTest()
    {
        MakeUniverse();
        Script("vertex",
               {Element(DeclType::Float3, DeclUsage::Position), Element(DeclType::Float2, DeclUsage::TexCoord),
                Element(DeclType::Float4, DeclUsage::BlendWeight)},
               2);
        fragment = MakeFileProgram("FP", "CGFRAGMENT", "// fragment");
        vertex = MakeFileProgram("VP", "CGVERTEX", "// vertex");
    }

    boost::intrusive_ptr<GrassShader> MakeGrass(const char* fragmentId, const char* vertexId,
                                               const Properties& extra = {},
                                               const char* universeId = "Universe")
    {
        boost::intrusive_ptr<GrassShader> shader(new GrassShader());
        shader->SetId("Grass");
        SetProperties(*shader, {{"FragmentProgram", boost::any(Identifier(fragmentId))},
                                {"VertexProgram", boost::any(Identifier(vertexId))},
                                {"Universe", boost::any(Identifier(universeId))}});
        SetProperties(*shader, extra);
        auto chunk = Vl::Core::Data::Chunk::Create("GrassShader");
        shader->Configure(chunk, false);
        return shader;
    }

    boost::intrusive_ptr<ICompiled> CompileWith(const boost::intrusive_ptr<GrassShader>& shader)
    {
        boost::intrusive_ptr<IShader> asShader(shader);
        return Vl::Orrel::Shader::Compile(asShader, asset, deviceRef, 0, true);
    }

    // Render states, program passes and draws in order: "CullMode", "V.Begin", "Draw(0,8)".
    std::vector<std::string> Trace() const
    {
        std::vector<std::string> trace;
        for (const auto& call : device->GetCalls()) {
            const std::string who = call.IsOn(fragment->GetProgram().get()) ? "F." : "V.";
            switch (call.method) {
            case DeviceMethod::SetState:
                trace.push_back(Vl::Orrel::Rendering::GetStateName(call.Arg<IDevice::State>(0)));
                break;
            case DeviceMethod::ProgramBegin:
                trace.push_back(who + "Begin");
                break;
            case DeviceMethod::ProgramEnd:
                trace.push_back(who + "End");
                break;
            case DeviceMethod::Draw:
                trace.push_back("Draw(" + std::to_string(call.Arg<int>(0)) + "," +
                                std::to_string(call.Arg<int>(1)) + ")");
                break;
            case DeviceMethod::VertexBufferActivate:
                trace.push_back("VB");
                break;
            case DeviceMethod::PrimitiveBufferActivate:
                trace.push_back("PB");
                break;
            default:
                break;
            }
        }
        return trace;
    }
};

} // namespace

TEST_F(GrassShaderTest, PropertiesAndRequirementsDescribeTheGrass)
{
    auto shader = MakeGrass("FP", "VP", {{"Density", boost::any(3)}, {"Size", boost::any(12.0f)},
                                         {"Height", boost::any(2.5f)}});
    EXPECT_EQ(shader->GetDescription(), "Populates a given mesh surface with grass blowing in the wind.");
    // The vertex program runs on the blades: only the mesh's triangles and positions are asked for.
    std::vector<std::string> names;
    for (const auto& requirement : shader->GetRequirements()) {
        names.push_back(requirement.Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"TriangleList", "VertexPosition"}));

    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(shader.get()));
    EXPECT_EQ(boost::any_cast<int>(shader->GetType().GetProperty(self, "Density")), 3);
    EXPECT_FLOAT_EQ(boost::any_cast<float>(shader->GetType().GetProperty(self, "Size")), 12.0f);
    EXPECT_THROW(shader->GetType().SetProperty(self, "Density", boost::any(2.0f)), boost::bad_any_cast);
    EXPECT_THROW(shader->GetType().SetProperty(self, "Height", boost::any(std::string("5"))),
                 boost::bad_any_cast);

    // The technique keeps the values of its configuration.
    SetProperties(*shader, {{"Density", boost::any(9)}});
    ASSERT_EQ(shader->GetTechniques().size(), 1u);
    const auto& settings = dynamic_cast<GrassTechnique&>(*shader->GetTechniques()[0]).GetSettings();
    EXPECT_EQ(settings.density, 3);
    EXPECT_FLOAT_EQ(settings.size, 12.0f);
    EXPECT_FLOAT_EQ(settings.height, 2.5f);
}

// The grass class universe is its own: configuring a grass shader leaves the default shader's.
TEST_F(GrassShaderTest, GrassShadersBindTheirOwnClassUniverse)
{
    auto other = MakeUniverse("Other");
    MakeShader("Default", "FP", "VP", "Universe");
    MakeGrass("FP", "VP", {}, "Other");
    EXPECT_EQ(GrassShader::GetGrassClassUniverse().Get().get(),
              static_cast<Vl::Orrel::Dag::IUniverse*>(other.get()));
    EXPECT_EQ(DefaultShader::GetDefaultClassUniverse().Get().get(),
              static_cast<Vl::Orrel::Dag::IUniverse*>(universe.get()));
}

// The mesh's own triangles are not drawn: the buffers hold the blades (two per triangle).
TEST_F(GrassShaderTest, CompilingBuildsTheBladeBuffers)
{
    auto compiled = CompileWith(MakeGrass("FP", "VP"));
    auto* grass = dynamic_cast<GrassCompiled*>(compiled.get());
    ASSERT_TRUE(grass);
    EXPECT_EQ(compiled->GetSortKey(), 0);
    const auto& buffers = grass->GetBuffers();
    ASSERT_TRUE(buffers.vertices && buffers.primitives);
    EXPECT_EQ(buffers.vertices->GetCount(), 4 * 2 * 4);
    EXPECT_EQ(buffers.primitives->GetCount(), 2 * 2 * 4);
}

// Alpha test on and culling off around the pass loop, then back to the frame's defaults.
TEST_F(GrassShaderTest, DrawAlphaTestsTheBladesWithoutCulling)
{
    auto compiled = CompileWith(MakeGrass("FP", "VP"));
    device->ClearCalls();
    device->Begin();
    compiled->Draw(deviceRef);
    device->End();

    const std::vector<std::string> expected = {
        "VB", "PB", "CullMode", "AlphaTest", "AlphaRef", "AlphaFunc",
        "V.Begin", "F.Begin", "Draw(0,16)", "F.End", "V.End",
        "V.Begin", "F.Begin", "Draw(0,16)", "F.End", "V.End",
        "AlphaTest", "CullMode", "AlphaRef", "AlphaFunc"};
    EXPECT_EQ(Trace(), expected);
    const auto states = device->GetCalls(DeviceMethod::SetState);
    ASSERT_EQ(states.size(), 8u);
    EXPECT_EQ(states[0].Arg<IDevice::CullMode>(1), IDevice::CullMode::None);
    EXPECT_TRUE(states[1].Arg<bool>(1));
    EXPECT_EQ(states[2].Arg<unsigned char>(1), 254);
    EXPECT_EQ(states[3].Arg<IDevice::CompareFunc>(1), IDevice::CompareFunc::Greater);
    EXPECT_FALSE(device->GetStateAs<bool>(IDevice::State::AlphaTest));
    EXPECT_EQ(device->GetStateAs<IDevice::CullMode>(IDevice::State::CullMode),
              IDevice::CullMode::CounterClockwise);
    EXPECT_EQ(device->GetStateAs<unsigned char>(IDevice::State::AlphaRef), 0);
    EXPECT_EQ(device->GetStateAs<IDevice::CompareFunc>(IDevice::State::AlphaFunc), IDevice::CompareFunc::Always);
}

// A missing program draws nothing but still leaves the states as it found them; Apply refuses.
TEST_F(GrassShaderTest, MissingProgramDrawsNothingAndApplyThrows)
{
    auto shader = MakeGrass("Nobody", "VP");
    auto compiled = shader->GetTechniques()[0]->Bind(asset, deviceRef);
    device->ClearCalls();
    device->Begin();
    compiled->Draw(deviceRef);
    device->End();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"VB", "PB", "CullMode", "AlphaTest", "AlphaRef",
                                                 "AlphaFunc", "AlphaTest", "CullMode",
                                                 "AlphaRef", "AlphaFunc"}));
    auto instance = boost::make_shared<VariableSet>();
    EXPECT_THROW(compiled->Apply(instance), Vl::Core::Debug::Exception);
}

// Without blades (no density, or blades of no height) there are no buffers to make; the object
// binds and draws nothing. (A negative height hangs the blades: they have buffers.)
TEST_F(GrassShaderTest, NoBladesBindWithoutBuffers)
{
    const std::vector<std::pair<const char*, boost::any>> cases = {{"Density", boost::any(0)},
                                                                   {"Height", boost::any(0.0f)}};
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        auto compiled = CompileWith(MakeGrass("FP", "VP", {{key, value}}));
        auto* grass = dynamic_cast<GrassCompiled*>(compiled.get());
        ASSERT_TRUE(grass);
        EXPECT_FALSE(grass->GetBuffers().vertices);
        device->ClearCalls();
        device->Begin();
        compiled->Draw(deviceRef);
        device->End();
        EXPECT_EQ(device->CountCalls(DeviceMethod::Draw), 0u);
        EXPECT_EQ(device->GetStateAs<IDevice::CullMode>(IDevice::State::CullMode),
                  IDevice::CullMode::CounterClockwise);
    }
}

// A blade measure that is not a finite number is refused at configuration, naming the shader
// and the key, rather than growing no grass without a word.
TEST_F(GrassShaderTest, NonFiniteSizeOrHeightIsRefusedAtConfiguration)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::vector<std::tuple<const char*, float, std::string>> cases = {
        {"Size", nan, "nan"}, {"Size", -infinity, "-inf"}, {"Height", infinity, "inf"}};
    for (const auto& [key, value, text] : cases) {
        SCOPED_TRACE(key + (" " + text));
        try {
            MakeGrass("FP", "VP", {{key, boost::any(value)}});
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Grass shader 'Grass': \"" + std::string(key) +
                                                 "\" is " + text + "; it must be a finite number");
        }
    }
}

// The blades are placed with the core library's generator (0 to 32767), the one that the
// per-object random value seeds again: the same seed grows the same grass, whatever else uses
// the C runtime's generator meanwhile, and another seed grows other grass.
TEST_F(GrassShaderTest, TheSameSeedGrowsTheSameBlades)
{
    // Blades 30 wide stand 1 to 5 from their triangle's centre.
    auto shader = MakeGrass("FP", "VP", {{"Size", boost::any(30.0f)}});
    const auto corners = [&](unsigned int seed) {
        Vl::Core::Time::SeedRandom(seed);
        auto compiled = CompileWith(shader);
        auto* grass = dynamic_cast<GrassCompiled*>(compiled.get());
        const auto* buffer = grass ? dynamic_cast<const Vl::TestSupport::RecordingVertexBuffer*>(
                                         grass->GetBuffers().vertices.get())
                                   : nullptr;
        return buffer ? buffer->Read<float>(Element(DeclType::Float3, DeclUsage::Position))
                      : std::vector<float>();
    };
    const std::vector<float> first = corners(7);
    ASSERT_EQ(first.size(), std::size_t(3 * 4 * 2 * 4));
    std::srand(99);
    EXPECT_EQ(corners(7), first);
    EXPECT_NE(corners(8), first);
}

// The grass gates on its own class universe: in a frame of two passes the grass is drawn in the
// first only, even while the default shader class has no universe and would draw in both.
TEST_F(GrassShaderTest, GrassIsDrawnInTheFirstPassOfTheGrassUniverse)
{
    auto compiled = CompileWith(MakeGrass("FP", "VP"));
    DefaultShader::GetDefaultClassUniverse().Set(nullptr);
    auto raiser = PassRaiser(universe.get());
    RunUniverseFrame(*universe, *device, {compiled, raiser});

    EXPECT_EQ(raiser->submissions, 2);
    const std::vector<std::string> draws = Draws();
    // Pass 0: the raiser (added last), then the grass's two vertex passes; pass 1: the raiser.
    EXPECT_EQ(draws, (std::vector<std::string>{"99,0", "0,16", "0,16", "99,0"}));
}
