/*
 * Exposes an open page as a reference-counted COM document. QueryInterface hands out its
 * IHTMLDocument2 or IPageDraw face, get_body wraps the shared page source in a new Body, and Draw
 * forwards to the source's Render, which is how OleDraw reaches the page. The count starts at 1
 * for the creator, and the object deletes itself when Release brings it to 0.
 */
#include "Browser/Document.h"

#include "Browser/Body.h"

namespace Browser {

Document::Document(std::shared_ptr<IPageSource> source) : mSource(std::move(source)) {}

HRESULT Document::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // IUnknown and IDispatch resolve through IHTMLDocument2, so every query for them answers the
    // same pointer.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLDocument2) {
        *object = static_cast<IHTMLDocument2*>(this);
    } else if (iid == IID_IPageDraw) {
        *object = static_cast<IPageDraw*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG Document::AddRef() { return ++mReferences; }

ULONG Document::Release()
{
    const ULONG count = --mReferences;
    if (count == 0) {
        delete this;
    }
    return count;
}

HRESULT Document::get_body(IHTMLElement** body)
{
    if (body == nullptr) {
        return E_POINTER;
    }
    *body = new Body(mSource);
    return S_OK;
}

HRESULT Document::Draw(int width, int height, std::uint32_t* pixels)
{
    if (width <= 0 || height <= 0 || pixels == nullptr) {
        return E_INVALIDARG;
    }
    return mSource->Render(width, height, pixels) ? S_OK : E_FAIL;
}

} // namespace Browser
