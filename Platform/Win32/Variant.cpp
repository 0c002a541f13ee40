// VARIANT and BSTR functions of the COM shim. A BSTR is a wide text with its length in the word
// before the first character, as the platform lays it out.

#include "Win32/objbase.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace {

struct BstrHeader {
    UINT length;
};

// The header sits in front of the text; the padding keeps the text aligned for WCHAR.
constexpr std::size_t HeaderSize =
    (sizeof(BstrHeader) + alignof(WCHAR) - 1) / alignof(WCHAR) * alignof(WCHAR);

} // namespace

BSTR SysAllocString(const WCHAR* text)
{
    if (!text)
        return nullptr;
    std::size_t length = std::wcslen(text);
    auto* memory = static_cast<unsigned char*>(
        ::operator new(HeaderSize + (length + 1) * sizeof(WCHAR), std::nothrow));
    if (!memory)
        return nullptr;
    reinterpret_cast<BstrHeader*>(memory)->length = static_cast<UINT>(length);
    auto* result = reinterpret_cast<BSTR>(memory + HeaderSize);
    std::memcpy(result, text, (length + 1) * sizeof(WCHAR));
    return result;
}

void SysFreeString(BSTR text)
{
    if (text)
        ::operator delete(reinterpret_cast<unsigned char*>(text) - HeaderSize);
}

UINT SysStringLen(BSTR text)
{
    return text ? reinterpret_cast<BstrHeader*>(reinterpret_cast<unsigned char*>(text) - HeaderSize)
                      ->length
                : 0;
}

void VariantInit(VARIANT* variant)
{
    if (!variant)
        return;
    std::memset(variant, 0, sizeof(*variant));
    variant->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* variant)
{
    if (!variant)
        return E_INVALIDARG;
    if (variant->vt == VT_BSTR)
        SysFreeString(variant->bstrVal);
    VariantInit(variant);
    return S_OK;
}
