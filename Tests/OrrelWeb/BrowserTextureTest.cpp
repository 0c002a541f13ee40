/*
 * Tests the actor that opens an address in a hidden browser and saves timed captures of the page
 * as "ie.tga" in the working folder. Each test runs in a new temporary folder, with the browser
 * class built over a fake page source. The fake's shared State lets a test set the page's size,
 * colour, loading, hold and failure flags, and read back the navigations and render counts. Make
 * builds and configures the texture through its reflected Uri and Framerate properties. Step runs
 * one frame and then waits on FinishCaptures, so each outcome is settled before it is checked.
 */
#include "OrrelWeb/BrowserTexture.h"

#include "Browser/BrowserClass.h"
#include "Browser/ChromiumPageSource.h"
#include "Browser/FakePageSource.h"
#include "Browser/PageFile.h"
#include "Browser/WebBrowser.h"
#include "Browser/exdisp.h"
#include "Browser/wingdi.h"
#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"
#include "Core/Reflection/IObject.h"
#include "Core/Reflection/IType.h"
#include "Support/RecordingDevice.h"
#include "Win32/ComRegistry.h"

#include <boost/any.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using Browser::FakePageSource;
using Vl::Core::Io::Url;
using Vl::OrrelWeb::BrowserTexture;
namespace fs = std::filesystem;

// Runs in a fresh working directory (where "ie.tga" lands) with the browser class over a fake
// page source and the log captured.
class BrowserTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mHome = fs::current_path();
        // mkdtemp rewrites the trailing XXXXXX in the buffer itself, which is why the string's
        // writable data is passed and then read back as the folder name.
        std::string pattern = (fs::temp_directory_path() / "vl-web-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        // The texture writes "ie.tga" relative to the working directory, so moving into the fresh
        // folder keeps tests from seeing each other's pictures.
        fs::current_path(mFolder);
        // The factory captures a copy of the shared pointer, so every browser made through it
        // holds one more share of the state. SecondConfigureReplacesTheBrowser counts these
        // shares.
        auto state = mState;
        Browser::RegisterBrowserClass([state] { return std::make_unique<FakePageSource>(state); });
        // The GDI object count is taken after registration, so TearDown compares against the level
        // before any capture ran.
        mObjects = Browser::GdiObjectCount();
    }
    void TearDown() override
    {
        // The texture goes first, so its browser and any capture still running are released before
        // the object count is checked and before the folder is removed.
        mTexture.reset();
        // ShallowScreenMakesEachCaptureThrow lowers the depth, so it is restored here for
        // whichever test runs next.
        Browser::SetScreenDepth(32);
        Browser::RegisterChromiumBrowserClass();
        EXPECT_EQ(Browser::GdiObjectCount(), mObjects) << "captures free their GDI objects";
        fs::current_path(mHome);
        // The error_code overload keeps a failed removal from throwing inside TearDown.
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    void Make(const std::string& uri, float framerate, const std::string& id = "Page")
    {
        // Assigning a new texture releases any earlier one and its browser through the intrusive
        // pointer. A case loop can therefore call Make again and again.
        mTexture.reset(new BrowserTexture());
        mTexture->SetId(id);
        // The reflected setter takes the target as an IObject pointer wrapped in boost::any, so
        // the texture is cast to that interface before wrapping.
        const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(mTexture.get()));
        mTexture->GetType().SetProperty(self, "Uri", boost::any(Url(uri)));
        mTexture->GetType().SetProperty(self, "Framerate", boost::any(framerate));
        boost::shared_ptr<Vl::Core::Data::Chunk> chunk;
        // An empty chunk and false mean a first configuration. ConfigureOpensThePageOnce passes
        // true for a reload, which is expected to open nothing.
        mTexture->Configure(chunk, false);
        // Waits for any work that configuration started, so navigation and the log can be checked
        // straight away.
        mTexture->FinishCaptures();
    }

    // One frame, then what the browser was asked meanwhile is waited for, so its outcome can be
    // looked at.
    void Step(float dt)
    {
        mTexture->Update(dt);
        mTexture->FinishCaptures();
    }

    // Warnings (code 1, "Warning: ") that name the text.
    int WarningsNaming(const std::string& text) const
    {
        int count = 0;
        for (const auto& entry : mLog.GetEntries()) {
            // rfind at position 0 matches only when the message starts with "Warning: ".
            if (entry.code == 1 && entry.message.rfind("Warning: ", 0) == 0 &&
                entry.message.find(text) != std::string::npos) {
                ++count;
            }
        }
        return count;
    }

    // Reads the file from disk on each call, so it always shows the latest saved capture.
    static Vl::Core::Drawing::Bitmap Saved() { return Vl::Core::Drawing::LoadImageFile("ie.tga"); }

    static std::uint32_t PixelAt(const Vl::Core::Drawing::Bitmap& image, int x, int y)
    {
        std::uint32_t pixel = 0;
        // Takes 4 bytes per pixel at column x of row y. memcpy avoids an unaligned read, and the
        // bytes form a native 32-bit value, laid out the same way the state's colour is written.
        std::memcpy(&pixel, image.GetRow(y) + x * 4, 4);
        return pixel;
    }

    fs::path mHome;
    std::string mFolder;
    // GDI object baseline taken in SetUp and checked in TearDown.
    int mObjects = 0;
    // Shared with every fake page source the registered class creates. It carries settings in, and
    // navigations and renders out.
    std::shared_ptr<FakePageSource::State> mState = std::make_shared<FakePageSource::State>();
    Vl::Core::Debug::LogCapture mLog;
    boost::intrusive_ptr<BrowserTexture> mTexture;
};

