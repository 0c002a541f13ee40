/*
 * Runs the real vlhost with the probe plugin and checks its output and exit status. The cases
 * cover frame order and the messages actors exchange, a stop asked for by an actor, bad scenes,
 * bad asset documents and bad command lines (status 1 or 2), and the README's first scene. The
 * last suite forks the host itself, so it can send SIGINT or SIGTERM while a browser texture
 * captures a page. It then checks that the host died of that signal and left no "vl-browser-"
 * profile folder in a private temporary folder. Its helpers poll the file system and /proc every
 * 10 ms for up to a minute.
 */
#include "Host/HostRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Result = Vl::Tests::ProgramRun;
using Vl::Tests::Host::RunHost;
using Vl::Tests::Host::WriteScene;

// Fixture whose Run adds the plugin and --verbose before any extra arguments.
class HostTest : public ::testing::Test {
protected:
    // The probe reports what it does as information, so these runs are verbose.
    Result Run(const std::string& scene, std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {scene, "--plugin", VL_HOST_PLUGIN, "--verbose"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunHost(arguments);
    }
};

// Answers npos when the text is absent. Passing the previous hit as `from` lets a loop check that
// texts come in order.
size_t Find(const std::string& output, const std::string& text, size_t from = 0)
{
    return output.find(text, from);
}

} // namespace

