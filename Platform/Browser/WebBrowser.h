#pragma once
// The browser application object: a hidden-able top-level window and the document of the page
// last opened, drawn by a page source (headless Chromium, or a fake in tests).

#include "Browser/IPageSource.h"
#include "Browser/Window.h"
#include "Browser/exdisp.h"

#include <atomic>
#include <memory>

namespace Browser {

class WebBrowser : public IWebBrowser2 {
public:
    explicit WebBrowser(std::unique_ptr<IPageSource> source);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT get_HWND(SHANDLE_PTR* window) override;
    HRESULT put_MenuBar(VARIANT_BOOL value) override;
    HRESULT put_StatusBar(VARIANT_BOOL value) override;
    HRESULT put_ToolBar(VARIANT_BOOL value) override;
    HRESULT put_Visible(VARIANT_BOOL value) override;
    // The address is converted from wide text as the system code page does (one byte each).
    // Fails (never throws) when the page cannot be opened or is still loading; a page that
    // loads later is the document from then on.
    HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                     VARIANT* headers) override;
    // The page opened last once it shows, loaded or not, else null.
    HRESULT get_Document(IDispatch** document) override;
    // Cancels the page source: a wait under way on another thread ends.
    HRESULT Quit() override;

    const Window& GetWindow() const { return mWindow; }
    bool HasMenuBar() const { return mMenuBar; }
    bool HasStatusBar() const { return mStatusBar; }
    bool HasToolBar() const { return mToolBar; }

private:
    ~WebBrowser() override = default;

    std::shared_ptr<IPageSource> mSource;
    Window mWindow;
    bool mMenuBar = true;
    bool mStatusBar = true;
    bool mToolBar = true;
    std::atomic<ULONG> mReferences{1};
};

} // namespace Browser
