/*
 * Tests the shader program utility: compiling programs with error logging, reading a vertex
 * program's required inputs, and handing parameters to a program from either a ProgramParams
 * record or a VariableSet. Each test builds programs on the fixture's recording device, calls the
 * utility, and then inspects the recorded calls, the values the program holds and the captured
 * log. The parameter tests pin down several rules: the order of the calls, which variables are
 * passed on, how array parameters are filled, and how mismatched or over-long values are skipped
 * with a single warning.
 */
#include "Orrel/Shader/ProgramUtility.h"

#include "Orrel/Animation/Track.h"

#include "Programs/ProgramsFixture.h"

#include "Core/Debug/Exception.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"
#include "Core/Drawing/PixelFormat.h"
#include "Core/Reflection/TypeOf.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"
#include "Support/ParameterValue.h"
#include "Support/RecordingProgram.h"
#include "Support/RecordingTexture.h"

#include <boost/make_shared.hpp>

#include <functional>
#include <utility>

using namespace Vl::Orrel::Shader;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::IProgram;
using Vl::TestSupport::ParameterValue;
using Vl::TestSupport::RecordingProgram;

namespace {

// Wraps the given values in a Variable<T> under the given description, so a test can put a
// variable of any element type into a VariableSet.
template <class T>
boost::intrusive_ptr<IVariable> MakeVariable(VariableDesc desc, std::vector<T> elements)
{
    boost::intrusive_ptr<Variable<T>> variable(new Variable<T>());
    // Size is taken from the element count so the description agrees with the values written
    // below; for example, four vectors give Size 4. The description is taken by value, so the
    // caller's copy keeps its own Size.
    desc.Size = static_cast<int>(elements.size());
    variable->SetDescription(desc);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Writes through GetElements() after SetDescription, relying on the storage holding Size
        // elements once the description is set.
        variable->GetElements()[i] = elements[i];
    }
    return variable;
}

// The downcast holds only for programs made by the fixture's recording device. GetValue answers
// null for a parameter that was never set, which the tests use to show a skip.
const ParameterValue* ValueOf(const boost::intrusive_ptr<IProgram>& program, const std::string& name)
{
    return static_cast<const RecordingProgram*>(program.get())->GetValue(name);
}

} // namespace

using ProgramUtilityTest = ProgramsFixture;

// A scripted failure makes the utility answer a null program and log seven entries in this order:
// a header, the backend, an errors header, each backend error in turn, a source header and the
// source text.
TEST_F(ProgramUtilityTest, FailedCompilationLogsBackendErrorsAndSourceAndAnswersNull)
{
    Vl::TestSupport::ProgramScript script;
    script.errors = {"prog(3): first error", "prog(7): second error"};
    // The script is keyed by the marker "broken", which the source text below contains, so
    // compiling that text yields the scripted errors.
    mDevice->ScriptProgram("broken", script);

    auto program = CompileProgram("broken program text", "CGFRAGMENT", mDeviceRef);

    EXPECT_FALSE(program);
    // Every line names the utility's source and its own line.
    const std::vector<std::pair<std::string, int>> expected = {
        {"Unable to compile hardware shader program for the given rendering device.", 53},
        {"Backend: CGFRAGMENT", 55},
        {"Error(s) detected: ", 56},
        {"prog(3): first error", 59},
        {"prog(7): second error", 59},
        {"Source Code: ", 61},
        {"broken program text", 62}};
    const auto& entries = mLog.GetEntries();
    // ASSERT rather than EXPECT, because the loop below indexes expected by the entries'
    // positions.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].message, expected[i].first);
        // Streaming the message names the failing entry, since several entries share the same
        // checks.
        EXPECT_EQ(entries[i].line, expected[i].second) << expected[i].first;
        EXPECT_EQ(entries[i].file, "Orrel\\Shader\\Utility");
        EXPECT_EQ(entries[i].code, 1);
    }
}

// With no script for "good", compilation gives no errors; the CGVERTEX backend yields a Vertex
// program and the log stays empty.
TEST_F(ProgramUtilityTest, SuccessfulCompilationLogsNothing)
{
    auto program = CompileProgram("good", "CGVERTEX", mDeviceRef);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->GetType(), IProgram::Type::Vertex);
    EXPECT_TRUE(mLog.GetEntries().empty());
}

