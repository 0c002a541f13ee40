#pragma once
// Window placement and the few GDI calls of a page capture: a screen device context, memory
// device contexts with 32-bit bitmaps selected into them, and OleDraw of a document into one.

#include "Win32/objbase.h"

struct HDC__;
using HDC = HDC__*;
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HBITMAP = HGDIOBJ;
using LPCRECT = const RECT*;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define DVASPECT_CONTENT 1

// Windows are those of the browser objects; an unknown window gives FALSE.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Minimises the window.
BOOL CloseWindow(HWND window);

// The screen context for a null window (32 bits per pixel unless a test sets another depth).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// A bitmap of the context's depth; null for a non-positive or too large size.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int savedState);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
// Copies up to size bytes of the bitmap's pixels (rows top first); answers the bytes copied.
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL IsRectEmpty(const RECT* rect);
// Draws a document into the bitmap selected into dc, over the rectangle.
HRESULT OleDraw(IUnknown* object, DWORD aspect, HDC dc, LPCRECT bounds);

namespace Browser {
// Bits per pixel of the screen and of bitmaps compatible with it (default 32).
void SetScreenDepth(int bitsPerPixel);
// GDI objects alive now (contexts and bitmaps), for leak checks.
int GdiObjectCount();
} // namespace Browser
