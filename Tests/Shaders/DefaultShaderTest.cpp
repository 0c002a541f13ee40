/*
 * Checks how a default shader is configured. It resolves its fragment and vertex program actors by
 * identifier, lists its requirements from the vertex program's inputs followed by "TriangleList",
 * adds a technique per non-reload configuration and logs broken program references as errors. It
 * also judges device support from shader levels and sets the class universe shared by all default
 * shaders. The fixture tests start from a universe and the file program actors "FP" and "VP", and
 * shaders are built through MakeShader with those names. The two tests at the end use no fixture:
 * one covers reflection properties, the other compiling with no device.
 */
#include "Shaders/ShadersFixture.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Rendering/DeviceCaps.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"

using namespace ShadersTest;
using Vl::Orrel::Shader::VariableDesc;

namespace {

std::vector<std::string> Names(const std::vector<VariableDesc>& descs)
{
    // Collects each desc's Name in order, so requirement lists compare as plain string vectors.
    std::vector<std::string> names;
    for (const auto& desc : descs) {
        names.push_back(desc.Name);
    }
    return names;
}

// A universe and the two program actors "FP" (fragment) and "VP" (a vertex program reading
// position and normal).
struct DefaultShaderTest : ShadersFixture {
    boost::intrusive_ptr<FileProgram> fragment;
    boost::intrusive_ptr<FileProgram> vertex;

    DefaultShaderTest()
    {
        MakeUniverse();
        // The script for the vertex source declares a position and a normal input, which become
        // the "VertexPosition" and "VertexNormal" requirements in that order.
        Script("vertex", {Element(DeclType::Float3, DeclUsage::Position),
                          Element(DeclType::Float3, DeclUsage::Normal)});
        fragment = MakeFileProgram("FP", "CGFRAGMENT", "// fragment");
        vertex = MakeFileProgram("VP", "CGVERTEX", "// vertex");
    }

    static const Vl::Orrel::Shader::Shaders::ClassUniverse& ClassUniverse()
    {
        // GetDefaultClassUniverse is reached without an instance, so the value it holds is shared
        // by every default shader and outlives each one.
        return DefaultShader::GetDefaultClassUniverse();
    }
};

} // namespace

TEST_F(DefaultShaderTest, FindsItsProgramsAndRequiresTheVertexInputsThenTriangleList)
{
    auto shader = MakeShader("Shader", "FP", "VP");
    EXPECT_EQ(shader->GetFragmentProgram(), fragment->GetProgram());
    EXPECT_EQ(shader->GetVertexProgram(), vertex->GetProgram());
    EXPECT_EQ(shader->GetDescription(), "Default shader, based on vertex/fragment programs.");

    // The vertex inputs come first in declaration order, then "TriangleList"; the one technique
    // carries the same list as the shader.
    const std::vector<std::string> expected = {"VertexPosition", "VertexNormal", "TriangleList"};
    EXPECT_EQ(Names(shader->GetRequirements()), expected);
    ASSERT_EQ(shader->GetTechniques().size(), 1u);
    EXPECT_EQ(Names(shader->GetTechniques()[0]->GetRequirements()), expected);
}

// A reference that names no actor, or an actor without a program, leaves that program empty.
TEST_F(DefaultShaderTest, MissingProgramsLeaveTheirSlotsEmpty)
{
    // Each case gives the two program references, whether each slot ends up filled, and the
    // requirements that result.
    struct Case {
        const char* fragment;
        const char* vertex;
        bool hasFragment;
        bool hasVertex;
        std::vector<std::string> requirements;
    };
    // "Idle" has backend "Null", so it compiles nothing and is an actor without a program;
    // `failed` keeps it alive through the loop.
    auto failed = MakeFileProgram("Idle", "Null", "Null"); // a provider without a program
    // With no vertex program only "TriangleList" is left; naming the universe as fragment program
    // leaves that slot empty; a technique is built in every case.
    const std::vector<Case> cases = {
        {"FP", "Nobody", true, false, {"TriangleList"}},
        {"Universe", "VP", false, true, {"VertexPosition", "VertexNormal", "TriangleList"}},
        {"Idle", "Null", false, false, {"TriangleList"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fragment) + " / " + c.vertex);
        auto shader = MakeShader("Shader", c.fragment, c.vertex);
        EXPECT_EQ(bool(shader->GetFragmentProgram()), c.hasFragment);
        EXPECT_EQ(bool(shader->GetVertexProgram()), c.hasVertex);
        EXPECT_EQ(Names(shader->GetRequirements()), c.requirements);
        EXPECT_EQ(shader->GetTechniques().size(), 1u);
    }
}