// The same script compiled for both backends shows that only the vertex program reports its
// declared inputs. A Float3 Position element maps to exactly VertexPositionDesc().
TEST_F(ProgramUtilityTest, VertexProgramRequiresItsInputsFragmentProgramNothing)
{
    Vl::TestSupport::ProgramScript script;
    Vl::Orrel::Rendering::VertexElement position;
    position.type = Vl::Orrel::Rendering::DeclType::Float3;
    position.usage = Vl::Orrel::Rendering::DeclUsage::Position;
    script.elements = {position};
    mDevice->ScriptProgram("inputs", script);
    std::vector<std::string> errors;
    auto vertex = mDevice->Compile("inputs", "CGVERTEX", errors);
    auto fragment = mDevice->Compile("inputs", "CGFRAGMENT", errors);

    const std::vector<VariableDesc> required = GetProgramParameters(vertex);
    ASSERT_EQ(required.size(), 1u);
    EXPECT_EQ(required[0], VertexPositionDesc());
    EXPECT_TRUE(GetProgramParameters(fragment).empty());
}

// Both overloads throw the same Vl exception with the same message, but each reports its own
// source position. The params are not empty, so the throw cannot come from having nothing to set.
TEST_F(ProgramUtilityTest, BothFormsThrowForANullProgramBeforeSettingAnything)
{
    boost::intrusive_ptr<IProgram> none;
    ProgramParams params;
    params.Floats["a"] = 1.0f;
    auto set = boost::make_shared<VariableSet>();
    // Each form reports from its own line of the utility's source.
    const std::pair<std::function<void()>, int> cases[] = {
        {[&] { SetProgramParameters(none, params); }, 72},
        {[&] { SetProgramParameters(set, none); }, 254},
    };
    // ADD_FAILURE marks a call that returns normally; the catch checks message, file and position.
    for (const auto& [call, line] : cases) {
        try {
            call();
            ADD_FAILURE() << "no exception from the form reporting line " << line;
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_STREQ(e.what(), "Unable to set parameters for a non existant shader program.");
            EXPECT_EQ(e.GetFile(), "Orrel\\Shader\\Utility");
            EXPECT_EQ(e.GetLine(), line);
        }
    }
}

// Calls go textures first, then floats, then vectors, and each group runs in name order whatever
// the insertion order: Bump comes before Diffuse and Alpha before Shine. Every texture's
// SetParameter is followed by its SetTextureFilter, and NotInProgram produces no call at all.
TEST_F(ProgramUtilityTest, RecordSetsTexturesThenFloatsThenVectorsInNameOrder)
{
    auto program = MakeProgram("record", {Parameter("Diffuse", ParameterType::Texture),
                                          Parameter("Bump", ParameterType::Texture),
                                          Parameter("Shine", ParameterType::Float),
                                          Parameter("Alpha", ParameterType::Float),
                                          Parameter("Tint", ParameterType::Float4)});
    auto texture = MakeTexture();

    ProgramParams params;
    params.Vectors["Tint"] = Vector4<float>(1, 2, 3, 4);
    params.Floats["Shine"] = 8.0f;
    params.Floats["Alpha"] = 0.5f;
    // The three fields are texture, filter and mipmap flag. Diffuse asks for no mipmapping, and
    // the filter check below reads that flag back.
    params.Textures["Diffuse"] = {texture, IProgram::Filter::Trilinear, false};
    params.Textures["Bump"] = {texture, IProgram::Filter::None, true};
    params.Floats["NotInProgram"] = 3.0f;

    SetProgramParameters(program, params);

    const std::vector<std::string> expected = {
        "SetParameter:Bump",  "SetTextureFilter:Bump",  "SetParameter:Diffuse",
        "SetTextureFilter:Diffuse", "SetParameter:Alpha", "SetParameter:Shine",
        "SetParameter:Tint"};
    EXPECT_EQ(ParameterCalls(), expected);
    EXPECT_EQ(ValueOf(program, "Shine")->GetFloat(), 8.0f);
    EXPECT_EQ(ValueOf(program, "Tint")->GetVector(), Vector4<float>(1, 2, 3, 4));
    EXPECT_EQ(ValueOf(program, "Diffuse")->texture, texture);
    // GetFilter answers the (filter, mipmap) pair last set for the name, or null if none was set.
    const auto* filter =
        static_cast<const RecordingProgram*>(program.get())->GetFilter("Diffuse");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->first, IProgram::Filter::Trilinear);
    EXPECT_FALSE(filter->second);
}

