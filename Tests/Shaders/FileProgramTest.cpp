/*
 * Checks the file program actor, which builds one device program from candidate sources. The
 * candidates are each "Uri" file in order and then its "Code" text, and it keeps the first that
 * compiles for its "Backend". A missing or failing file is logged as a warning and skipped. When
 * nothing compiles, a failure line and an error naming the actor, the backend and each file's
 * outcome are logged. The fixture makes a universe so that a device is current, then inspects the
 * device's recorded CompileProgram calls and the captured log. Later tests cover reload, time
 * updates, the reflected properties, and configuration with no device current.
 */
#include "Shaders/ShadersFixture.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Orrel/Rendering/ParameterDesc.h"

#include <boost/any.hpp>

using namespace ShadersTest;
using Vl::Orrel::Rendering::ParameterDesc;
using Vl::Orrel::Rendering::ParameterType;

namespace {

// The failure line for actor "WaterVP" when no candidate compiles, expected at code 1; the tests
// compare it as exactly this text.
const std::string FailureMessage =
    "No compatible shader program found in FileProgram Actor: WaterVP"
    "This can be due to errors in the specified/provided shader program source code, or "
    "incompatible(old) hardware.";

ParameterDesc FloatParameter(const std::string& name)
{
    // Builds a single-element float parameter, used to script programs that read time values.
    ParameterDesc desc;
    desc.name = name;
    desc.type = ParameterType::Float;
    desc.count = 1;
    return desc;
}

struct FileProgramTest : ShadersFixture {
    FileProgramTest()
    {
        MakeUniverse();
        // Clearing after MakeUniverse means each test sees only the entries its own actors
        // produce.
        log.Clear(); // the device's start-up lines
    }

    // The sources compiled, in order.
    std::vector<std::string> CompiledSources() const
    {
        // The first argument of each recorded CompileProgram call is the source text handed to the
        // device, so this lists the compile attempts in order.
        std::vector<std::string> sources;
        for (const auto& call : device->GetCalls(DeviceMethod::CompileProgram)) {
            sources.push_back(call.Arg<std::string>(0));
        }
        return sources;
    }
};

} // namespace

