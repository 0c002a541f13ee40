// Window placement and GDI over the browser windows and in-memory bitmaps. Every handle is
// checked against the live objects, so a stale or foreign handle fails instead of crashing.

#include "Browser/wingdi.h"

#include "Browser/IPageDraw.h"
#include "Browser/Window.h"
#include "Win32/ComPtr.h"

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Largest bitmap side, so a page size can never ask for unbounded memory.
constexpr int MaxBitmapSide = 16384;

// Common base of every handle given out; kind lets a lookup check the type before its static_cast.
struct GdiObject {
    enum class Kind { Context, Bitmap } kind;
    explicit GdiObject(Kind k) : kind(k) {}
    virtual ~GdiObject() = default;
};

struct GdiBitmap : GdiObject {
    GdiBitmap() : GdiObject(Kind::Bitmap) {}
    int width = 0;
    int height = 0;
    // The depth the bitmap was made with, taken from its context; pixels always hold 32-bit values
    // whatever it says.
    int bits = 32;
    std::vector<std::uint32_t> pixels;
};

struct GdiContext : GdiObject {
    GdiContext() : GdiObject(Kind::Context) {}
    bool screen = false;
    int bits = 32;
    // selected is the bitmap OleDraw draws into, null meaning the stock bitmap; saved is the stack
    // SaveDC pushes and RestoreDC pops.
    GdiBitmap* selected = nullptr;
    std::vector<GdiBitmap*> saved;
};

// gGuard guards gLive, gScreenDepth and every context's selected and saved.
std::mutex gGuard;
std::set<GdiObject*> gLive;
int gScreenDepth = 32;
// The single screen context: never in gLive, never deleted, and recognised by its address.
GdiContext gScreen;

// Compares the handle by address against live objects without dereferencing it, so a freed or
// foreign handle answers null.
GdiObject* Find(const void* handle)
{
    std::lock_guard<std::mutex> lock(gGuard);
    for (GdiObject* object : gLive) {
        if (object == handle) {
            return object;
        }
    }
    return nullptr;
}

// The screen's depth now; captures on several threads read it while a test may set it.
int ScreenDepth()
{
    std::lock_guard<std::mutex> lock(gGuard);
    return gScreenDepth;
}

// The depth of bitmaps compatible with the context.
int DepthOf(const GdiContext* context)
{
    return context == &gScreen ? ScreenDepth() : context->bits;
}

GdiContext* FindContext(HDC dc)
{
    // The screen context is matched by address first because it is not kept in gLive.
    if (reinterpret_cast<GdiContext*>(dc) == &gScreen) {
        return &gScreen;
    }
    GdiObject* object = Find(dc);
    return object && object->kind == GdiObject::Kind::Context ? static_cast<GdiContext*>(object)
                                                              : nullptr;
}

GdiBitmap* FindBitmap(HGDIOBJ handle)
{
    GdiObject* object = Find(handle);
    return object && object->kind == GdiObject::Kind::Bitmap ? static_cast<GdiBitmap*>(object)
                                                             : nullptr;
}

template <class T>
T* Keep(T* object)
{
    std::lock_guard<std::mutex> lock(gGuard);
    gLive.insert(object);
    return object;
}

void Forget(GdiObject* object)
{
    {
        std::lock_guard<std::mutex> lock(gGuard);
        // Erased before it is deleted, so no lookup can find the freed object.
        gLive.erase(object);
    }
    delete object;
}

BOOL Place(HWND handle, int x, int y, int width, int height, bool move, bool size)
{
    Browser::Window* window = Browser::Window::Find(handle);
    if (window == nullptr) {
        return FALSE;
    }
    if (move) {
        window->x = x;
        window->y = y;
    }
    if (size) {
        // Negative sizes clamp to 0; with move false the position stays as it was.
        window->width = width < 0 ? 0 : width;
        window->height = height < 0 ? 0 : height;
    }
    return TRUE;
}

} // namespace

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    // The flag bits choose which of position and size change; the insert-after window is ignored.
    return Place(window, x, y, width, height, (flags & SWP_NOMOVE) == 0, (flags & SWP_NOSIZE) == 0);
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    return Place(window, x, y, width, height, true, true);
}