// Only External variables whose element type matches the program parameter are passed on. Calls
// follow the set's insertion order of the passing variables: SystemTime, LightMatrix0,
// LightColor0. These skips, and the variable the program lacks, log no warning.
TEST_F(ProgramUtilityTest, SetPassesOnlyExternalVariablesOfSettableTypes)
{
    auto program = MakeProgram("set", {Parameter("LightMatrix0", ParameterType::Float4x4),
                                       Parameter("LightColor0", ParameterType::Float4),
                                       Parameter("SystemTime", ParameterType::Float),
                                       Parameter("Internal", ParameterType::Float4),
                                       Parameter("Direction", ParameterType::Float4)});
    Matrix4x4<float> light;
    light.SetTranslation(1, 2, 3);
    // A copy of a settable Float4 description, so that only External = false keeps Internal from
    // being set.
    VariableDesc internal = LightColorDesc(0);
    internal.Name = "Internal";
    internal.External = false;
    VariableDesc direction;
    direction.Name = "Direction";
    // A Vector3 element type against a Float4 parameter: this mismatch alone keeps Direction from
    // being set.
    direction.ElementType = Vl::Core::Reflection::GetTypeName<Vector3<float>>();
    direction.External = true;

    auto set = boost::make_shared<VariableSet>();
    set->Add(MakeVariable<Vector4<float>>(internal, {{9, 9, 9, 9}}));
    set->Add(MakeVariable<Vector3<float>>(direction, {{1, 0, 0}}));
    set->Add(MakeVariable<float>(SystemTimeDesc(), {2.5f}));
    set->Add(MakeVariable<Matrix4x4<float>>(LightMatrixDesc(0), {light}));
    set->Add(MakeVariable<Vector4<float>>(LightColorDesc(0), {{0.5f, 0.25f, 1, 1}}));
    set->Add(MakeVariable<Vector4<float>>(LightColorDesc(1), {{1, 1, 1, 1}})); // not in program

    SetProgramParameters(set, program);

    const std::vector<std::string> expected = {"SetParameter:SystemTime", "SetParameter:LightMatrix0",
                                               "SetParameter:LightColor0"};
    EXPECT_EQ(ParameterCalls(), expected);
    EXPECT_EQ(ValueOf(program, "LightMatrix0")->GetMatrix(), light);
    EXPECT_EQ(ValueOf(program, "SystemTime")->GetFloat(), 2.5f);
    EXPECT_EQ(ValueOf(program, "Internal"), nullptr);
    EXPECT_EQ(ValueOf(program, "Direction"), nullptr);
    EXPECT_TRUE(Warnings().empty());
}

// The program receives the parameter's declared count, 3, and not the variable's 4 elements.
// Element 2 is the third value given, and the fourth is never passed.
TEST_F(ProgramUtilityTest, SetPassesEveryElementOfAVariableToAnArrayParameter)
{
    auto program = MakeProgram("array", {Parameter("Bones", ParameterType::Float4, 3)});
    VariableDesc bones = LightColorDesc(0);
    bones.Name = "Bones";
    auto set = boost::make_shared<VariableSet>();
    set->Add(MakeVariable<Vector4<float>>(bones, {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}}));

    SetProgramParameters(set, program);

    const ParameterValue* value = ValueOf(program, "Bones");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->count, 3);
    EXPECT_EQ(value->GetVector(2), Vector4<float>(3, 0, 0, 0));
}

