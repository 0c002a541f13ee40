/*
 * Tests the IWebBrowser2 object, its document and its window over a fake page source. The fixture
 * registers the browser class with a factory that makes a FakePageSource over the shared mState,
 * so a test can set what the page reports, make calls fail, and read back what was navigated.
 * TearDown releases the browser before re-registering the Chromium-backed class, so later tests do
 * not get the fake.
 */
#include "Browser/BrowserClass.h"
#include "Browser/FakePageSource.h"
#include "Browser/WebBrowser.h"
#include "Browser/mshtml.h"
#include "Browser/wingdi.h"
#include "Win32/ComPtr.h"

#include <gtest/gtest.h>

namespace {

using Browser::FakePageSource;

class WebBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        // Copying the shared pointer lets the factory keep the state alive without capturing the
        // fixture itself.
        auto state = mState;
        Browser::RegisterBrowserClass([state] { return std::make_unique<FakePageSource>(state); });
        ASSERT_EQ(CoCreateInstance(CLSID_InternetExplorer, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWebBrowser2,
                                   reinterpret_cast<void**>(mBrowser.ReleaseAndGetAddressOf())),
                  S_OK);
    }
    void TearDown() override
    {
        mBrowser.Reset();
        Browser::RegisterChromiumBrowserClass();
    }

    // Walks document, IHTMLDocument2, body, IHTMLElement2 and scrollWidth in turn; a missing
    // document or any failing step gives -1, so tests compare a single number.
    long ScrollWidth()
    {
        Win32::ComPtr<IDispatch> dispatch;
        Win32::ComPtr<IHTMLDocument2> document;
        Win32::ComPtr<IHTMLElement> body;
        Win32::ComPtr<IHTMLElement2> element;
        long width = -1;
        if (mBrowser->get_Document(dispatch.ReleaseAndGetAddressOf()) != S_OK || !dispatch ||
            dispatch->QueryInterface(IID_IHTMLDocument2,
                                     reinterpret_cast<void**>(document.ReleaseAndGetAddressOf())) !=
                S_OK ||
            document->get_body(body.ReleaseAndGetAddressOf()) != S_OK ||
            body->QueryInterface(IID_IHTMLElement2,
                                 reinterpret_cast<void**>(element.ReleaseAndGetAddressOf())) !=
                S_OK ||
            element->get_scrollWidth(&width) != S_OK) {
            return -1;
        }
        return width;
    }

    std::shared_ptr<FakePageSource::State> mState = std::make_shared<FakePageSource::State>();
    Win32::ComPtr<IWebBrowser2> mBrowser;
};

TEST_F(WebBrowserTest, NavigateOpensTheDocumentAndItsBodyMeasuresThePage)
{
    Win32::ComPtr<IDispatch> document;
    EXPECT_EQ(mBrowser->get_Document(document.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(document) << "no document before a page is open";

    BSTR address = SysAllocString(L"http://example.test/a\u00e9");
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(mBrowser->Navigate(address, &empty, &empty, &empty, &empty), S_OK);
    SysFreeString(address);
    ASSERT_EQ(mState->navigated.size(), 1u);
    // The é sent as U+00E9 reaches the page source as the single byte 0xE9, not as a two-byte
    // UTF-8 sequence.
    EXPECT_EQ(mState->navigated[0], "http://example.test/a\xe9");
    // Set after navigating, so the size is read from the state at each call rather than when the
    // page opened.
    mState->width = 321;
    EXPECT_EQ(ScrollWidth(), 321);
    mState->failSize = true;
    EXPECT_EQ(ScrollWidth(), -1) << "a size that cannot be read is a failure";
}

TEST_F(WebBrowserTest, WindowFollowsPlacementAndVisibility)
{
    SHANDLE_PTR handle = 0;
    ASSERT_EQ(mBrowser->get_HWND(&handle), S_OK);
    HWND window = reinterpret_cast<HWND>(handle);
    auto* browser = static_cast<Browser::WebBrowser*>(mBrowser.Get());
    // SWP_NOMOVE drops the requested place 9,9, so only the size changes and x stays 0.
    EXPECT_TRUE(SetWindowPos(window, nullptr, 9, 9, 30, 20, SWP_NOZORDER | SWP_NOMOVE));
    EXPECT_EQ(browser->GetWindow().width, 30);
    EXPECT_EQ(browser->GetWindow().x, 0) << "SWP_NOMOVE keeps the place";
    EXPECT_TRUE(MoveWindow(window, 0, 0, 50, 60, TRUE));
    EXPECT_EQ(browser->GetWindow().height, 60);
    mBrowser->put_Visible(VARIANT_FALSE);
    mBrowser->put_MenuBar(VARIANT_FALSE);
    EXPECT_FALSE(browser->GetWindow().visible);
    EXPECT_FALSE(browser->HasMenuBar());
    // CloseWindow minimises rather than destroys, as the minimised flag shows.
    EXPECT_TRUE(CloseWindow(window));
    EXPECT_TRUE(browser->GetWindow().minimised);
    // Releasing the last reference ends the browser and its window, so the handle is refused
    // afterwards.
    mBrowser.Reset();
    EXPECT_FALSE(MoveWindow(window, 0, 0, 1, 1, TRUE)) << "the window ends with its browser";
}

TEST_F(WebBrowserTest, FailedNavigationLeavesNoDocument)
{
    mState->failNavigate = true;
    BSTR address = SysAllocString(L"http://nowhere.test/");
    // Null pointers are accepted for the optional VARIANT arguments.
    EXPECT_EQ(mBrowser->Navigate(address, nullptr, nullptr, nullptr, nullptr), E_FAIL);
    SysFreeString(address);
    Win32::ComPtr<IDispatch> document;
    mBrowser->get_Document(document.ReleaseAndGetAddressOf());
    EXPECT_FALSE(document);
}

TEST_F(WebBrowserTest, ClassOverAMissingBrowserProgramMakesNoObject)
{
    // Points the class at a program that does not exist; TearDown re-registers the default.
    Browser::RegisterChromiumBrowserClass("/nonexistent/chromium");
    // Preset to a non-null value so the test sees that failed creation clears the out pointer.
    IWebBrowser2* browser = reinterpret_cast<IWebBrowser2*>(this);
    EXPECT_NE(CoCreateInstance(CLSID_InternetExplorer, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IWebBrowser2, reinterpret_cast<void**>(&browser)),
              S_OK);
    EXPECT_EQ(browser, nullptr);
}

} // namespace
