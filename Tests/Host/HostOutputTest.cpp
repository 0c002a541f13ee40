/*
 * Runs vlhost with the test plugin, whose probes log one message each at codes 1 to 3, and checks
 * where each message goes. On the console only the message text appears: without --verbose the
 * code 2 and 3 messages are shown but not code 1, and --verbose adds code 1 and the per-frame
 * reports. With --log, every message goes to the file with its code in brackets and its function
 * and source place, while the console stays quiet. A scene error is one console line and a log
 * line that keeps where it was thrown, and a log path that cannot be written ends the host with
 * status 2 before the scene runs.
 */
#include "Host/HostRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vl::Tests::Host;
using Vl::Tests::ProgramRun;

// Three probes that each log one message at their own code.
std::string ThreeCodesScene()
{
    // WriteScene uses the default name, so each call writes the same temporary file again.
    return WriteScene("<Scene>\n"
                      "  <Actor Class=\"HostTest::Probe\" Id=\"a\" LogCode=\"1\"/>\n"
                      "  <Actor Class=\"HostTest::Probe\" Id=\"b\" LogCode=\"2\"/>\n"
                      "  <Actor Class=\"HostTest::Probe\" Id=\"c\" LogCode=\"3\"/>\n"
                      "</Scene>\n");
}

std::vector<std::string> RunArguments(const std::string& scene, std::vector<std::string> extra)
{
    // Two frames with a fixed dt of 0.1 make the frame reports and the "ran 2 frames" summary
    // predictable. Extra arguments go last, so a case can add --verbose or --log.
    std::vector<std::string> arguments = {scene, "--plugin", VL_HOST_PLUGIN, "--frames", "2",
                                          "--dt", "0.1"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

} // namespace

TEST(HostOutputTest, ConsoleShowsFailuresAndSummaryAsPlainLinesAndVerboseAddsInformation)
{
    const std::string scene = ThreeCodesScene();
    struct Case {
        bool verbose;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    // Code 1 messages, the frame reports and "Host: loaded" appear only with --verbose. The
    // verbose case hides nothing, so its hidden list is empty.
    const Case cases[] = {
        {false,
         {"Probe b reports at code 2", "Probe c reports at code 3"},
         {"Probe a reports at code 1", "Probe a frame 0 dt 0.1", "Host: loaded"}},
        {true,
         {"Probe a reports at code 1", "Probe b reports at code 2", "Probe c reports at code 3",
          "Probe a frame 0 dt 0.1"},
         {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> extra =
            c.verbose ? std::vector<std::string>{"--verbose"} : std::vector<std::string>{};
        ProgramRun run = RunHost(RunArguments(scene, extra));
        ASSERT_EQ(run.status, 0) << run.output;
        for (const std::string& line : c.shown) {
            // HasLine needs the whole line to equal the message, so a leading "[2]" or a trailing
            // source place would fail here as well as in the checks below.
            EXPECT_TRUE(HasLine(run.output, line))
                << "verbose " << c.verbose << ": no line '" << line << "'\n" << run.output;
        }
        for (const std::string& text : c.hidden) {
            EXPECT_FALSE(Contains(run.output, text))
                << "verbose " << c.verbose << ": '" << text << "' shown\n" << run.output;
        }
        // The leading newline makes the summary start a line of its own.
        EXPECT_TRUE(Contains(run.output, "\nHost: ran 2 frames in ")) << run.output;
        // The console carries the message alone: no code, function signature or source place.
        EXPECT_FALSE(Contains(run.output, "[2]")) << run.output;
        EXPECT_FALSE(Contains(run.output, "Probe::Configure")) << run.output;
        EXPECT_FALSE(Contains(run.output, ".cpp:")) << run.output;
    }
}

TEST(HostOutputTest, LogFileHoldsEveryMessageInFullWhileTheConsoleStaysQuiet)
{
    const std::string logFile = Vl::Tests::TempPath("host.log");
    ProgramRun run = RunHost(RunArguments(ThreeCodesScene(), {"--log", logFile}));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(Contains(run.output, "Probe a reports at code 1")) << run.output;

    const std::string log = ReadFile(logFile);
    for (int code = 1; code <= 3; ++code) {
        // Maps codes 1 to 3 onto the probe ids: code 2 gives 'a' + 1, which is 'b'.
        const std::string id(1, char('a' + code - 1));
        // The text ends at " (", so the match pins the bracketed code and the message. The
        // function and source place must follow in parentheses on the same line.
        const std::string start = "[" + std::to_string(code) + "] Probe " + id + " reports at code "
                                  + std::to_string(code) + " (";
        size_t at = log.find(start);
        ASSERT_NE(at, std::string::npos) << start << "\n" << log;
        // If no newline follows, find gives npos and substr takes the rest of the log.
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_TRUE(Contains(line, "HostTest::Probe::Configure(")) << line;
        EXPECT_TRUE(Contains(line, "ProbeActor.cpp:")) << line;
    }
    // The host's own messages also reach the file, at code 1 and in full.
    EXPECT_TRUE(Contains(log, "[1] Host: loaded ")) << log;
    EXPECT_TRUE(Contains(log, "[1] Host: ran 2 frames in ")) << log;
    EXPECT_TRUE(Contains(log, "main.cpp:")) << "the summary keeps its place too\n" << log;
    std::remove(logFile.c_str());
}

TEST(HostOutputTest, SceneErrorIsOneLineNamingDocumentLineAndActorAndTheLogKeepsWhereItWasRaised)
{
    const std::string scene = WriteScene("<Scene>\n<Actor Class=\"NoSuchType\" Id=\"x\"/>\n</Scene>");
    const std::string logFile = Vl::Tests::TempPath("host.log");
    ProgramRun run = RunHost({scene, "--frames", "1", "--log", logFile});
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string message = "Host: " + scene + " line 2, actor 'x': unknown type 'NoSuchType'";
    EXPECT_TRUE(HasLine(run.output, message)) << run.output;
    const std::string log = ReadFile(logFile);
    EXPECT_TRUE(Contains(log, "[2] " + message + " (")) << log;
    // Scene.cpp must be named: the log keeps the place where the error was raised, not where the
    // host caught it.
    EXPECT_TRUE(Contains(log, "Scene.cpp:")) << "the place of the throw, not of the catch\n" << log;
    std::remove(logFile.c_str());
}

TEST(HostOutputTest, LogFileThatCannotBeWrittenIsRefusedBeforeAnythingRuns)
{
    // The folders on this path do not exist, so the log file cannot be opened.
    const std::string logFile = ::testing::TempDir() + "no/such/folder/host.log";
    ProgramRun run = RunHost({WriteScene("<Scene/>"), "--log", logFile});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(Contains(run.output, "unable to write the log file '" + logFile + "'")) << run.output;
    // No summary line means no frame was run.
    EXPECT_FALSE(Contains(run.output, "Host: ran")) << run.output;
}
