#include "Browser/ChromiumPageSource.h"
#include "Browser/HeldPageServer.h"
#include "Browser/PageFile.h"
#include "Core/Debug/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Browser::ChromiumPageSource;
using BrowserTest::GenerousWait;
using BrowserTest::PageFile;
using Clock = std::chrono::steady_clock;

bool Alive(pid_t process) { return process > 0 && kill(process, 0) == 0; }

// The profile folder given to the browser process, from its command line; "" when unknown.
std::string ProfileOf(pid_t process)
{
    std::ifstream in("/proc/" + std::to_string(process) + "/cmdline");
    const std::string flag = "--user-data-dir=";
    for (std::string argument; std::getline(in, argument, '\0');) {
        if (argument.rfind(flag, 0) == 0) {
            return argument.substr(flag.size());
        }
    }
    return std::string();
}

// The TMPDIR the browser process was given; "" when none.
std::string TemporaryFolderOf(pid_t process)
{
    std::ifstream in("/proc/" + std::to_string(process) + "/environ");
    const std::string name = "TMPDIR=";
    for (std::string variable; std::getline(in, variable, '\0');) {
        if (variable.rfind(name, 0) == 0) {
            return variable.substr(name.size());
        }
    }
    return std::string();
}

// Writes a page of the body's HTML, on magenta, into the folder of a page file; its address.
std::string WritePage(const PageFile& folder, const std::string& name, const std::string& body)
{
    const std::string base = folder.GetUrl().substr(7, folder.GetUrl().size() - 7 - 10);
    std::ofstream(base + "/" + name)
        << "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;background:"
           "rgb(255,0,255)}</style></head><body>"
        << body << "</body></html>";
    return "file://" + base + "/" + name;
}

// Waits until the navigation has been answered.
bool AwaitShown(ChromiumPageSource& source)
{
    const Clock::time_point deadline = Clock::now() + GenerousWait;
    while (!source.IsShown() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return source.IsShown();
}

// Measures the page, asking again until the browser has laid it out at the expected height (a
// page shows before its body is parsed), then draws it, again until a drawing comes back (a
// command may time out on a loaded machine): its top-left pixel is of the colour.
void ExpectShownAs(ChromiumPageSource& source, int expectedHeight, std::uint32_t colour)
{
    const Clock::time_point deadline = Clock::now() + GenerousWait;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool drawn = false;
    while (!drawn && Clock::now() < deadline) {
        if (source.GetDocumentSize(width, height) && height == expectedHeight) {
            pixels.assign(std::size_t(width) * std::size_t(height), 0);
            drawn = source.Render(width, height, pixels.data());
        }
        if (!drawn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(source.IsShown());
    ASSERT_EQ(height, expectedHeight);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(pixels[0], colour);
}

TEST(ChromiumPageSourceTest, OpensMeasuresAndDrawsAPageThenEndsTheBrowser)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    PageFile page(120, 700, "rgb(255,0,0)");
    pid_t process = 0;
    {
        ChromiumPageSource source(ChromiumPageSource::DefaultExecutable, GenerousWait);
        ASSERT_TRUE(source.Navigate(page.GetUrl()));
        process = source.GetProcessId();
        EXPECT_TRUE(Alive(process));
        int width = 0;
        int height = 0;
        ASSERT_TRUE(source.GetDocumentSize(width, height));
        EXPECT_GE(width, 120);
        EXPECT_EQ(height, 700) << "the whole page, beyond the default view";
        std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
        ASSERT_TRUE(source.Render(width, height, pixels.data()));
        EXPECT_EQ(pixels[0], 0xFFFF0000u);
        EXPECT_EQ(pixels.back(), 0xFFFF0000u) << "the bottom of a tall page is drawn too";
    }
    EXPECT_FALSE(Alive(process)) << "the browser is killed and reaped";
    // Helpers of the group end with it (their last traces are reaped by the system).
    const Clock::time_point deadline = Clock::now() + GenerousWait;
    while (kill(-process, 0) == 0 && Clock::now() < deadline) {
        usleep(10000);
    }
    EXPECT_EQ(kill(-process, 0), -1) << "no helper of its group is left";
}

// A page that answers after Navigate stopped waiting for it is taken once it shows: the browser
// is kept, and nothing waits for the page meanwhile.
TEST(ChromiumPageSourceTest, PageAnsweringLaterThanTheWaitIsTakenOnceItShows)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    BrowserTest::HeldPageServer server(90, 40, "rgb(0,255,0)");
    ChromiumPageSource source(ChromiumPageSource::DefaultExecutable, GenerousWait,
                              std::chrono::milliseconds(300));
    EXPECT_FALSE(source.Navigate(server.GetUrl())) << "the server holds the page";
    EXPECT_NE(source.GetProcessId(), 0) << "a slow page does not end the browser";
    EXPECT_FALSE(source.IsShown());
    int width = 0;
    int height = 0;
    EXPECT_FALSE(source.GetDocumentSize(width, height));

    server.Release();
    ExpectShownAs(source, 40, 0xFF00FF00u);
}

// A page that shows at once but never finishes loading (its server holds the end of the body)
// is measured and drawn as it shows.
TEST(ChromiumPageSourceTest, PageThatShowsButNeverFinishesLoadingIsDrawnAsItShows)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    BrowserTest::HeldPageServer server(90, 40, "rgb(0,0,255)", true);
    ChromiumPageSource source(ChromiumPageSource::DefaultExecutable, GenerousWait,
                              std::chrono::milliseconds(300));
    EXPECT_FALSE(source.Navigate(server.GetUrl())) << "the page has not loaded";
    // Shown from the answer on; its body is laid out as the browser parses what has come.
    ExpectShownAs(source, 40, 0xFF0000FFu);
    EXPECT_NE(source.GetProcessId(), 0);
}

