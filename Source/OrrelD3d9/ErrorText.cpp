#include "OrrelD3d9/ErrorText.h"

#include "D3d9/d3d9types.h"

#include <cstdio>
#include <iterator>

namespace Vl::OrrelD3d9 {
namespace {

struct NamedResult {
    HRESULT result;
    const char* name;
};

constexpr NamedResult ResultNames[] = {
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
    {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
};

} // namespace

std::string GetErrorText(HRESULT result)
{
    if (result >= 0) {
        return "Success!";
    }
    const char* name = "unknown error";
    for (const NamedResult& entry : ResultNames) {
        if (entry.result == result) {
            name = entry.name;
            break;
        }
    }
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08X", static_cast<unsigned>(result));
    return std::string("DirectX/CG error: ") + name + " (" + code + ")";
}

} // namespace Vl::OrrelD3d9
