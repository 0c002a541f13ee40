/*
 * Serves a page's body element over COM: its scroll size is the document size from its shared page
 * source, and it deletes itself when its last reference is released.
 */
#include "Browser/Body.h"

namespace Browser {

Body::Body(std::shared_ptr<IPageSource> source) : mSource(std::move(source)) {}

HRESULT Body::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // IUnknown and IDispatch come through the IHTMLElement base, so each such query yields the
    // same pointer.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElement) {
        *object = static_cast<IHTMLElement*>(this);
    } else if (iid == IID_IHTMLElement2) {
        *object = static_cast<IHTMLElement2*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG Body::AddRef() { return ++mReferences; }

ULONG Body::Release()
{
    const ULONG count = --mReferences;
    if (count == 0) {
        delete this;
    }
    return count;
}

HRESULT Body::get_scrollHeight(long* height)
{
    int width = 0;
    int value = 0;
    if (height == nullptr) {
        return E_POINTER;
    }
    // A source that cannot measure the page fails the call, leaving height unset.
    if (!mSource->GetDocumentSize(width, value)) {
        return E_FAIL;
    }
    *height = value;
    return S_OK;
}

HRESULT Body::get_scrollWidth(long* width)
{
    int value = 0;
    int height = 0;
    if (width == nullptr) {
        return E_POINTER;
    }
    if (!mSource->GetDocumentSize(value, height)) {
        return E_FAIL;
    }
    *width = value;
    return S_OK;
}

} // namespace Browser