// Which candidate a file program ends up with, from its "Uri" files and its "Code" text.
TEST_F(FileProgramTest, CompilesTheFirstCandidateThatCompiles)
{
    // The device is scripted to reject the "broken" source with this message, so "bad.cg" fails to
    // compile.
    ScriptFailure("broken", "broken(1): syntax error");
    const std::string good = WriteProgramFile("good.cg", "// good file");
    const std::string other = WriteProgramFile("other.cg", "// other file");
    const std::string bad = WriteProgramFile("bad.cg", "// broken file");
    // TempPath names a file that is never written, giving a Uri that cannot be found.
    const std::string missing = TempPath("missing.cg");

    struct Case {
        const char* name;
        std::vector<std::string> uris;
        std::string code;
        std::vector<std::string> compiled; // sources handed to the device, in order
    };
    // A missing file costs no compile call, and a file that compiles ends the search before later
    // files and the Code. "Null" entries in the Uri list are skipped, and a failing file is
    // compiled before the Code is tried.
    const std::vector<Case> cases = {
        {"missing first file, valid second", {missing, good}, "// code", {"// good file"}},
        {"first file compiles, second never read", {good, other}, "// code", {"// good file"}},
        {"Null passed over", {"Null", good}, "// code", {"// good file"}},
        {"no files: the code", {}, "// code", {"// code"}},
        {"failing file, then the code", {bad}, "// code", {"// broken file", "// code"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->ClearCalls();
        auto program = MakeFileProgram("WaterVP", "CGVERTEX", c.code, c.uris);
        ASSERT_TRUE(program->GetProgram());
        // The program keeps the last source compiled, since the search stops at the first success.
        EXPECT_EQ(Recording(program->GetProgram())->GetSource(), c.compiled.back());
        EXPECT_EQ(CompiledSources(), c.compiled);
        EXPECT_FALSE(log.Contains(1, FailureMessage));
    }
}

TEST_F(FileProgramTest, MissingFileIsLoggedAndPassedOver)
{
    const std::string good = WriteProgramFile("good.cg", "// good file");
    const std::string missing = TempPath("missing.cg");
    // The Code "Null" plays no part here, because the second file compiles.
    auto program = MakeFileProgram("WaterVP", "CGVERTEX", "Null", {missing, good});
    ASSERT_TRUE(program->GetProgram());
    EXPECT_TRUE(log.Contains(1, "Warning: file program \"WaterVP\": program file \"" + missing +
                                    "\" not found; trying the next source."));
}

TEST_F(FileProgramTest, ProgramThatDoesNotCompileLogsItsLinesAndTheNextCandidateIsUsed)
{
    // The failure of "bad.cg" produces the device's block (backend, errors, source) and then a
    // warning naming the file and backend.
    ScriptFailure("broken", "broken(3): undeclared identifier 'fresnel'");
    const std::string bad = WriteProgramFile("bad.cg", "// broken file");
    auto program = MakeFileProgram("WaterVP", "CGFRAGMENT", "// inline code", {bad});

    ASSERT_TRUE(program->GetProgram());
    EXPECT_EQ(Recording(program->GetProgram())->GetSource(), "// inline code");
    const std::vector<std::string> expected = {
        "Unable to compile hardware shader program for the given rendering device.",
        "Backend: CGFRAGMENT",
        "Error(s) detected: ",
        "broken(3): undeclared identifier 'fresnel'",
        "Source Code: ",
        "// broken file",
        "Warning: file program \"WaterVP\": program file \"" + bad +
            "\" does not compile for \"CGFRAGMENT\"; trying the next source.",
    };
    // The whole captured log is compared in order, so any extra or reordered line fails the test.
    EXPECT_EQ(log.GetMessages(), expected);
}

TEST_F(FileProgramTest, NothingCompilesLogsTheFailureNamingTheActor)
{
    ScriptFailure("broken", "broken(1): syntax error");
    const std::string bad = WriteProgramFile("bad.cg", "// broken file");
    // Both the file and the Code fail, giving two compile calls and no program.
    auto program = MakeFileProgram("WaterVP", "CGVERTEX", "// broken code", {bad});

    EXPECT_FALSE(program->GetProgram());
    ASSERT_FALSE(log.GetEntries().empty());
    const auto& last = log.GetEntries().back();
    EXPECT_EQ(last.code, 1);
    EXPECT_EQ(last.message, FailureMessage);
    // The last entry records the file and line where the failure line was logged.
    EXPECT_EQ(last.file, "Orrel\\Shader\\Programs\\FileProgram");
    EXPECT_EQ(last.line, 141);
    EXPECT_EQ(device->CountCalls(DeviceMethod::CompileProgram), 2u);
}

// Without verbose output only errors show: a program that ends with nothing says so as an
// error naming the actor, the back end and what became of each file.
TEST_F(FileProgramTest, NothingCompilesIsAnErrorNamingTheBackendAndFiles)
{
    ScriptFailure("broken", "broken(1): syntax error");
    ScriptFailure("Null", "Null(1): syntax error");
    const std::string bad = WriteProgramFile("bad.cg", "// broken file");
    const std::string missing = TempPath("missing.cg");
    struct Case {
        std::string backend;
        std::vector<std::string> uris;
        std::string files;
    };
    // The files part lists each Uri in order as "(not found)" or "(does not compile)", joined by
    // "; ", or reads " none" for an empty list. "Null" is scripted to fail so the Code never
    // builds.
    const std::vector<Case> cases = {
        {"CGFRAGMENT", {missing}, " \"" + missing + "\" (not found)"},
        {"CGVERTEX", {bad, missing},
         " \"" + bad + "\" (does not compile); \"" + missing + "\" (not found)"},
        {"CGVERTEX", {}, " none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        log.Clear();
        auto program = MakeFileProgram("WaterVP", c.backend, "Null", c.uris);
        EXPECT_FALSE(program->GetProgram());
        EXPECT_TRUE(log.Contains(2, "Error: file program 'WaterVP' (Backend \"" + c.backend +
                                        "\"): no program was built from its files:" + c.files +
                                        "; nor from its Code text."))
            << ::testing::PrintToString(log.GetMessages());
    }
}

TEST_F(FileProgramTest, DefaultCodeIsCompiledAndFailsWhenNoFileCompiles)
{
    // The default "Code" is the text "Null": it still goes to the compiler, which rejects it.
    ScriptFailure("Null", "Null(1): syntax error");
    auto program = MakeFileProgram("WaterVP", "CGVERTEX", "Null");
    EXPECT_FALSE(program->GetProgram());
    // The default Code "Null" still reaches the compiler exactly once before the failure is
    // logged.
    EXPECT_EQ(CompiledSources(), std::vector<std::string>{"Null"});
    EXPECT_TRUE(log.Contains(1, FailureMessage));
}

TEST_F(FileProgramTest, NullBackendCompilesNothingAndLogsNothing)
{
    // Backend "Null" skips compiling even with valid code and writes nothing to the log.
    auto program = MakeFileProgram("WaterVP", "Null", "// valid code");
    EXPECT_FALSE(program->GetProgram());
    EXPECT_EQ(device->CountCalls(DeviceMethod::CompileProgram), 0u);
    EXPECT_TRUE(log.GetEntries().empty());
}

TEST_F(FileProgramTest, ReloadKeepsTheProgramAndCompilesNothing)
{
    auto program = MakeFileProgram("WaterVP", "CGVERTEX", "// code");
    auto first = program->GetProgram();
    device->ClearCalls();
    auto chunk = Vl::Core::Data::Chunk::Create("FileProgram");
    // A reload configuration keeps the existing program and makes no compile call.
    program->Configure(chunk, true);
    EXPECT_EQ(program->GetProgram(), first);
    EXPECT_EQ(device->CountCalls(DeviceMethod::CompileProgram), 0u);
}

TEST_F(FileProgramTest, UpdatesAccumulateTimeAndFeedTheProgram)
{
    // The "timed" source is scripted to expose Time and DeltaTime float parameters.
    Script("timed", {}, 1, {FloatParameter("Time"), FloatParameter("DeltaTime")});
    auto program = MakeFileProgram("WaterVP", "CGVERTEX", "// timed");
    for (int i = 0; i < 3; ++i) {
        // Three updates of 0.5 sum to 1.5: Time receives the running total and DeltaTime the last
        // step.
        program->Update(0.5f);
    }
    EXPECT_FLOAT_EQ(program->GetTime(), 1.5f);
    const auto* recording = Recording(program->GetProgram());
    ASSERT_TRUE(recording->GetValue("Time"));
    EXPECT_FLOAT_EQ(recording->GetValue("Time")->GetFloat(), 1.5f);
    EXPECT_FLOAT_EQ(recording->GetValue("DeltaTime")->GetFloat(), 0.5f);

    // DeltaTime first, then Time, once per update.
    const auto calls = device->GetCalls(DeviceMethod::ProgramSetParameterByName);
    // Each update makes two set-by-name calls, so three updates give 6, and the last pair is
    // DeltaTime followed by Time.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[4].Arg<std::string>(0), "DeltaTime");
    EXPECT_EQ(calls[5].Arg<std::string>(0), "Time");
}

TEST_F(FileProgramTest, UpdateWithoutTimeParametersOrWithoutProgramIsHarmless)
{
    auto plain = MakeFileProgram("Plain", "CGVERTEX", "// plain");
    auto none = MakeFileProgram("None", "Null", "Null");
    // A program without time parameters gets no Time value, and an actor without a program still
    // accumulates time, here 0.25.
    EXPECT_NO_THROW(plain->Update(0.25f));
    EXPECT_NO_THROW(none->Update(0.25f));
    EXPECT_FLOAT_EQ(none->GetTime(), 0.25f);
    EXPECT_FALSE(Recording(plain->GetProgram())->GetValue("Time"));
}

TEST(FileProgramTypeTest, OffersTheProviderAndStringProperties)
{
    boost::intrusive_ptr<FileProgram> program(new FileProgram());
    // Before Configure the actor holds no program.
    EXPECT_FALSE(program->GetProgram()); // before configuration
    EXPECT_TRUE(Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Shader::IProgramProvider>(program));

    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(program.get()));
    const auto& type = program->GetType();
    // Code and Backend both default to the text "Null"; Code accepts only a std::string, so an int
    // throws bad_any_cast.
    EXPECT_EQ(boost::any_cast<std::string>(type.GetProperty(self, "Code")), "Null");
    EXPECT_EQ(boost::any_cast<std::string>(type.GetProperty(self, "Backend")), "Null");
    type.SetProperty(self, "Backend", boost::any(std::string("CGVERTEX")));
    EXPECT_EQ(program->GetBackend(), "CGVERTEX");
    EXPECT_THROW(type.SetProperty(self, "Code", boost::any(3)), boost::bad_any_cast);
}

// Without a universe that bound a device there is nothing to compile on.
TEST(FileProgramDeviceTest, ConfiguredBeforeAnyDeviceThrowsNamingTheActor)
{
    // No fixture runs here, so no universe has made a device current.
    Vl::Core::Debug::LogCapture log;
    try {
        // Configuring with a compiling backend then throws; the test only looks for the
        // actor-naming phrase inside the message.
        ShadersFixture::MakeFileProgram("WaterVP", "CGVERTEX", "// code");
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("File program \"WaterVP\" configured before any "
                                             "rendering device is current"),
                  std::string::npos)
            << e.what();
    }
    // Backend "Null" compiles nothing and so needs no device.
    EXPECT_NO_THROW(ShadersFixture::MakeFileProgram("Idle", "Null", "// code"));
}