// Cancel, from another thread, ends a wait under way at once (here a navigation to a page whose
// server never answers, waited for up to a minute) and every later call fails; the browser
// still closes with the source, leaving no profile.
TEST(ChromiumPageSourceTest, CancelEndsAWaitUnderWayOnAnotherThread)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    BrowserTest::HeldPageServer server(10, 10, "white");
    pid_t process = 0;
    std::string profile;
    {
        ChromiumPageSource source(ChromiumPageSource::DefaultExecutable, GenerousWait,
                                  std::chrono::seconds(60));
        ASSERT_TRUE(source.Start());
        process = source.GetProcessId();
        bool opened = true;
        std::thread opening([&source, &server, &opened] {
            opened = source.Navigate(server.GetUrl());
        });
        source.Cancel();
        opening.join();
        EXPECT_FALSE(opened);
        int width = 0;
        int height = 0;
        EXPECT_FALSE(source.GetDocumentSize(width, height));
        EXPECT_FALSE(source.Navigate(server.GetUrl()));
        profile = ProfileOf(process);
        EXPECT_FALSE(profile.empty());
    }
    EXPECT_FALSE(Alive(process)) << "the browser ends with the source";
    EXPECT_FALSE(std::filesystem::exists(profile)) << "and leaves no profile";
}

// An address that is no UTF-8 text (a Latin-1 byte) opens nothing and throws nothing.
TEST(ChromiumPageSourceTest, AddressOfNoUtf8TextFailsQuietly)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    ChromiumPageSource source(ChromiumPageSource::DefaultExecutable, GenerousWait);
    bool opened = true;
    EXPECT_NO_THROW(opened = source.Navigate("file:///tmp/caf\xE9.html"));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(source.IsShown());
}

// A stand-in browser that records its arguments and process id, then never answers.
TEST(ChromiumPageSourceTest, SilentBrowserTimesOutAndIsKilledWithItsArgumentsKeptApart)
{
    PageFile folder(1, 1, "white");
    const std::string base = folder.GetUrl().substr(7, folder.GetUrl().size() - 7 - 10);
    const std::string script = base + "/silent.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho $$ > " << base << "/pid\nprintf '%s\\n' \"$@\" > " << base
            << "/args\nexec sleep 30\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    const std::string address = "file:///x; touch " + base + "/owned";
    // On a loaded machine the stand-in may be ended before its shell has run its first line; it
    // is then tried again with twice the wait, until it has recorded itself.
    pid_t process = 0;
    for (std::chrono::milliseconds wait(300); process == 0 && wait <= std::chrono::seconds(20);
         wait *= 2) {
        ChromiumPageSource source(script, wait, wait, wait);
        EXPECT_FALSE(source.Navigate(address));
        EXPECT_EQ(source.GetProcessId(), 0) << "a browser that does not answer is ended";
        std::ifstream(base + "/pid") >> process;
    }
    ASSERT_GT(process, 0);
    EXPECT_FALSE(Alive(process));
    EXPECT_FALSE(std::filesystem::exists(base + "/owned"));

    std::vector<std::string> arguments;
    std::ifstream list(base + "/args");
    for (std::string line; std::getline(list, line);) {
        arguments.push_back(line);
    }
    const std::vector<std::string> expected = {
        "--headless",      "--no-sandbox",   "--disable-gpu",
        "--disable-quic",  "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--hide-scrollbars",
        "--remote-debugging-pipe"};
    ASSERT_EQ(arguments.size(), expected.size() + 2);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(arguments[i], expected[i]);
    }
    const std::string profileFlag = "--user-data-dir=";
    ASSERT_EQ(arguments[expected.size()].rfind(profileFlag, 0), 0u);
    const std::string profile = arguments[expected.size()].substr(profileFlag.size());
    EXPECT_FALSE(std::filesystem::exists(profile)) << "the fresh profile is removed afterwards";
    EXPECT_EQ(arguments.back(), "about:blank") << "the address never reaches the command line";
}