TEST_F(HostTest, TwoBoundActorsUpdateAndExchangeMessagesForThreeFrames)
{
    std::string scene = WriteScene(
        "<Scene>\n"
        "  <Actor Class=\"HostTest::Probe\" Id=\"a\" Target=\"b\" Speed=\"2.5\" Count=\"7\"\n"
        "         Label=\"two words\" Enabled=\"true\" Source=\"art/x.png\">\n"
        "    <Item>first</Item>\n"
        "    <Item>second</Item>\n"
        "  </Actor>\n"
        "  <Actor Class=\"HostTest::Probe\" Id=\"b\" Target=\"Null\"/>\n"
        "</Scene>\n");
    // --size is only accepted here; nothing below checks the size.
    Result result = Run(scene, {"--frames", "3", "--dt", "0.25", "--size", "320x200"});
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string& out = result.output;
    // Probe a gets every kind of property: a float, an int, a quoted string with a space, a bool,
    // a path and two child Item elements. Its target resolves to the probe with id b.
    EXPECT_NE(Find(out, "Probe a configured: speed 2.5 count 7 label 'two words' enabled 1 source "
                        "art/x.png items 2 target probe b"),
              std::string::npos)
        << out;
    // Probe b sets only Target="Null", so every other value is a default, and a Null target
    // reports as none.
    EXPECT_NE(Find(out, "Probe b configured: speed 1 count 0 label '' enabled 0 source Null items 0 "
                        "target none"),
              std::string::npos)
        << out;
    // Document order within each frame, the message right after its sender's update.
    size_t at = 0;
    // Each search starts at the previous hit, so for each frame 0 to 2 these three lines must
    // appear in order: a's update, b receiving a's Ping for that frame, then b's update.
    for (int frame = 0; frame < 3; ++frame) {
        std::string f = std::to_string(frame);
        for (const std::string& line : {"Probe a frame " + f + " dt 0.25",
                                        "Probe b got Ping " + f + " from a",
                                        "Probe b frame " + f + " dt 0.25"}) {
            size_t found = Find(out, line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << out;
            at = found;
        }
    }
    // Three frames are numbered 0 to 2, so no "frame 3" is ever printed.
    EXPECT_EQ(Find(out, "frame 3"), std::string::npos) << out;
    EXPECT_NE(Find(out, "Host: ran 3 frames in "), std::string::npos) << out;
    EXPECT_NE(Find(out, " frames per second)"), std::string::npos) << out;
}

// No --frames is given, so only the probe's StopAfter="2" ends the loop, after frames 0 and 1. The
// dt values come from measured time, hence the check that none is negative.
TEST_F(HostTest, ApplicationStopEndsTheLoopWithRealElapsedTime)
{
    std::string scene = WriteScene("<Scene><Actor Class=\"HostTest::Probe\" Id=\"a\" StopAfter=\"2\"/>"
                                   "</Scene>");
    Result result = Run(scene);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(Find(result.output, "Probe a frame 1 dt "), std::string::npos) << result.output;
    EXPECT_EQ(Find(result.output, "Probe a frame 2"), std::string::npos) << result.output;
    EXPECT_EQ(Find(result.output, "dt -"), std::string::npos) << "elapsed time is never negative";
    EXPECT_NE(Find(result.output, "Host: ran 2 frames"), std::string::npos) << result.output;
}

TEST_F(HostTest, BadInputGivesAMessageNamingPlaceAndActorAndAFailureStatus)
{
    struct Case {
        const char* name;
        const char* scene;   // null: the document is missing
        std::vector<std::string> expected;
    };
    const std::string probe = "<Actor Class=\"HostTest::Probe\" Id=\"p\" ";
    const Case cases[] = {
        {"unknown type", "<Scene>\n<Actor Class=\"NoSuchType\" Id=\"x\"/>\n</Scene>",
         {"line 2", "actor 'x'", "unknown type 'NoSuchType'"}},
        {"not an actor", "<Scene>\n<Actor Class=\"HostTest::Plain\" Id=\"x\"/>\n</Scene>",
         {"line 2", "actor 'x'", "is not an actor"}},
        {"unknown property", "<Scene>\n\n<Actor Class=\"HostTest::Probe\" Id=\"p\" Speeed=\"1\"/></Scene>",
         {"line 3", "actor 'p'", "no property 'Speeed'"}},
        {"value that does not convert",
         "<Scene><Actor Class=\"HostTest::Probe\" Id=\"p\" Count=\"many\"/></Scene>",
         {"line 1", "actor 'p'", "value 'many' of property 'Count' does not convert to int"}},
        {"configure throws",
         "<Scene><Actor Class=\"HostTest::Probe\" Id=\"p\" FailIn=\"Configure\"/></Scene>",
         {"actor 'p'", "configuration failed: probe refuses to configure"}},
        {"update throws", "<Scene><Actor Class=\"HostTest::Probe\" Id=\"p\" FailIn=\"Update\"/></Scene>",
         {"actor 'p'", "update of frame 1 failed: probe breaks in its second frame"}},
        {"identifier twice",
         "<Scene><Actor Class=\"HostTest::Probe\" Id=\"p\"/>\n<Actor Class=\"HostTest::Probe\" Id=\"p\"/>"
         "</Scene>",
         {"line 2", "identifier 'p' is used twice"}},
        {"malformed document", "<Scene>\n<Actor Class=\"HostTest::Probe\" Id=\"p\">\n</Scene>",
         {"malformed document", "line 3"}},
        {"missing document", nullptr, {"unable to read scene", "missing.xml"}},
    };
    for (const Case& c : cases) {
        // For the missing case the path is built but never written. Only a written scene's path is
        // checked in the output, below.
        std::string scene = c.scene ? WriteScene(c.scene) : ::testing::TempDir() + "missing.xml";
        Result result = Run(scene, {"--frames", "5", "--dt", "0.1"});
        EXPECT_EQ(result.status, 1) << c.name << "\n" << result.output;
        if (c.scene) {
            EXPECT_NE(Find(result.output, scene), std::string::npos) << c.name << "\n" << result.output;
        }
        for (const std::string& text : c.expected) {
            EXPECT_NE(Find(result.output, text), std::string::npos)
                << c.name << ": missing '" << text << "'\n" << result.output;
        }
        // No failure path may end in a sanitizer report, and none may leak a source place onto the
        // console.
        EXPECT_EQ(Find(result.output, "AddressSanitizer"), std::string::npos) << c.name;
        EXPECT_EQ(Find(result.output, ".cpp:"), std::string::npos)
            << c.name << ": messages carry no source place\n" << result.output;
    }
}

// An asset document that fails to load names itself and its line beside the scene's file, line
// and actor; the host ends with status 1 before any frame.
TEST_F(HostTest, BadAssetDocumentIsNamedWithItsLineAndNoFrameRuns)
{
    const std::string good = Vl::Tests::Host::ReadFile(VL_SOURCE_DIR "/Examples/demo/torus.xvf");
    const auto lineOf = [&good](size_t offset) {
        return 1 + std::count(good.begin(), good.begin() + std::ptrdiff_t(offset), '\n');
    };
    // The third position, made infinite: the element's own line is named.
    const size_t positions = good.find("Name=\"VertexPosition\"");
    ASSERT_NE(positions, std::string::npos);
    size_t third = positions;
    // Each search starts one past the previous hit, so three searches after the VertexPosition
    // name land on its third Element. The expected message calls it "element 2", counting from 0.
    for (int i = 0; i < 3; ++i) {
        third = good.find("<Element>", third + 1);
    }
    std::string infinite = good;
    // The 9 skipped characters are "<Element>". The element's content up to the next '<' becomes
    // "inf;0;0".
    infinite.replace(third + 9, infinite.find('<', third + 1) - third - 9, "inf;0;0");
    // A flag that does not read: the line of its set is named.
    std::string unreadable = good;
    // 15 is the length of Dynamic="false". The copy keeps good's offsets, so the same search finds
    // it.
    unreadable.replace(unreadable.find("Dynamic=\"false\""), 15, "Dynamic=\"maybe\"");
    // The expected line is that of the first <VariableSet in the document.
    const size_t set = good.find("<VariableSet");

    struct Case {
        const char* name;
        // A reference to the strings above, which outlive the case array.
        const std::string& text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"infinite position", infinite,
         {"element 2 is not finite", ", line " + std::to_string(lineOf(third)) + "]"}},
        {"unreadable flag", unreadable,
         {"holds a value that cannot be read", ", line " + std::to_string(lineOf(set)) + "]"}},
    };
    for (const Case& c : cases) {
        // Every case writes the same bad.xvf again, and the scene names it by its full path.
        const std::string asset = Vl::Tests::TempPath("bad.xvf");
        std::ofstream(asset) << c.text;
        const std::string scene = WriteScene(
            "<Scene>\n"
            "  <Actor Class=\"HostTest::Probe\" Id=\"a\"/>\n"
            "  <Actor Class=\"Vl::Orrel::Dag::Leafs::Mesh\" Id=\"Bad\" Uri=\"" + asset + "\"/>\n"
            "</Scene>\n");
        Result result = Run(scene, {"--frames", "2", "--dt", "0.1"});
        EXPECT_EQ(result.status, 1) << c.name << "\n" << result.output;
        std::vector<std::string> expected = c.expected;
        expected.insert(expected.end(), {scene + " line 3", "actor 'Bad'",
                                         "[asset document '" + asset + "'"});
        for (const std::string& text : expected) {
            EXPECT_NE(Find(result.output, text), std::string::npos)
                << c.name << ": missing '" << text << "'\n" << result.output;
        }
        // Loading fails before the first frame, so probe a never reports a frame.
        EXPECT_EQ(Find(result.output, "Probe a frame"), std::string::npos) << result.output;
    }
}