// A given reference that yields no program is reported at configuration, naming the shader,
// the key and the reference: drawing with the shader would fail later without naming either.
TEST_F(DefaultShaderTest, BrokenProgramReferencesAreReportedAtConfiguration)
{
    // As above, "Idle" is an actor that exists but holds no program.
    auto failed = MakeFileProgram("Idle", "Null", "Null"); // a provider without a program
    struct Case {
        const char* fragment;
        const char* vertex;
        std::vector<std::string> errors;
    };
    // A "Null" reference logs nothing. A name with no actor and an actor with no program get
    // different messages, and the fragment error is logged before the vertex one.
    const std::vector<Case> cases = {
        {"FP", "VP", {}},
        {"Null", "Null", {}},
        {"FP", "LitVertx",
         {"Error: shader 'Shader': \"VertexProgram\" 'LitVertx' names no program actor; the "
          "shader cannot draw."}},
        {"Universe", "Idle",
         {"Error: shader 'Shader': \"FragmentProgram\" 'Universe' names no program actor; the "
          "shader cannot draw.",
          "Error: shader 'Shader': \"VertexProgram\" 'Idle' has no program (its source is "
          "missing or does not compile); the shader cannot draw."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fragment) + " / " + c.vertex);
        log.Clear();
        MakeShader("Shader", c.fragment, c.vertex);
        std::vector<std::string> errors;
        for (const auto& entry : log.GetEntries()) {
            // Entries with code 2 or higher are errors; lower codes such as warnings are left out
            // of the comparison.
            if (entry.code >= 2) {
                errors.push_back(entry.message);
            }
        }
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(DefaultShaderTest, EachConfigurationAddsATechniqueAndReloadAddsNothing)
{
    auto shader = MakeShader("Shader", "FP", "VP");
    auto chunk = Vl::Core::Data::Chunk::Create("DefaultShader");
    // A reload configuration leaves the technique and its three requirements unchanged. A further
    // non-reload one appends a second technique and another copy of the requirements, taking the
    // count from 3 to 6.
    shader->Configure(chunk, true);
    EXPECT_EQ(shader->GetTechniques().size(), 1u);
    EXPECT_EQ(shader->GetRequirements().size(), 3u);

    shader->Configure(chunk, false);
    EXPECT_EQ(shader->GetTechniques().size(), 2u);
    EXPECT_EQ(shader->GetRequirements().size(), 6u);
}

TEST_F(DefaultShaderTest, TechniqueNeedsBothProgramLevels)
{
    struct Case {
        int pixel;
        int vertex;
        bool supported;
    };
    auto shader = MakeShader("Shader", "FP", "VP");
    auto& technique = shader->GetTechniques()[0];
    // In these cases a zero on either the pixel or the vertex level makes the technique
    // unsupported, while 1 or 2 on both supports it.
    for (const Case& c : {Case{1, 1, true}, Case{2, 2, true}, Case{0, 1, false}, Case{1, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.pixel) + "/" + std::to_string(c.vertex));
        auto caps = RecordingDevice::DefaultCaps();
        caps.PixelShaderLevel = c.pixel;
        caps.VertexShaderLevel = c.vertex;
        device->SetCaps(caps);
        EXPECT_EQ(technique->IsSupported(deviceRef), c.supported);
    }
    // A null device is never reported as supported.
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> none;
    EXPECT_FALSE(technique->IsSupported(none));
}

TEST_F(DefaultShaderTest, ClassUniverseIsTheOneOfTheShaderConfiguredLast)
{
    // A second universe, "Second", shows that the class universe follows the most recently
    // configured shader.
    auto second = MakeUniverse("Second");
    auto a = MakeShader("A", "FP", "VP", "Universe");
    EXPECT_EQ(ClassUniverse().Get().get(), static_cast<Vl::Orrel::Dag::IUniverse*>(universe.get()));
    auto b = MakeShader("B", "FP", "VP", "Second");
    EXPECT_EQ(ClassUniverse().Get().get(), static_cast<Vl::Orrel::Dag::IUniverse*>(second.get()));

    // Naming no live actor keeps it; naming an actor that is no universe empties it.
    auto c = MakeShader("C", "FP", "VP", "Nobody");
    // "Nobody" names no live actor, so the previous universe stays.
    EXPECT_EQ(ClassUniverse().Get().get(), static_cast<Vl::Orrel::Dag::IUniverse*>(second.get()));
    // "VP" is a file program actor, not a universe, so the class universe is cleared.
    auto d = MakeShader("D", "FP", "VP", "VP");
    EXPECT_FALSE(ClassUniverse().Get());
}

TEST(DefaultShaderTypeTest, OffersIShaderAndIdentifierProperties)
{
    boost::intrusive_ptr<DefaultShader> shader(new DefaultShader());
    EXPECT_TRUE(Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Shader::IShader>(shader));
    // The reflected type name is the fully qualified class name.
    EXPECT_EQ(shader->GetType().GetName(), "Vl::Orrel::Shader::Shaders::DefaultShader");

    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(shader.get()));
    const auto& type = shader->GetType();
    // Each key stores an Identifier and reads the same text back; a std::string value makes the
    // setter throw bad_any_cast.
    for (const char* key : {"FragmentProgram", "VertexProgram", "Universe"}) {
        SCOPED_TRACE(key);
        type.SetProperty(self, key, boost::any(Identifier(std::string(key) + "Id")));
        EXPECT_EQ(boost::any_cast<Identifier>(type.GetProperty(self, key)).GetText(),
                  std::string(key) + "Id");
        EXPECT_THROW(type.SetProperty(self, key, boost::any(std::string("text"))),
                     boost::bad_any_cast);
    }
    // Reading the "Null" property gives the int 0.
    EXPECT_EQ(boost::any_cast<int>(type.GetProperty(self, "Null")), 0);
}

// A default shader needs no device to be configured; compiling with it needs one, and
// without one the compile pipeline reports that no technique fits.
TEST(DefaultShaderDeviceTest, ConfiguresWithoutADeviceAndCompilingWithoutOneFailsCleanly)
{
    // No fixture runs here, so no universe, device or "FP"/"VP" actors exist, yet configuring the
    // shader does not throw.
    Vl::Core::Debug::LogCapture log;
    boost::intrusive_ptr<Vl::Orrel::Shader::IShader> shader(
        ShadersFixture::MakeShader("Shader", "FP", "VP"));
    auto set = CompileTesting::MeshSet(CompileTesting::Tetrahedron());
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> none;
    try {
        // With a null device no technique is supported, so Compile throws rather than returning a
        // compiled object.
        Vl::Orrel::Shader::Compile(shader, set, none, 0, true);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to find a valid shader technique for the given hardware.");
    }
}
