#include "Browser/BrowserClass.h"

#include "Browser/ChromiumPageSource.h"
#include "Browser/WebBrowser.h"
#include "Win32/ComRegistry.h"

namespace Browser {

void RegisterBrowserClass(PageSourceMaker maker)
{
    Win32::ComRegistry::Register(CLSID_InternetExplorer, [maker](REFIID iid, void** object) {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        std::unique_ptr<IPageSource> source = maker ? maker() : nullptr;
        if (!source) {
            return E_FAIL;
        }
        WebBrowser* browser = new WebBrowser(std::move(source));
        const HRESULT result = browser->QueryInterface(iid, object);
        browser->Release();
        return result;
    });
}

void RegisterChromiumBrowserClass()
{
    RegisterChromiumBrowserClass(ChromiumPageSource::DefaultExecutable);
}

void RegisterChromiumBrowserClass(const std::string& executable, std::chrono::milliseconds timeout)
{
    // The browser program is started as the object is made, so that a missing or broken program
    // fails the creation instead of every later page.
    RegisterBrowserClass([executable, timeout]() -> std::unique_ptr<IPageSource> {
        auto source = std::make_unique<ChromiumPageSource>(executable, timeout);
        if (!source->Start()) {
            return nullptr;
        }
        return source;
    });
}

namespace {

const bool gRegistered = (RegisterChromiumBrowserClass(), true);

} // namespace

} // namespace Browser