TEST_F(HostTest, BadCommandLineIsRefusedWithUsage)
{
    // Every case must be refused with status 2 and the usage text. They include a missing or
    // non-numeric value, a thread count too large or negative, an empty screenshot or log path,
    // two scenes, and --list-types or --describe mixed with a scene or with run options.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"scene.xml", "--frames"},
        {"scene.xml", "--frames", "-3"},
        {"scene.xml", "--dt", "fast"},
        {"scene.xml", "--size", "640by480"},
        {"scene.xml", "--unknown"},
        {"scene.xml", "--threads", "many"},
        {"scene.xml", "--threads", "-1"},
        {"scene.xml", "--threads", "100000"},
        {"scene.xml", "--screenshot", ""},
        {"scene.xml", "--save-frames"},
        {"a.xml", "b.xml"},
        {"scene.xml", "--log"},
        {"scene.xml", "--log", ""},
        {"--list-types", "scene.xml"},
        {"--describe", "HostTest::Probe", "--frames", "3"},
        {"--describe"},
    };
    for (const auto& arguments : cases) {
        Result result = RunHost(arguments);
        EXPECT_EQ(result.status, 2) << result.output;
        EXPECT_NE(Find(result.output, "usage: vlhost"), std::string::npos) << result.output;
    }
    // --help prints the same usage text but ends with status 0.
    Result help = RunHost({"--help"});
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_NE(Find(help.output, "usage: vlhost"), std::string::npos) << help.output;
    EXPECT_NE(Find(help.output, "--describe TYPE"), std::string::npos) << help.output;

    // A well-formed command line with a plugin that cannot be loaded fails with status 1, not 2,
    // and names the plugin path.
    Result missingPlugin = RunHost({"scene.xml", "--plugin", "/no/such/plugin.so"});
    EXPECT_EQ(missingPlugin.status, 1);
    EXPECT_NE(Find(missingPlugin.output, "/no/such/plugin.so"), std::string::npos);
}