TEST_F(BrowserTextureTest, ConfigureOpensThePageOnce)
{
    // Configuring navigates at once, so the address and its log line appear before any Update.
    Make("http://example.test/page", 0.5f);
    ASSERT_EQ(mState->navigated.size(), 1u);
    EXPECT_EQ(mState->navigated[0], "http://example.test/page");
    EXPECT_TRUE(mLog.Contains(1, "Navigating browser to: http://example.test/page"));
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk;
    mTexture->Configure(chunk, true);
    EXPECT_EQ(mState->navigated.size(), 1u) << "a reload opens nothing";
    // No capture has run yet, so the size has not been read from the page.
    EXPECT_EQ(mTexture->GetWidth(), 0) << "the size is read by the first capture";
}

TEST_F(BrowserTextureTest, BrowserIsHiddenWithoutBarsAndItsWindowFollowsThePage)
{
    // The class hands out one browser the test keeps a reference to, to look at it afterwards.
    Browser::WebBrowser* browser = nullptr;
    auto state = mState;
    Win32::ComRegistry::Register(CLSID_InternetExplorer, [&browser, state](REFIID iid,
                                                                           void** object) {
        browser = new Browser::WebBrowser(std::make_unique<FakePageSource>(state));
        // new gives the browser one reference and AddRef makes two. The query makes three, and the
        // Release leaves two: one handed back to the caller, and one kept here so the object
        // outlives the texture and can be inspected.
        browser->AddRef();
        const HRESULT result = browser->QueryInterface(iid, object);
        browser->Release();
        return result;
    });
    mState->width = 33;
    mState->height = 44;
    Make("http://example.test/", 1.0f);
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->GetWindow().visible);
    EXPECT_FALSE(browser->HasMenuBar());
    EXPECT_FALSE(browser->HasStatusBar());
    EXPECT_FALSE(browser->HasToolBar());
    // The window is sized from the last page size read, and none has been read before the first
    // capture.
    EXPECT_EQ(browser->GetWindow().width, 0) << "the window starts at the size last read";
    // At one capture a second, 1.5 s makes one capture due. It reads 33 by 44 and sizes the window
    // to match.
    Step(1.5f);
    EXPECT_EQ(browser->GetWindow().width, 33);
    EXPECT_EQ(browser->GetWindow().height, 44);
    mTexture.reset();
    EXPECT_TRUE(browser->GetWindow().minimised);
    // Only the test's extra reference is left, so this Release reaching 0 shows the texture gave
    // its reference back.
    EXPECT_EQ(browser->Release(), 0u) << "the actor let its reference go";
}

