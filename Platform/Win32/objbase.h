#pragma once
// COM: identifiers, the IUnknown base, class creation over the in-process class registry
// (Win32::ComRegistry), variants, BSTR strings and the code-page conversions.

#include "Win32/windows.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Base of every COM interface: shared reference counting, Release answers the new count and
// the object ends itself at zero. The destructor is protected: only Release ends an object.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_ALL 0x17

// Answers S_OK for the first call of the process (and after a balancing CoUninitialize),
// S_FALSE when COM is already initialised.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
// Creates a registered class; REGDB_E_CLASSNOTREG for an unknown class, E_NOINTERFACE when the
// object does not offer the interface.
HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID iid,
                         LPVOID* object);

using BSTR = WCHAR*;
using VARTYPE = WORD;
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI4 = 19,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        ULONG ulVal;
        short boolVal;
        BSTR bstrVal;
        ULONGLONG reserved;
    };
};

void VariantInit(VARIANT* variant);
// Frees a BSTR the variant holds and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* variant);

// A BSTR copy of the text (null text gives null); free with SysFreeString.
BSTR SysAllocString(const WCHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// Text conversions between the system code page (one byte per character, Latin-1) and wide text.
// A length of -1 converts up to and including the terminator; a size of 0 asks for the size.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR narrow,
                        int narrowSize, LPCSTR defaultChar, LPBOOL usedDefault);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR narrow, int narrowLength, LPWSTR wide,
                        int wideSize);
#define MB_PRECOMPOSED 0x1