// The README shows Examples/demo/first.xml as the complete first scene: the file is shown as it
// stands, and it renders.
TEST(HostFirstSceneTest, FirstSceneOfTheReadmeIsShownAsItStandsAndRenders)
{
    // The whole of first.xml must appear word for word inside README.md.
    const std::string scene = Vl::Tests::Host::ReadFile(VL_SOURCE_DIR "/Examples/demo/first.xml");
    ASSERT_FALSE(scene.empty());
    EXPECT_NE(Vl::Tests::Host::ReadFile(VL_SOURCE_DIR "/README.md").find(scene), std::string::npos)
        << "README.md no longer shows Examples/demo/first.xml as it stands";

    const std::string picture = Vl::Tests::TempPath("first.png");
    // The working directory is the demo folder, so the relative "first.xml" resolves.
    Result result = Vl::Tests::RunProgram(VL_HOST_PROGRAM,
                                          {"first.xml", "--frames", "1", "--dt", "0.1",
                                           "--screenshot", picture},
                                          VL_SOURCE_DIR "/Examples/demo");
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::string> lines = Vl::Tests::Host::Lines(result.output);
    // Without --verbose the output is exactly the summary and the line naming the screenshot.
    ASSERT_EQ(lines.size(), 2u) << "nothing but the summary\n" << result.output;
    // rfind from position 0 tests whether the line starts with the summary.
    EXPECT_EQ(lines[0].rfind("Host: ran 1 frames in ", 0), 0u) << result.output;
    EXPECT_EQ(lines[1], "Host: wrote the last frame to " + picture);
    std::ifstream file(picture, std::ios::binary);
    EXPECT_TRUE(file.good()) << picture;
    file.close();
    std::remove(picture.c_str());
}