TEST_F(BrowserTextureTest, NullUriOpensNothingAndCapturesNothing)
{
    // "Null" is taken as no address: nothing is navigated, and updates only log their try.
    Make("Null", 10.0f);
    EXPECT_TRUE(mState->navigated.empty());
    Step(1.0f);
    EXPECT_TRUE(mLog.Contains(1, "Trying to get bitmap from IE"));
    EXPECT_EQ(mState->renders, 0);
    EXPECT_FALSE(fs::exists("ie.tga"));
}

TEST_F(BrowserTextureTest, CapturesAtTheSetRateAndDropsTheRemainder)
{
    // A rate of 2 means one capture per 0.5 s. The table expects a capture only once the summed
    // time passes 0.5. For example, 0.3 + 0.3 = 0.6 captures and resets to zero with the remainder
    // dropped. Then 0.45 + 0.1 = 0.55 captures, 0.5 on its own does not, and 0.5 + 0.01 does.
    Make("http://example.test/", 2.0f);
    const struct {
        float dt;
        int renders;
    } steps[] = {{0.3f, 0}, {0.3f, 1}, {0.45f, 1}, {0.1f, 2}, {0.5f, 2}, {0.01f, 3}};
    for (const auto& step : steps) {
        Step(step.dt);
        EXPECT_EQ(mState->renders, step.renders) << "after a step of " << step.dt;
    }
}

// A page slow to draw (a huge one) is drawn on the browser's thread: frames go on meanwhile,
// tries that come due are skipped rather than queued, and the picture is saved once drawn.
TEST_F(BrowserTextureTest, FramesGoOnWhileACaptureIsHeld)
{
    mState->colour = 0xFF204060u;
    Make("http://example.test/huge", 2.0f);
    // HoldRenders makes the fake's drawing block until LetRendersGo, which simulates a page slow
    // to draw.
    mState->HoldRenders();
    mTexture->Update(0.6f);
    ASSERT_TRUE(mState->AwaitHeldRender()) << "the capture was drawn inside the frame";
    // Twenty frames of 0.1 s add 2 s, so several tries come due while the first capture is still
    // held.
    for (int frame = 0; frame < 20; ++frame) {
        mTexture->Update(0.1f);
    }
    EXPECT_FALSE(fs::exists("ie.tga")) << "the held capture has not been saved yet";

    mState->LetRendersGo();
    mTexture->FinishCaptures();
    // The count is expected to be zero after the held capture has been released and finished.
    EXPECT_EQ(mState->RendersOnHolderThread(), 0);
    EXPECT_EQ(mState->renders, 1) << "tries due while the capture was held are skipped";
    ASSERT_TRUE(fs::exists("ie.tga"));
    EXPECT_EQ(PixelAt(Saved(), 0, 0), 0xFF204060u);
    Step(0.6f);
    EXPECT_EQ(mState->renders, 2) << "the next due try captures again";
}

// A page that never answers (a script that stays busy) holds one capture: the frame goes on, the
// skipped tries are said once in a warning naming the actor and the page, and the actor still
// goes at once, cutting the capture short.
TEST_F(BrowserTextureTest, PageThatNeverAnswersIsSkippedWithOneWarningAndTheActorStillGoes)
{
    // The id "Billboard" is what the warning must name, together with the address.
    Make("http://example.test/busy", 2.0f, "Billboard");
    mState->HoldRenders();
    mTexture->Update(0.6f);
    ASSERT_TRUE(mState->AwaitHeldRender()) << "the capture was drawn inside the frame";
    // Each 0.6 s frame makes a try due at rate 2, so ten tries are skipped while the render is
    // held.
    for (int frame = 0; frame < 10; ++frame) {
        mTexture->Update(0.6f);
    }
    EXPECT_EQ(WarningsNaming("'Billboard' skips captures of 'http://example.test/busy'"), 1);
    EXPECT_EQ(WarningsNaming("Billboard"), 1) << "one warning, not one a try";

    // Destroying the texture with the render still held must not wait for it: the capture is
    // dropped, and nothing is drawn or saved.
    mTexture.reset();
    EXPECT_EQ(mState->renders, 0) << "the held capture was cut short, not drawn";
    EXPECT_FALSE(fs::exists("ie.tga"));
    // Releases the fake's blocked render only after the checks, so it cannot finish before the
    // texture is gone.
    mState->LetRendersGo();
}