BOOL CloseWindow(HWND handle)
{
    Browser::Window* window = Browser::Window::Find(handle);
    if (window == nullptr) {
        return FALSE;
    }
    window->minimised = true;
    return TRUE;
}

HDC GetDC(HWND window)
{
    // Only the whole-screen context exists, so asking for a window's context answers null.
    if (window != nullptr) {
        return nullptr;
    }
    return reinterpret_cast<HDC>(&gScreen);
}

// Only the screen context counts as released (1); any other handle answers 0 and stays alive.
int ReleaseDC(HWND, HDC dc) { return reinterpret_cast<GdiContext*>(dc) == &gScreen ? 1 : 0; }

HDC CreateCompatibleDC(HDC dc)
{
    // A null model means the screen; the new context copies its model's depth, which for the
    // screen is the depth at this moment.
    GdiContext* model = dc == nullptr ? &gScreen : FindContext(dc);
    if (model == nullptr) {
        return nullptr;
    }
    auto* context = new GdiContext();
    context->bits = DepthOf(model);
    return reinterpret_cast<HDC>(Keep(context));
}

BOOL DeleteDC(HDC dc)
{
    GdiContext* context = FindContext(dc);
    if (context == nullptr || context == &gScreen) {
        return FALSE;
    }
    Forget(context);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    GdiContext* context = FindContext(dc);
    // Each side must be 1 to MaxBitmapSide, so the largest bitmap is 16384 x 16384 pixels.
    if (context == nullptr || width <= 0 || height <= 0 || width > MaxBitmapSide ||
        height > MaxBitmapSide) {
        return nullptr;
    }
    auto* bitmap = new GdiBitmap();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bits = DepthOf(context);
    bitmap->pixels.assign(std::size_t(width) * std::size_t(height), 0u);
    return reinterpret_cast<HBITMAP>(Keep(bitmap));
}

int SaveDC(HDC dc)
{
    GdiContext* context = FindContext(dc);
    if (context == nullptr) {
        return 0;
    }
    // Contexts change under the lock: deleting a bitmap on another thread looks at them all.
    std::lock_guard<std::mutex> lock(gGuard);
    context->saved.push_back(context->selected);
    // Answers the new stack depth, e.g. 1 after the first save, which RestoreDC takes as its
    // state.
    return int(context->saved.size());
}

BOOL RestoreDC(HDC dc, int savedState)
{
    GdiContext* context = FindContext(dc);
    if (context == nullptr) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(gGuard);
    if (context->saved.empty()) {
        return FALSE;
    }
    const int count = int(context->saved.size());
    // Positive states count from the bottom, negative from the top: with 3 saved, 2 restores
    // saved[1] and leaves 1 entry, and -1 restores saved[2] and leaves 2.
    const int index = savedState < 0 ? count + savedState : savedState - 1;
    if (index < 0 || index >= count) {
        return FALSE;
    }
    context->selected = context->saved[std::size_t(index)];
    context->saved.resize(std::size_t(index));
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    GdiContext* context = FindContext(dc);
    GdiBitmap* bitmap = FindBitmap(object);
    // Only a bitmap can be selected, and never into the screen context.
    if (context == nullptr || bitmap == nullptr || context == &gScreen) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(gGuard);
    GdiBitmap* previous = context->selected;
    context->selected = bitmap;
    // A context starts with a 1 x 1 stock bitmap; answering the context itself stands for it.
    return previous ? reinterpret_cast<HGDIOBJ>(previous) : reinterpret_cast<HGDIOBJ>(context);
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiBitmap* bitmap = FindBitmap(object);
    if (bitmap == nullptr) {
        return FALSE;
    }
    // A bitmap still selected somewhere is dropped from that context rather than left dangling.
    {
        std::lock_guard<std::mutex> lock(gGuard);
        for (GdiObject* live : gLive) {
            if (live->kind == GdiObject::Kind::Context) {
                auto* context = static_cast<GdiContext*>(live);
                // Clearing saved entries too keeps a later RestoreDC from selecting a freed bitmap
                // again.
                if (context->selected == bitmap) {
                    context->selected = nullptr;
                }
                for (GdiBitmap*& saved : context->saved) {
                    if (saved == bitmap) {
                        saved = nullptr;
                    }
                }
            }
        }
    }
    Forget(bitmap);
    return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    GdiBitmap* bitmap = FindBitmap(object);
    if (bitmap == nullptr) {
        return 0;
    }
    if (buffer == nullptr) {
        return int(sizeof(BITMAP));
    }
    if (size < int(sizeof(BITMAP))) {
        return 0;
    }
    BITMAP info{};
    info.bmWidth = bitmap->width;
    info.bmHeight = bitmap->height;
    // Rows are reported as width * 4 bytes because pixels are stored 32-bit, whatever bits says.
    info.bmWidthBytes = bitmap->width * 4;
    info.bmPlanes = 1;
    info.bmBitsPixel = WORD(bitmap->bits);
    info.bmBits = nullptr;
    std::memcpy(buffer, &info, sizeof(info));
    return int(sizeof(BITMAP));
}

