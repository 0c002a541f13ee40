/*
 * Tests the Cg shader path of the Direct3D 9 device: which backend names Compile sends to Cg, how
 * Initialize sets Cg up from the adapter's shader capabilities, and how Cg's process-wide state
 * follows devices and programs as they are made and released. The fixtures provide the device, its
 * window, an editable adapter description, and a log that Logged and CountLogged search. Tests
 * edit the adapter before initializing and clear the log between steps, so a later check only sees
 * what the later call wrote.
 */
#include "ProgramFixture.h"

#include "OrrelD3d9/CgCheck.h"
#include "OrrelD3d9/CgShader.h"

#include "Core/Debug/Exception.h"
#include "Core/Math/Vector4.h"

#include "Cg/cg.h"
#include "Cg/cgD3D9.h"

#include <boost/any.hpp>
#include <string>
#include <vector>

using D3d9::Adapter;

namespace {

// The source name that the compiler's log entries and exceptions carry, backslash included.
const std::string CgSource = "OrrelD3d9\\CgCompiler";

const char* const Vertex = R"(
float4 tint;
float4 main(float4 p : POSITION) : POSITION { return p + tint; })";

const char* const Fragment = R"(
float4 tint;
float4 main(float2 uv : TEXCOORD0) : COLOR { return tint; })";

// Returns a reference, so tests change the first adapter's capabilities in place before Initialize
// reads them.
D3d9::AdapterDesc& DefaultAdapter() { return Adapter::Config().Adapters.at(0); }

// Null for a program that is not a CgShader, since dynamic_cast answers null then.
CGprogram HandleOf(const boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& program)
{
    auto* shader = dynamic_cast<CgShader*>(program.get());
    return shader ? shader->GetProgram() : nullptr;
}

struct BackendCase {
    const char* backend;
    const char* source;
    bool compiles;
    bool errorLine; // "Shader compilation backend: ... not supported."
};

// Lets gtest print a case by its backend name.
void PrintTo(const BackendCase& c, std::ostream* os) { *os << c.backend; }

class CgCompilerTest : public DeviceFixture {};
class CgCompilerBackendTest : public ProgramFixture,
                              public ::testing::WithParamInterface<BackendCase> {};

} // namespace