namespace {

// Starts vlhost in the folder, with its temporary folder set to tmp and its output written to
// the folder's "host.log"; answers its process id.
pid_t StartHost(std::vector<std::string> arguments, const std::string& folder,
                const std::string& tmp)
{
    arguments.insert(arguments.begin(), VL_HOST_PROGRAM);
    // In the child, a failure to change folder or redirect output ends it with 126, and a failed
    // execv with 127. The two codes tell which step failed. _exit skips the stdio buffers and exit
    // handlers copied from the test process.
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0 || freopen("host.log", "w", stdout) == nullptr ||
            dup2(fileno(stdout), 2) < 0) {
            _exit(126);
        }
        // The host's temporary files, including the browser profile the test looks for, go under
        // tmp.
        setenv("TMPDIR", tmp.c_str(), 1);
        std::vector<char*> argv;
        // argv points into the strings of `arguments`, which stay alive until execv replaces the
        // process.
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

bool HasBrowserProfile(const std::string& tmp)
{
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
        // A profile is any entry whose name starts with "vl-browser-".
        if (entry.path().filename().string().rfind("vl-browser-", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Waits until a browser has started (its profile folder is there); false after a minute.
bool AwaitBrowserProfile(const std::string& tmp)
{
    // 6000 tries at 10 ms apart give the minute.
    for (int i = 0; i < 6000; ++i) {
        if (HasBrowserProfile(tmp)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits until the signal sent to the process has been delivered to it (no longer pending);
// false after a minute.
bool AwaitDelivered(pid_t process, int signal)
{
    for (int i = 0; i < 6000; ++i) {
        // SigPnd is the thread's pending mask and ShdPnd the process-wide one, both in hex. A
        // signal n is bit n - 1: SIGINT, 2, is mask 0x2. If the process is gone, no line is read
        // and the signal counts as delivered.
        std::ifstream in("/proc/" + std::to_string(process) + "/status");
        bool pending = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
                // substr(7) skips the 7-character label, and stoull skips the spaces before the
                // hex digits.
                const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
                pending = pending || (mask & (1ull << (signal - 1))) != 0;
            }
        }
        if (!pending) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

// Ctrl-C or a polite kill while a page capture runs ends the run as its normal end does: every
// actor is released, so the browser ends and its profile folder is removed; then the host ends
// as the signal asked.
TEST(HostStopSignalTest, StoppedOrEndedRunLeavesNoBrowserProfileBehind)
{
    // The capture needs a browser, so the test skips without one.
    if (!std::filesystem::exists("/usr/bin/chromium")) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    const std::string folder = Vl::Tests::TempPath("capture");
    std::filesystem::create_directories(folder);
    // A short temporary folder: the browser keeps a socket there, whose path has a short limit.
    char pattern[] = "/tmp/vlsigXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string tmp = pattern;
    std::ofstream(folder + "/page.html") << "<html><body style=\"margin:0\">"
                                            "<div style=\"width:40px;height:30px\"></div>"
                                            "</body></html>";
    // A page whose script never yields: its captures never finish, so one is under way when the
    // run ends.
    std::ofstream(folder + "/busy.html") << "<html><body><p>busy</p>"
                                            "<script>for (;;) {}</script></body></html>";

    // Each page runs three ways: to its end after 5 frames, or with SIGINT or SIGTERM. The signal
    // runs have no --frames, so only the signal ends them.
    for (const char* page : {"page.html", "busy.html"}) {
        std::ofstream(folder + "/scene.xml")
            << "<Scene><Actor Class=\"Vl::OrrelWeb::BrowserTexture\" Id=\"Page\" Uri=\"file://"
            << folder << "/" << page << "\" Framerate=\"5\"/></Scene>";
        for (const int signal : {0, SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(page) + " " + std::to_string(signal));
            std::vector<std::string> arguments = {"scene.xml", "--dt", "0.1"};
            if (signal == 0) {
                arguments.insert(arguments.end(), {"--frames", "5"});
            }
            const pid_t host = StartHost(arguments, folder, tmp);
            ASSERT_GT(host, 0);
            if (signal != 0) {
                // Once the browser runs (its profile is there), the signal comes.
                EXPECT_TRUE(AwaitBrowserProfile(tmp));
                kill(host, signal);
            }
            int status = 0;
            ASSERT_EQ(waitpid(host, &status, 0), host);
            if (signal != 0) {
                // The host must end by the signal itself, not by an exit status.
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << status << "\n" << Vl::Tests::Host::ReadFile(folder + "/host.log");
            }
            // The profile folder is checked after every run, so a folder left behind by any stop
            // fails here.
            EXPECT_FALSE(HasBrowserProfile(tmp)) << "the browser's profile folder is removed";
        }
    }

    // A second Ctrl-C, once the first has been taken, is noted while the run ends: the end still
    // removes the profile.
    {
        SCOPED_TRACE("twice");
        const pid_t host = StartHost({"scene.xml", "--dt", "0.1"}, folder, tmp);
        ASSERT_GT(host, 0);
        EXPECT_TRUE(AwaitBrowserProfile(tmp));
        kill(host, SIGINT);
        // Standard signals do not queue. Waiting until the first SIGINT is no longer pending makes
        // the second arrive as a signal of its own, rather than merging with the first.
        EXPECT_TRUE(AwaitDelivered(host, SIGINT));
        kill(host, SIGINT);
        int status = 0;
        ASSERT_EQ(waitpid(host, &status, 0), host);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        EXPECT_FALSE(HasBrowserProfile(tmp)) << "the browser's profile folder is removed";
    }

    // Ctrl-C while the scene starts (the first of three capture actors starting its browser)
    // stops the start at the next actor: no other browser is started.
    {
        SCOPED_TRACE("starting");
        std::ofstream scene(folder + "/scene.xml");
        // The "<Scene>" entry is written as it is, and the three ids become capture actors on the
        // same page.
        for (const char* id : {"<Scene>", "One", "Two", "Three"}) {
            if (id[0] == '<') {
                scene << id;
                continue;
            }
            scene << "<Actor Class=\"Vl::OrrelWeb::BrowserTexture\" Id=\"" << id
                  << "\" Uri=\"file://" << folder << "/page.html\"/>";
        }
        scene << "</Scene>";
        scene.close();
        // --verbose makes the log show one "Navigating browser to" line for each browser started.
        const pid_t host = StartHost({"scene.xml", "--verbose"}, folder, tmp);
        ASSERT_GT(host, 0);
        EXPECT_TRUE(AwaitBrowserProfile(tmp));
        kill(host, SIGINT);
        int status = 0;
        ASSERT_EQ(waitpid(host, &status, 0), host);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        const std::string log = Vl::Tests::Host::ReadFile(folder + "/host.log");
        // Counts every occurrence, each search starting one past the previous hit. Exactly one
        // browser may have started.
        std::size_t opened = 0;
        for (std::size_t at = log.find("Navigating browser to"); at != std::string::npos;
             at = log.find("Navigating browser to", at + 1)) {
            ++opened;
        }
        EXPECT_EQ(opened, 1u) << log;
        EXPECT_FALSE(HasBrowserProfile(tmp)) << "the browser's profile folder is removed";
    }
    // The error_code overload keeps a failed cleanup from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(tmp, ignored);
}
