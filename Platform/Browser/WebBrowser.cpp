/*
 * Implements the COM browser object over one page source. Navigate narrows the address to bytes
 * and asks the source to open it, get_Document hands out a new Document only once the page shows,
 * and Quit cancels the source. The bar settings and visibility are only recorded. The reference
 * count starts at 1, and the object deletes itself at 0.
 */
#include "Browser/WebBrowser.h"

#include "Browser/Document.h"

#include <exception>
#include <string>

namespace Browser {

WebBrowser::WebBrowser(std::unique_ptr<IPageSource> source) : mSource(std::move(source)) {}

HRESULT WebBrowser::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IWebBrowser2) {
        return E_NOINTERFACE;
    }
    *object = static_cast<IWebBrowser2*>(this);
    AddRef();
    return S_OK;
}

ULONG WebBrowser::AddRef() { return ++mReferences; }

ULONG WebBrowser::Release()
{
    const ULONG count = --mReferences;
    if (count == 0) {
        delete this;
    }
    return count;
}

HRESULT WebBrowser::get_HWND(SHANDLE_PTR* window)
{
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = reinterpret_cast<SHANDLE_PTR>(mWindow.GetHandle());
    return S_OK;
}

HRESULT WebBrowser::put_MenuBar(VARIANT_BOOL value)
{
    mMenuBar = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT WebBrowser::put_StatusBar(VARIANT_BOOL value)
{
    mStatusBar = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT WebBrowser::put_ToolBar(VARIANT_BOOL value)
{
    mToolBar = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT WebBrowser::put_Visible(VARIANT_BOOL value)
{
    mWindow.visible = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT WebBrowser::Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*)
{
    if (url == nullptr) {
        return E_POINTER;
    }
    std::string address;
    for (const WCHAR* c = url; *c != 0; ++c) {
        // Each UTF-16 unit below 256 becomes one byte and any other becomes '?': é (U+00E9) stays
        // as byte 0xE9, while a Cyrillic letter turns into '?'.
        address.push_back(*c < 256 ? char(*c) : '?');
    }
    try {
        return mSource->Navigate(address) ? S_OK : E_FAIL;
    } catch (const std::exception&) {
        // No exception crosses the object's interface: the navigation has failed.
        return E_FAIL;
    }
}

HRESULT WebBrowser::get_Document(IDispatch** document)
{
    if (document == nullptr) {
        return E_POINTER;
    }
    *document = mSource->IsShown() ? static_cast<IHTMLDocument2*>(new Document(mSource)) : nullptr;
    return S_OK;
}

HRESULT WebBrowser::Quit()
{
    mSource->Cancel();
    return S_OK;
}

} // namespace Browser