TEST_P(CgCompilerBackendTest, RoutesCgNamesToCgAndRefusesTheOthers)
{
    const BackendCase& c = GetParam();
    // Starts non-empty to show that Compile appends to errors rather than replacing them.
    std::vector<std::string> errors{"earlier line"};
    auto program = device->Compile(c.source, c.backend, errors);
    EXPECT_EQ(static_cast<bool>(program), c.compiles);
    std::vector<std::string> expected{"earlier line"};
    // From the table: CGFX, HLSL, FX and lower-case cgvertex add the line, while names such as
    // CGGEOMETRY fail with no line at all.
    if (c.errorLine) {
        expected.push_back(std::string("Shader compilation backend: ") + c.backend +
                           " not supported.");
    }
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(CountLogged(2), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, CgCompilerBackendTest,
    ::testing::Values(BackendCase{"CGVERTEX", Vertex, true, false},
                      BackendCase{"CGFRAGMENT", Fragment, true, false},
                      BackendCase{"CGFX", Vertex, false, true},
                      BackendCase{"HLSL", Vertex, false, true},
                      BackendCase{"FX", Vertex, false, true},
                      BackendCase{"cgvertex", Vertex, false, true},
                      BackendCase{"CGGEOMETRY", Vertex, false, false},
                      BackendCase{"XCGVERTEX", Vertex, false, false}),
    [](const auto& info) { return std::string(info.param.backend); });

TEST_F(CgCompilerTest, InitializeSetsTheBackEndUpOnceAndLogsItsProfiles)
{
    InitializeWindowed();
    EXPECT_TRUE(Logged(1, CgSource, 446, "CG Profiles selected: "));
    EXPECT_TRUE(Logged(1, CgSource, 449,
                       std::string("Fragment Profile: ") + cgGetProfileString(CG_PROFILE_PS_2_0)));
    EXPECT_TRUE(Logged(1, CgSource, 454,
                       std::string("Vertex Profile: ") + cgGetProfileString(CG_PROFILE_VS_2_0)));
    // Initialize binds Cg's Direct3D 9 layer to this device's Direct3D device.
    EXPECT_EQ(cgD3D9GetDevice(), device->GetD3DDevice().Get());
    // Compiling uses the back end made by Initialize: Cg is not set up again.
    log.Clear();
    std::vector<std::string> errors;
    ASSERT_TRUE(device->Compile(Vertex, "CGVERTEX", errors));
    ASSERT_TRUE(device->Compile(Fragment, "CGFRAGMENT", errors));
    EXPECT_FALSE(Logged(1, CgSource, 446, "CG Profiles selected: "));
    EXPECT_TRUE(errors.empty());
}

TEST_F(CgCompilerTest, FragmentProgramsNeedPixelShaderOneOne)
{
    // A pixel shader version of 1.0 is too low for the fragment profile, yet vertex programs still
    // compile.
    DefaultAdapter().Caps.PixelShaderVersion = D3DPS_VERSION(1, 0);
    InitializeWindowed();
    std::vector<std::string> errors;
    EXPECT_TRUE(device->Compile(Vertex, "CGVERTEX", errors));
    EXPECT_TRUE(Logged(2, CgSource, 451,
                       "This computer has no programmable pixel pipeline, switching to fixed "
                       "function."));
    log.Clear();
    // Refused with neither a log entry nor an error line.
    EXPECT_FALSE(device->Compile(Fragment, "CGFRAGMENT", errors));
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(CgCompilerTest, NoVertexProfileFailsTheDeviceSetUp)
{
    DefaultAdapter().Caps.VertexShaderVersion = D3DVS_VERSION(1, 0);
    // Hardware and software vertex shader versions are both 1.0, so no vertex profile can be
    // chosen.
    DefaultAdapter().SoftwareVertexShaderVersion = D3DVS_VERSION(1, 0);
    SurfaceDesc desc = BackBuffer();
    try {
        device->Initialize(desc, 60, window, true);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Unable to create a vertex CG profile, something is really wrong here.");
        EXPECT_EQ(e.GetFile(), CgSource);
        EXPECT_EQ(e.GetLine(), 456);
    }
    EXPECT_EQ(cgD3D9GetDevice(), nullptr) << "a failed set-up leaves Cg unbound";
    // The device that failed its set-up compiles nothing and does not try Cg again.
    log.Clear();
    std::vector<std::string> errors;
    EXPECT_FALSE(device->Compile(Vertex, "CGVERTEX", errors));
    // One error line, as when compiling before Initialize.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(Logged(1, CgSource, 446, "CG Profiles selected: "));
}

TEST_F(CgCompilerTest, CallCheckReadsTheLayersLastResultAfterCoreCallsToo)
{
    InitializeWindowed();
    // A refused layer call leaves its result for cgD3D9GetLastError; the check after the next
    // call, a core one, reads it as well as the core runtime's error.
    cgD3D9LoadProgram(nullptr, CG_TRUE, 0);
    const CGerror pending = cgGetError();
    ASSERT_NE(pending, CG_NO_ERROR);
    log.Clear();
    cgGetFirstParameter(nullptr, CG_PROGRAM);
    Vl::OrrelD3d9::CheckCg("core call", 207);
    // The expected text comes from the layer's CGD3D9ERR_INVALIDPARAM, not from the core call's
    // error.
    EXPECT_TRUE(Logged(2, CgSource, 207,
                       std::string("DirectX/CG error: ") +
                           cgD3D9TranslateHRESULT(CGD3D9ERR_INVALIDPARAM)));
}

TEST_F(CgCompilerTest, SourceThatDoesNotCompileAnswersNullAndLogsCgsError)
{
    InitializeWindowed();
    std::vector<std::string> errors;
    // Broken source: Compile answers null and leaves errors empty, and Cg's compiler error goes to
    // the log instead.
    EXPECT_FALSE(device->Compile("float4 main( : POSITION { return fresnel; }", "CGVERTEX",
                                 errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(Logged(2, CgSource, 522,
                       std::string("CG Error: ") + cgD3D9TranslateCGerror(CG_COMPILER_ERROR)));
}

TEST_F(CgCompilerTest, ProgramsBeforeInitializeAreRefusedWithAnErrorLine)
{
    std::vector<std::string> errors;
    EXPECT_FALSE(device->Compile(Vertex, "CGVERTEX", errors));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(CgCompilerTest, ProgramsOutliveTheDeviceThatMadeThem)
{
    InitializeWindowed();
    std::vector<std::string> errors;
    auto program = device->Compile(Vertex, "CGVERTEX", errors);
    ASSERT_TRUE(program);
    const CGprogram handle = HandleOf(program);

    // The engine keeps programs in process-wide state past its device.
    device.reset();
    EXPECT_EQ(cgIsProgram(handle), CG_TRUE) << "the context lives while a program does";
    Vl::Core::Math::Vector4<float> tint(1, 2, 3, 4);
    boost::any value = &tint;
    // SetParameter and Begin run on the program with the device gone, and CountLogged(2) must stay
    // 0.
    program->SetParameter("tint", value);
    program->Begin(0);
    EXPECT_EQ(CountLogged(2), 0);

    program.reset();
    // Releasing the last program destroys it and unbinds Cg from Direct3D.
    EXPECT_EQ(cgIsProgram(handle), CG_FALSE);
    EXPECT_EQ(cgD3D9GetDevice(), nullptr);
}

TEST_F(CgCompilerTest, AnOlderDevicesProgramsDoNotUnbindTheNewerDevice)
{
    InitializeWindowed();
    std::vector<std::string> errors;
    auto older = device->Compile(Vertex, "CGVERTEX", errors);
    ASSERT_TRUE(older);

    // Initialized again: a new Direct3D device, and a back end for it.
    SurfaceDesc desc = BackBuffer();
    // Initializing the same object again makes a new Direct3D device, and Cg must be bound to it.
    ASSERT_TRUE(device->Initialize(desc, 60, window, true));
    auto newer = device->Compile(Vertex, "CGVERTEX", errors);
    ASSERT_TRUE(newer);
    EXPECT_EQ(cgD3D9GetDevice(), device->GetD3DDevice().Get());

    older.reset();
    EXPECT_EQ(cgD3D9GetDevice(), device->GetD3DDevice().Get());
    newer->Begin(0);
    EXPECT_EQ(CountLogged(2), 0);
}