LONG GetBitmapBits(HBITMAP handle, LONG size, LPVOID bits)
{
    GdiBitmap* bitmap = FindBitmap(handle);
    if (bitmap == nullptr || bits == nullptr || size <= 0) {
        return 0;
    }
    const std::size_t bytes = bitmap->pixels.size() * 4;
    // Copies at most size bytes and answers how many: a 2 x 2 bitmap holds 16 bytes, so size 10
    // copies 10 and size 64 copies 16.
    const std::size_t count = std::size_t(size) < bytes ? std::size_t(size) : bytes;
    std::memcpy(bits, bitmap->pixels.data(), count);
    return LONG(count);
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (rect == nullptr) {
        return FALSE;
    }
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect)
{
    // A null rectangle counts as empty, as does one whose right or bottom does not exceed its left
    // or top.
    return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top;
}

HRESULT OleDraw(IUnknown* object, DWORD aspect, HDC dc, LPCRECT bounds)
{
    if (object == nullptr || bounds == nullptr) {
        return E_INVALIDARG;
    }
    if (aspect != DVASPECT_CONTENT) {
        return E_INVALIDARG;
    }
    GdiContext* context = FindContext(dc);
    GdiBitmap* target = nullptr;
    if (context != nullptr) {
        std::lock_guard<std::mutex> lock(gGuard);
        // Only the selection is read under the lock; a context with nothing selected (the screen,
        // or one whose bitmap was deleted) has no target.
        target = context->selected;
    }
    if (target == nullptr) {
        return E_INVALIDARG;
    }
    Win32::ComPtr<Browser::IPageDraw> draw;
    // The object must expose IPageDraw, as Document does; draw holds the reference the query adds.
    if (FAILED(object->QueryInterface(Browser::IID_IPageDraw,
                                      reinterpret_cast<void**>(draw.ReleaseAndGetAddressOf())))) {
        return E_NOINTERFACE;
    }
    const int width = int(bounds->right - bounds->left);
    const int height = int(bounds->bottom - bounds->top);
    // The rectangle's size, not the bitmap's, sizes the page buffer, so it is held to the same
    // limit.
    if (width <= 0 || height <= 0 || width > MaxBitmapSide || height > MaxBitmapSide) {
        return E_INVALIDARG;
    }
    std::vector<std::uint32_t> page(std::size_t(width) * std::size_t(height));
    const HRESULT result = draw->Draw(width, height, page.data());
    if (FAILED(result)) {
        return result;
    }
    // Copy what overlaps the bitmap, at the rectangle's place.
    for (int y = 0; y < height; ++y) {
        const int ty = int(bounds->top) + y;
        if (ty < 0 || ty >= target->height) {
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const int tx = int(bounds->left) + x;
            if (tx >= 0 && tx < target->width) {
                target->pixels[std::size_t(ty) * std::size_t(target->width) + std::size_t(tx)] =
                    page[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            }
        }
    }
    return S_OK;
}

namespace Browser {

void SetScreenDepth(int bitsPerPixel)
{
    std::lock_guard<std::mutex> lock(gGuard);
    // Contexts already made from the screen keep the depth they copied when they were made.
    gScreenDepth = bitsPerPixel;
}

int GdiObjectCount()
{
    std::lock_guard<std::mutex> lock(gGuard);
    // Counts live contexts and bitmaps; the screen context is never among them.
    return int(gLive.size());
}

} // namespace Browser