// A browser that starts later than one command may take (it is held until a gate file appears,
// which happens only after the command timeout has passed) is waited for: the start has a wait
// of its own.
TEST(ChromiumPageSourceTest, BrowserSlowerToStartThanTheCommandTimeoutIsWaitedFor)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    PageFile page(30, 20, "rgb(0,0,255)");
    const std::string base = page.GetUrl().substr(7, page.GetUrl().size() - 7 - 10);
    const std::string script = base + "/held.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nwhile [ ! -e " << base << "/gate ]; do sleep 0.05; done\nexec "
            << ChromiumPageSource::DefaultExecutable << " \"$@\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    const auto timeout = std::chrono::milliseconds(200);
    std::thread gate([&base, timeout] {
        std::this_thread::sleep_for(timeout * 5);
        std::ofstream(base + "/gate") << "open";
    });
    ChromiumPageSource source(script, timeout, GenerousWait, GenerousWait);
    const bool started = source.Start();
    gate.join();
    ASSERT_TRUE(started) << "the start waits longer than one command";
    EXPECT_NE(source.GetProcessId(), 0);
    EXPECT_TRUE(source.Navigate(page.GetUrl()));
}

// A page whose script keeps the browser from answering for longer than a command may wait (a
// synchronous request to a server that holds its answer until the test lets it go) keeps its
// browser: once the script is done, the page is measured and drawn.
TEST(ChromiumPageSourceTest, PageBusyLongerThanTheTimeoutKeepsItsBrowserAndIsDrawnOnceFree)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    BrowserTest::HeldPageServer server(1, 1, "white");
    PageFile folder(1, 1, "white");
    const std::string address = WritePage(
        folder, "busy.html",
        "<div style=\"width:70px;height:30px\"></div><script>var r = new XMLHttpRequest();"
        "r.open('GET', '" + server.GetUrl() + "', false); try { r.send(); } catch (e) {}</script>");
    // Each command waits a few seconds: the page is held whatever the wait, and the machine may
    // be loaded once it is free.
    ChromiumPageSource source(ChromiumPageSource::DefaultExecutable, std::chrono::seconds(5),
                              std::chrono::milliseconds(500), GenerousWait);
    source.Navigate(address);
    ASSERT_TRUE(AwaitShown(source));
    ASSERT_TRUE(server.AwaitRequest()) << "the page's script waits on the server";
    const pid_t process = source.GetProcessId();
    ASSERT_NE(process, 0);
    int width = 0;
    int height = 0;
    EXPECT_FALSE(source.GetDocumentSize(width, height)) << "the script holds the page";
    EXPECT_EQ(source.GetProcessId(), process) << "a busy page does not end its browser";

    server.Release();
    ExpectShownAs(source, 30, 0xFFFF00FFu);
    EXPECT_EQ(source.GetProcessId(), process);
}

// A page that opens a dialog is not held by it: the dialog is accepted and the page drawn.
TEST(ChromiumPageSourceTest, PageOpeningADialogIsDrawn)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    PageFile folder(1, 1, "white");
    const std::string address =
        WritePage(folder, "alert.html",
                  "<script>alert('Welcome!');</script><div style=\"width:50px;height:20px\"></div>");
    ChromiumPageSource source(ChromiumPageSource::DefaultExecutable, GenerousWait,
                              std::chrono::milliseconds(500));
    source.Navigate(address);
    ASSERT_TRUE(AwaitShown(source));
    ExpectShownAs(source, 20, 0xFFFF00FFu);
}

// A browser that goes (here killed from outside) is started again with its page at the next
// look; its temporary files are kept inside its profile, so they go with it.
TEST(ChromiumPageSourceTest, BrowserThatGoesIsStartedAgainWithItsPage)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    PageFile page(40, 25, "rgb(0,0,255)");
    ChromiumPageSource source(ChromiumPageSource::DefaultExecutable, GenerousWait);
    source.Navigate(page.GetUrl());
    ExpectShownAs(source, 25, 0xFF0000FFu);
    const pid_t first = source.GetProcessId();
    ASSERT_NE(first, 0);
    const std::string profile = ProfileOf(first);
    ASSERT_FALSE(profile.empty());
    EXPECT_EQ(TemporaryFolderOf(first), profile);

    kill(-first, SIGKILL);
    int width = 0;
    int height = 0;
    EXPECT_FALSE(source.GetDocumentSize(width, height)) << "the browser has gone";
    ExpectShownAs(source, 25, 0xFF0000FFu);
    EXPECT_NE(source.GetProcessId(), 0);
    EXPECT_NE(source.GetProcessId(), first);
    EXPECT_FALSE(std::filesystem::exists(profile)) << "the gone browser's profile is removed";
}