TEST_F(BrowserTextureTest, CaptureSizesToThePageAndSavesIeTga)
{
    mState->width = 40;
    mState->height = 25;
    mState->colour = 0xFF0080FFu;
    Make("http://example.test/", 1.0f);
    // At rate 1, a 1.5 s step makes one capture due. It reads the page size, resizes the texture
    // and saves the picture.
    Step(1.5f);
    EXPECT_EQ(mTexture->GetWidth(), 40);
    EXPECT_EQ(mTexture->GetHeight(), 25);
    Vl::Core::Drawing::Bitmap first = Saved();
    ASSERT_EQ(first.GetWidth(), 40);
    ASSERT_EQ(first.GetHeight(), 25);
    EXPECT_EQ(PixelAt(first, 0, 0), 0xFF0080FFu);
    EXPECT_EQ(PixelAt(first, 39, 24), 0xFF0080FFu);

    // The page grows and changes: the next capture follows it and overwrites the file.
    mState->width = 70;
    mState->height = 90;
    mState->colour = 0xFF00FF00u;
    Step(1.5f);
    Vl::Core::Drawing::Bitmap second = Saved();
    EXPECT_EQ(second.GetWidth(), 70);
    EXPECT_EQ(second.GetHeight(), 90);
    EXPECT_EQ(PixelAt(second, 69, 89), 0xFF00FF00u);
    // The render itself was asked at the new width, not only the saved file.
    EXPECT_EQ(mState->lastRenderWidth, 70);
}

// A page still loading when the browser stopped waiting is captured by the first capture after
// it has loaded, and by every one after that.
TEST_F(BrowserTextureTest, PageThatLoadsLateIsCapturedOnceItHasLoaded)
{
    // While stillLoading is set, the fake reports the page as not yet loaded, and captures are
    // expected to be skipped without a render.
    mState->stillLoading = true;
    mState->width = 30;
    mState->height = 20;
    Make("http://example.test/slow", 1.0f);
    for (int i = 0; i < 3; ++i) {
        Step(1.5f);
    }
    EXPECT_FALSE(fs::exists("ie.tga"));
    EXPECT_EQ(mState->renders, 0);

    mState->stillLoading = false;
    Step(1.5f);
    ASSERT_TRUE(fs::exists("ie.tga"));
    EXPECT_EQ(Saved().GetWidth(), 30);
    EXPECT_EQ(Saved().GetHeight(), 20);
    Step(1.5f);
    // One capture after loading, plus one more, makes 2 renders. Each capture after loading draws.
    EXPECT_EQ(mState->renders, 2);
}

TEST_F(BrowserTextureTest, UnreadableSizeKeepsTheLastOne)
{
    mState->width = 12;
    mState->height = 8;
    Make("http://example.test/", 1.0f);
    Step(2.0f);
    mState->width = 99;
    // The size read now fails, so the 99 set above must never be seen. The capture goes on at the
    // last size read.
    mState->failSize = true;
    Step(2.0f);
    EXPECT_EQ(mTexture->GetWidth(), 12);
    EXPECT_EQ(Saved().GetWidth(), 12);
    // Both captures still rendered, so a failed size read does not cancel drawing.
    EXPECT_EQ(mState->renders, 2);
}

TEST_F(BrowserTextureTest, FailedDrawingLeavesTheFileAlone)
{
    Make("http://example.test/", 1.0f);
    mState->failRender = true;
    // A failed draw must neither throw out of the frame nor write "ie.tga".
    EXPECT_NO_THROW(Step(2.0f));
    EXPECT_FALSE(fs::exists("ie.tga"));
}

