#pragma once
// The browser application object's interfaces: IDispatch as a plain IUnknown base and
// IWebBrowser2 with the calls a page-capturing client makes.

#include "Win32/objbase.h"

using VARIANT_BOOL = short;
#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))
using SHANDLE_PTR = long;

inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000,
                                      {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr CLSID CLSID_InternetExplorer = {
    0x0002DF01, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0,
                                         {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

struct IDispatch : IUnknown {
};

struct IWebBrowser2 : IDispatch {
    // The top-level window of the browser, as a handle value.
    virtual HRESULT get_HWND(SHANDLE_PTR* window) = 0;
    virtual HRESULT put_MenuBar(VARIANT_BOOL value) = 0;
    virtual HRESULT put_StatusBar(VARIANT_BOOL value) = 0;
    virtual HRESULT put_ToolBar(VARIANT_BOOL value) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;
    // Opens the address; the optional arguments may be empty variants or null.
    virtual HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName,
                             VARIANT* postData, VARIANT* headers) = 0;
    // The document of the current page (one reference), null before any page is open.
    virtual HRESULT get_Document(IDispatch** document) = 0;
    // Closes the browser: a call under way on another thread returns at once and every later
    // call fails. Safe from any thread.
    virtual HRESULT Quit() = 0;
};