// A browser that cannot take the navigation (stopped with its whole group, so the pipe fills up
// with an address longer than the pipe holds) is ended, and at the next look it is started again,
// with a warning saying why, and the page is opened anew.
TEST(ChromiumPageSourceTest, BrowserThatCannotTakeTheNavigationIsStartedAgainWithItsPage)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    // An address twice as long as a socket holds unread, and shorter than the longest one the
    // browser opens (2 MiB); the browser ignores the query of a file address.
    std::size_t held = 0;
    std::ifstream("/proc/sys/net/core/wmem_default") >> held;
    const std::size_t padding = std::max<std::size_t>(512 * 1024, 2 * held);
    if (padding > 1900 * 1024) {
        GTEST_SKIP() << "sockets here hold more than the longest address the browser opens";
    }
    PageFile page(30, 20, "rgb(0,0,255)");
    const std::string address = page.GetUrl() + "?" + std::string(padding, 'x');
    ChromiumPageSource source(ChromiumPageSource::DefaultExecutable, std::chrono::seconds(5),
                              std::chrono::milliseconds(300), GenerousWait);
    ASSERT_TRUE(source.Start());
    const pid_t first = source.GetProcessId();
    ASSERT_EQ(kill(-first, SIGSTOP), 0);
    Vl::Core::Debug::LogCapture log;
    EXPECT_FALSE(source.Navigate(address));
    EXPECT_FALSE(Alive(first)) << "a browser that cannot take a command is ended";

    ExpectShownAs(source, 20, 0xFF0000FFu);
    EXPECT_NE(source.GetProcessId(), 0);
    EXPECT_NE(source.GetProcessId(), first);
    int warnings = 0;
    for (const auto& entry : log.GetEntries()) {
        if (entry.code == 2 && entry.message.find("did not take a command") != std::string::npos &&
            entry.message.find(page.GetUrl()) != std::string::npos) {
            ++warnings;
        }
    }
    EXPECT_GE(warnings, 1) << "the restart is said, with its cause and the page";
}

// A browser that goes while its page is still opening (killed from outside while the page's
// server holds the answer) is started again with the page at the next look.
TEST(ChromiumPageSourceTest, BrowserThatGoesWhileItsPageOpensIsStartedAgainWithIt)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    BrowserTest::HeldPageServer server(50, 30, "rgb(0,255,0)");
    ChromiumPageSource source(ChromiumPageSource::DefaultExecutable, GenerousWait,
                              std::chrono::milliseconds(300));
    EXPECT_FALSE(source.Navigate(server.GetUrl())) << "the server holds the page";
    const pid_t first = source.GetProcessId();
    ASSERT_NE(first, 0);
    ASSERT_TRUE(server.AwaitRequest());
    Vl::Core::Debug::LogCapture log;
    kill(-first, SIGKILL);
    const Clock::time_point deadline = Clock::now() + GenerousWait;
    while ((source.GetProcessId() == first || source.GetProcessId() == 0) &&
           Clock::now() < deadline) {
        EXPECT_FALSE(source.IsShown());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(source.GetProcessId(), first) << "a new browser opens the page";
    EXPECT_NE(source.GetProcessId(), 0);
    EXPECT_TRUE(log.Contains(2, "Warning: the browser showing '" + server.GetUrl() +
                                    "' has ended unexpectedly; it is started again and the "
                                    "page opened anew"));

    server.Release();
    ExpectShownAs(source, 30, 0xFF00FF00u);
}

TEST(ChromiumPageSourceTest, MissingBrowserOrPageFailsQuietly)
{
    ChromiumPageSource missing("/nonexistent/chromium", std::chrono::seconds(2));
    EXPECT_FALSE(missing.Navigate("file:///nothing.html"));
    EXPECT_EQ(missing.GetProcessId(), 0);
    int width = 0;
    int height = 0;
    EXPECT_FALSE(missing.GetDocumentSize(width, height));
    std::uint32_t pixel = 0;
    EXPECT_FALSE(missing.Render(1, 1, &pixel));
}

} // namespace