TEST_F(BrowserTextureTest, ZeroRateNeverCapturesAndNegativeRateCapturesEveryUpdate)
{
    const struct {
        float rate;
        int renders; // after three updates
    } cases[] = {{0.0f, 0}, {std::nanf(""), 0}, {-1.0f, 3}, {-0.001f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // The render count is zeroed before each case, because Make replaces the texture but not
        // the shared state.
        mState->renders = 0;
        Make("http://example.test/", c.rate);
        // A huge step, a tiny step and a zero step tell "never" apart from "every update".
        for (float dt : {1000.0f, 0.001f, 0.0f}) {
            Step(dt);
        }
        EXPECT_EQ(mState->renders, c.renders);
    }
}

TEST_F(BrowserTextureTest, ShallowScreenMakesEachCaptureThrow)
{
    Make("http://example.test/", 1.0f);
    // The depth is lowered after configuration, so only capturing fails and Make does not.
    Browser::SetScreenDepth(16);
    try {
        Step(2.0f);
        FAIL() << "a 16-bit screen cannot be captured";
    } catch (const Vl::Core::Debug::Exception& error) {
        EXPECT_STREQ(error.what(), "Please reset desktop bit depth to at least 24 bit: 16");
    }
    EXPECT_FALSE(fs::exists("ie.tga"));
    // A zero step at rate 1 makes no capture due, so nothing is tried and nothing throws.
    EXPECT_NO_THROW(Step(0.0f)) << "a failed capture is thrown once";
    EXPECT_THROW(Step(2.0f), Vl::Core::Debug::Exception) << "and every capture fails again";
}

TEST_F(BrowserTextureTest, MissingBrowserClassThrowsAndUpdatesOnlyLog)
{
    // COM is initialised before the class is removed from the registry, so creation fails because
    // the class is missing.
    CoInitialize(nullptr);
    // With no class registered for the browser, configuration cannot create one.
    Win32::ComRegistry::Unregister(CLSID_InternetExplorer);
    try {
        Make("http://example.test/", 1.0f);
        FAIL() << "no browser class";
    } catch (const Vl::Core::Debug::Exception& error) {
        EXPECT_STREQ(error.what(), "Unable to create Webbrowser object.");
    }
    mLog.Clear();
    EXPECT_NO_THROW(Step(2.0f));
    // mTexture still holds the texture, because the reset to it happened before Configure threw.
    // Its updates then only log the try and capture nothing.
    EXPECT_EQ(mLog.GetMessages(), std::vector<std::string>{"Trying to get bitmap from IE"});
}

TEST_F(BrowserTextureTest, SecondConfigureReplacesTheBrowser)
{
    // Each live browser's page source holds one share of the state.
    const long none = mState.use_count();
    Make("http://example.test/", 1.0f);
    EXPECT_EQ(mState.use_count(), none + 1);
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk;
    mTexture->Configure(chunk, false);
    mTexture->FinishCaptures();
    // Replacing the browser on a second configure must release the first, or the count would reach
    // none + 2.
    EXPECT_EQ(mState.use_count(), none + 1) << "the first browser is released, not leaked";
    EXPECT_EQ(mState->navigated.size(), 2u);
    mTexture.reset();
    EXPECT_EQ(mState.use_count(), none) << "destruction releases the browser";
}

// Runs against the real headless browser and is skipped where that program is not installed.
TEST_F(BrowserTextureTest, CapturesARealPageWithHeadlessChromium)
{
    if (!BrowserTest::HaveChromium()) {
        GTEST_SKIP() << "/usr/bin/chromium is not installed";
    }
    // A generous bound: a loaded machine may start the browser and open the page slowly.
    Browser::RegisterChromiumBrowserClass(Browser::ChromiumPageSource::DefaultExecutable,
                                          BrowserTest::GenerousWait);
    // A local page 90 wide and 300 tall, filled with blue.
    BrowserTest::PageFile page(90, 300, "rgb(0,0,255)");
    Make(page.GetUrl(), 1.0f);
    Step(1.5f);
    EXPECT_EQ(mTexture->GetHeight(), 300);
    Vl::Core::Drawing::Bitmap image = Saved();
    ASSERT_EQ(image.GetHeight(), 300);
    // Pure blue as read through PixelAt, at the first pixel and at the last pixel of the last row.
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(image, image.GetWidth() - 1, 299), 0xFF0000FFu);
    mTexture.reset();
}