// A parameter declared longer than the value given would read past the value: it is skipped,
// with one warning however often it is met.
TEST_F(ProgramUtilityTest, OverLongArrayParameterIsSkippedAndWarnedOnce)
{
    // Four parameters are declared longer than their values: LightColor0 has 4 against one vector,
    // Matrices 2 against one matrix, Scale 8 against one float, and Tint 2 against one vector.
    // Kept is the only parameter ever set.
    auto program = MakeProgram("long", {Parameter("LightColor0", ParameterType::Float4, 4),
                                        Parameter("Matrices", ParameterType::Float4x4, 2),
                                        Parameter("Scale", ParameterType::Float, 8),
                                        Parameter("Tint", ParameterType::Float4, 2),
                                        Parameter("Kept", ParameterType::Float)});
    VariableDesc matrices = LightMatrixDesc(0);
    matrices.Name = "Matrices";
    auto set = boost::make_shared<VariableSet>();
    set->Add(MakeVariable<Vector4<float>>(LightColorDesc(0), {{1, 1, 1, 1}}));
    set->Add(MakeVariable<Matrix4x4<float>>(matrices, {Matrix4x4<float>()}));
    ProgramParams params;
    params.Floats["Scale"] = 2.0f;
    params.Vectors["Tint"] = Vector4<float>(1, 0, 0, 1);
    params.Floats["Kept"] = 7.0f;

    // Three rounds through both forms give 3 Kept calls but only 4 warnings rather than 12, so
    // each parameter is warned about once across repeated calls.
    for (int frame = 0; frame < 3; ++frame) {
        SetProgramParameters(set, program);
        SetProgramParameters(program, params);
    }

    EXPECT_EQ(ParameterCalls(), std::vector<std::string>(3, "SetParameter:Kept"));
    for (const char* name : {"LightColor0", "Matrices", "Scale", "Tint"}) {
        EXPECT_EQ(ValueOf(program, name), nullptr) << name;
    }
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 4u);
    // The set form runs first in each round, so the first warning quotes LightColor0.
    EXPECT_NE(warnings[0].find("\"LightColor0\""), std::string::npos);
}

// Each value has a kind other than its parameter's: a float against a Float4x4, a float against a
// Texture, and a texture against a Float. Each is skipped without a call or an exception, with one
// warning apiece.
TEST_F(ProgramUtilityTest, ValueOfTheWrongKindIsSkippedNotThrown)
{
    auto program = MakeProgram("kind", {Parameter("SystemTime", ParameterType::Float4x4),
                                        Parameter("Level", ParameterType::Texture),
                                        Parameter("Sampler", ParameterType::Float)});
    auto set = boost::make_shared<VariableSet>();
    set->Add(MakeVariable<float>(SystemTimeDesc(), {1.0f}));
    ProgramParams params;
    params.Floats["Level"] = 1.0f;
    params.Textures["Sampler"] = {nullptr, IProgram::Filter::Bilinear, true};

    EXPECT_NO_THROW(SetProgramParameters(set, program));
    EXPECT_NO_THROW(SetProgramParameters(program, params));

    EXPECT_TRUE(ParameterCalls().empty());
    EXPECT_EQ(Warnings().size(), 3u);
}

// A track (or a variable of other elements) saved under an External matrix description with a
// large Size would hand the program memory that is not a matrix array: it is skipped and
// warned about once.
TEST_F(ProgramUtilityTest, VariableThatIsNotAnArrayOfItsElementTypeIsSkipped)
{
    using Vl::Core::Math::InterpolatorLinear;
    // Both variables carry Size 8, equal to the program's counts, so the over-long rule cannot be
    // what rejects them. The rejection comes from the objects not holding elements of the
    // described type.
    auto program = MakeProgram("track", {Parameter("Matrices", ParameterType::Float4x4, 8),
                                         Parameter("Colors", ParameterType::Float4, 8)});
    VariableDesc matrices = LightMatrixDesc(0);
    matrices.Name = "Matrices";
    matrices.Size = 8;
    boost::intrusive_ptr<IVariable> track(
        new Vl::Orrel::Animation::TrackOf<InterpolatorLinear, InterpolatorLinear>());
    track->SetDescription(matrices);
    VariableDesc colors = LightColorDesc(0);
    colors.Name = "Colors";
    colors.Size = 8;
    // A Variable<float> placed under a description that the other tests pair with Vector4
    // variables.
    boost::intrusive_ptr<IVariable> floats(new Variable<float>());
    floats->SetDescription(colors);
    auto set = boost::make_shared<VariableSet>();
    set->Add(track);
    set->Add(floats);

    SetProgramParameters(set, program);
    // The second pass adds no warning, so the total stays at one warning per variable.
    SetProgramParameters(set, program);

    EXPECT_TRUE(ParameterCalls().empty());
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("\"Matrices\" is not an array"), std::string::npos) << warnings[0];
}