TEST_F(BrowserTextureTest, TallPageIsClampedToTheLargestTexture)
{
    mState->width = 64;
    mState->height = 40000;
    Make("http://example.test/", 1.0f);
    // Without a rendering device, the common Direct3D 9 limit holds.
    Step(1.5f);
    EXPECT_EQ(mTexture->GetWidth(), 64);
    // The 40000-pixel height is bounded to 4096, and the 64 width is already within bounds.
    EXPECT_EQ(mTexture->GetHeight(), 4096);
    Vl::Core::Drawing::Bitmap image = Saved();
    EXPECT_EQ(image.GetWidth(), 64);
    EXPECT_EQ(image.GetHeight(), 4096);
    // The bottom-right pixel of the bounded picture still carries the page colour, so the whole
    // clamped area was drawn.
    EXPECT_EQ(PixelAt(image, 63, 4095), mState->colour);

    // A device that holds smaller textures bounds both sides.
    boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
    Vl::Orrel::Rendering::DeviceCaps caps = RecordingDevice::DefaultCaps();
    // Smaller bounds than the page's 64 by 4096 on both sides, so the next capture shrinks both
    // width and height.
    caps.MaxTextureWidth = 48;
    caps.MaxTextureHeight = 100;
    device->SetCaps(caps);
    Step(1.5f);
    EXPECT_EQ(Saved().GetWidth(), 48);
    EXPECT_EQ(Saved().GetHeight(), 100);
    // The render was asked at the bounded height, not drawn large and then cut.
    EXPECT_EQ(mState->lastRenderHeight, 100);
}

// Only http, https, file and data addresses are opened, with the scheme matched
// case-insensitively. Everything else, including an address with a leading space, an embedded tab
// or nothing at all, is refused.
TEST_F(BrowserTextureTest, OnlyWebFileAndDataAddressesAreOpened)
{
    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"http://example.test/", true},
        {"HTTPS://example.test/a?b=c", true},
        {"file:///tmp/page.html", true},
        {"data:text/html,<p>hi</p>", true},
        {"chrome://settings", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"ftp://example.test/file", false},
        {"about:blank", false},
        {"view-source:http://example.test/", false},
        {" http://example.test/", false},
        {"ht\ttp://example.test/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Navigations and log are cleared per case, so each case's counts stand alone.
        mState->navigated.clear();
        mLog.Clear();
        Make(c.address, 1.0f, "Billboard");
        EXPECT_EQ(mState->navigated.size(), c.opened ? 1u : 0u);
        bool refused = false;
        for (const auto& entry : mLog.GetEntries()) {
            // A refusal is a code-2 entry naming both the actor id in quotes and the address
            // itself.
            if (entry.code == 2 && entry.message.find("'Billboard'") != std::string::npos &&
                entry.message.find(c.address) != std::string::npos) {
                refused = true;
            }
        }
        EXPECT_EQ(refused, !c.opened);
        // Updates after a refused address must not throw, even though no browser exists.
        EXPECT_NO_THROW(Step(2.0f));
    }
}

TEST_F(BrowserTextureTest, PathWithoutSchemeOpensAsAFileFromTheWorkingFolder)
{
    // Relative paths are resolved against this folder, the test's temporary working directory.
    const std::string here = fs::current_path().string();
    const struct {
        const char* path;
        std::string opened;
    } cases[] = {
        {"ok.html", "file://" + here + "/ok.html"},
        {"pages/../a b#1.html", "file://" + here + "/a%20b%231.html"},
        {"sub/x:y.html", "file://" + here + "/sub/x%3Ay.html"},
        {"/srv/page.html", "file:///srv/page.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        mState->navigated.clear();
        mLog.Clear();
        Make(c.path, 1.0f);
        ASSERT_EQ(mState->navigated.size(), 1u);
        EXPECT_EQ(mState->navigated[0], c.opened);
        for (const auto& entry : mLog.GetEntries()) {
            // No path without a scheme may be reported as refused.
            EXPECT_NE(entry.code, 2) << entry.message;
        }
    }
}

TEST_F(BrowserTextureTest, RefusedAddressStartsNoBrowserAndIsReportedOnce)
{
    int browsers = 0;
    auto state = mState;
    Win32::ComRegistry::Register(CLSID_InternetExplorer, [&browsers, state](REFIID iid,
                                                                            void** object) {
        ++browsers;
        // Made with one reference, which the query adds to and the release gives back.
        auto* browser = new Browser::WebBrowser(std::make_unique<FakePageSource>(state));
        // The query adds a second reference to the one from new, and the Release leaves just the
        // caller's.
        const HRESULT result = browser->QueryInterface(iid, object);
        browser->Release();
        return result;
    });
    Make("javascript:alert(1)", 2.0f, "Billboard");
    for (int i = 0; i < 5; ++i) {
        Step(1.0f);
    }
    // The browser factory was never called, so a refused address creates no browser at all.
    EXPECT_EQ(browsers, 0);
    // Five steps at rate 2 add no "Trying" lines, so a refused texture never even tries to
    // capture.
    ASSERT_EQ(mLog.GetEntries().size(), 1u) << "one report, no capture tries";
    EXPECT_EQ(mLog.GetEntries()[0].code, 2);
    EXPECT_NE(mLog.GetEntries()[0].message.find("'Billboard'"), std::string::npos);

    mLog.Clear();
    Make("http://example.test/", 2.0f, "Billboard");
    Step(1.0f);
    // A valid address on the same texture id creates exactly one browser.
    EXPECT_EQ(browsers, 1) << "an address that is opened starts the browser again";
    EXPECT_TRUE(mLog.Contains(1, "Trying to get bitmap from IE"));
}

TEST_F(BrowserTextureTest, IeTgaIsReplacedWholeNeverRewrittenInPlace)
{
    mState->colour = 0xFF112233u;
    Make("http://example.test/", 1.0f);
    Step(1.5f);
    // A reader that opened the first picture keeps it whole while the next one is written.
    fs::create_hard_link("ie.tga", "reader.tga");
    mState->colour = 0xFF445566u;
    mState->width = 20;
    Step(1.5f);
    const Vl::Core::Drawing::Bitmap kept = Vl::Core::Drawing::LoadImageFile("reader.tga");
    // The first picture keeps the fake page's starting width of 64 and its first colour, so the
    // new save went to a different file that then replaced the name.
    EXPECT_EQ(kept.GetWidth(), 64);
    EXPECT_EQ(PixelAt(kept, 0, 0), 0xFF112233u);
    EXPECT_EQ(Saved().GetWidth(), 20);
    EXPECT_EQ(PixelAt(Saved(), 0, 0), 0xFF445566u);
    std::vector<std::string> names;
    // Lists the folder to show that the replacement left no temporary file behind.
    for (const auto& entry : fs::directory_iterator(fs::current_path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ie.tga", "reader.tga"})) << "no file left over";
}

// A browser in front of a real one that notes whether the window was already minimised when
// the last reference to it went.
class WatchedBrowser : public IWebBrowser2 {
public:
    // Holds its own reference on the inner browser and gives it back in Release when the count
    // reaches zero.
    explicit WatchedBrowser(Browser::WebBrowser* inner) : mInner(inner) { mInner->AddRef(); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // A null out-pointer gets E_POINTER. Otherwise the out value is cleared first, so a
        // refused interface leaves null behind.
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        // Only IUnknown, IDispatch and IWebBrowser2 are answered, each with the same IWebBrowser2
        // pointer.
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IWebBrowser2) {
            return E_NOINTERFACE;
        }
        *object = static_cast<IWebBrowser2*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++mReferences; }
    ULONG Release() override
    {
        const ULONG count = --mReferences;
        if (count == 0) {
            // Read before the inner reference is released, so the flag shows the window's state at
            // the moment the texture let go.
            minimisedAtRelease = mInner->GetWindow().minimised;
            released = true;
            mInner->Release();
            // The object deletes itself, so count is copied beforehand and returned without
            // touching members.
            delete this;
        }
        return count;
    }
    HRESULT get_HWND(SHANDLE_PTR* window) override { return mInner->get_HWND(window); }
    HRESULT put_MenuBar(VARIANT_BOOL value) override { return mInner->put_MenuBar(value); }
    HRESULT put_StatusBar(VARIANT_BOOL value) override { return mInner->put_StatusBar(value); }
    HRESULT put_ToolBar(VARIANT_BOOL value) override { return mInner->put_ToolBar(value); }
    HRESULT put_Visible(VARIANT_BOOL value) override { return mInner->put_Visible(value); }
    HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* frame, VARIANT* post,
                     VARIANT* headers) override
    {
        return mInner->Navigate(url, flags, frame, post, headers);
    }
    HRESULT get_Document(IDispatch** document) override { return mInner->get_Document(document); }
    HRESULT Quit() override { return mInner->Quit(); }

    // Static, so the test can read them after the object has deleted itself. The test resets them
    // before each use.
    static inline bool released = false;
    static inline bool minimisedAtRelease = false;

private:
    // The destructor is private, so the object can end only through Release.
    ~WatchedBrowser() override = default;

    Browser::WebBrowser* mInner;
    // Starts at one for its creator, matching the factory's query-then-Release pattern.
    ULONG mReferences = 1;
};

TEST_F(BrowserTextureTest, DestructionReleasesTheBrowserThenMinimisesItsWindow)
{
    WatchedBrowser::released = false;
    WatchedBrowser::minimisedAtRelease = false;
    auto state = mState;
    // The test keeps the initial reference from new, so the inner browser outlives every wrapper
    // and can be inspected.
    Browser::WebBrowser* inner = new Browser::WebBrowser(std::make_unique<FakePageSource>(state));
    Win32::ComRegistry::Register(CLSID_InternetExplorer, [inner](REFIID iid, void** object) {
        auto* watched = new WatchedBrowser(inner);
        const HRESULT result = watched->QueryInterface(iid, object);
        // Brings the wrapper down to the single reference handed to the caller through the query.
        watched->Release();
        return result;
    });
    Make("http://example.test/", 1.0f);
    mTexture.reset();
    EXPECT_TRUE(WatchedBrowser::released);
    // The texture releases the browser before it minimises the window, so the window is not yet
    // minimised at release.
    EXPECT_FALSE(WatchedBrowser::minimisedAtRelease) << "released first";
    EXPECT_TRUE(inner->GetWindow().minimised) << "then the window is minimised";
    // The wrapper gave back its inner reference, which leaves only the test's own.
    EXPECT_EQ(inner->Release(), 0u);
}

TEST_F(BrowserTextureTest, MissingBrowserProgramFailsTheConfiguration)
{
    // Points the Chromium class at a program that does not exist, so creating the browser fails.
    Browser::RegisterChromiumBrowserClass("/nonexistent/chromium");
    try {
        Make("http://example.test/", 1.0f);
        FAIL() << "the browser program does not exist";
    } catch (const Vl::Core::Debug::Exception& error) {
        EXPECT_STREQ(error.what(), "Unable to create Webbrowser object.");
        // The exception carries the line and module where it was raised.
        EXPECT_EQ(error.GetLine(), 88);
        EXPECT_EQ(error.GetFile(), "OrrelWeb\\BrowserTexture");
    }
    mLog.Clear();
    EXPECT_NO_THROW(Step(2.0f));
    // The texture survives the failed configure and afterwards only logs its capture tries.
    EXPECT_EQ(mLog.GetMessages(), std::vector<std::string>{"Trying to get bitmap from IE"});
}

} // namespace
