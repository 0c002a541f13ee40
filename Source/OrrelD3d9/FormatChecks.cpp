/*
 * Asks the Direct3D object which formats from the fixed lists in Formats.cpp the HAL device
 * accepts for a surface type. It walks the multisample list downward to a supported type. It also
 * matches vendor names against the adapter description by whole words. Each function works alone
 * and keeps no state between calls.
 */
#include "OrrelD3d9/FormatChecks.h"

#include "OrrelD3d9/Formats.h"

#include "Orrel/Rendering/DeviceCaps.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Vl::OrrelD3d9 {
namespace {

// Back buffers and render-target textures must be render targets that can also be blended after
// the pixel shader; a format that can be a target but cannot be blended is left out.
constexpr DWORD TargetUsage = D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING;

D3DRESOURCETYPE TextureResource(int kind)
{
    if (kind == 1) return D3DRTYPE_TEXTURE;
    if (kind == 6) return D3DRTYPE_CUBETEXTURE;
    return D3DRTYPE_VOLUMETEXTURE;
}

// The lower-case words (runs of letters) of a text.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // The appended space ends a word that runs to the end of the text, so a description that ends
    // in "NVIDIA" still yields "nvidia".
    for (char c : text + ' ') {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

} // namespace

std::vector<D3DFORMAT> GetSupportedFormats(int surfaceType, IDirect3D9& direct3d, UINT adapter,
                                           D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, bool windowed, int kind)
{
    std::vector<D3DFORMAT> result;
    // Fixes the adapter, the HAL device type and adapterFormat, so each case only varies usage,
    // resource type and format.
    auto format = [&](DWORD usage, D3DRESOURCETYPE type, D3DFORMAT f) {
        return direct3d.CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, adapterFormat, usage, type, f) ==
               D3D_OK;
    };
    switch (surfaceType) {
    case 0:
        for (D3DFORMAT f : GetAllFormats())
            if (format(TargetUsage, D3DRTYPE_SURFACE, f) &&
                direct3d.CheckDeviceType(adapter, D3DDEVTYPE_HAL, adapterFormat, f,
                                         windowed ? TRUE : FALSE) == D3D_OK)
                result.push_back(f);
        break;
    case 1:
    case 8:
        for (D3DFORMAT f : GetAllFormats())
            if (format(0, TextureResource(kind), f)) result.push_back(f);
        break;
    case 2:
        for (D3DFORMAT f : GetAllFormats())
            if (format(D3DUSAGE_DMAP, D3DRTYPE_TEXTURE, f)) result.push_back(f);
        break;
    case 5:
        for (D3DFORMAT f : GetAllFormats())
            if (format(TargetUsage, D3DRTYPE_TEXTURE, f)) result.push_back(f);
        break;
    case 6:
    case 7:
        // Depth types walk only the nine depth-stencil formats. Each one must also pair with
        // renderTargetFormat, so a depth format the adapter accepts can still be left out for this
        // render target.
        for (D3DFORMAT f : GetDepthStencilFormats())
            if (format(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f) &&
                direct3d.CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, adapterFormat,
                                                renderTargetFormat, f) == D3D_OK)
                result.push_back(f);
        break;
    default:
        break;
    }
    return result;
}

D3DMULTISAMPLE_TYPE FindMultiSampleType(IDirect3D9& direct3d, UINT adapter, D3DFORMAT format,
                                        bool windowed, int startIndex)
{
    // The clamp turns a startIndex of 20 into 15 and -3 into 0. Example: with start 3, the loop
    // asks for 4 samples, then 3, then 2, and answers the first one accepted. It never asks about
    // index 0, so D3DMULTISAMPLE_NONE comes back when every other type is refused.
    const FixedList<D3DMULTISAMPLE_TYPE> types = GetMultiSampleTypes();
    int index = std::clamp(startIndex, 0, static_cast<int>(types.size()) - 1);
    for (; index > 0; --index) {
        if (SUCCEEDED(direct3d.CheckDeviceMultiSampleType(adapter, D3DDEVTYPE_HAL, format,
                                                          windowed ? TRUE : FALSE,
                                                          types[index], nullptr))) {
            break;
        }
    }
    return types[index];
}

// Picks the vendor's word list, then answers true at the first word of Description that equals an
// entry; an empty Description gives false.
bool IsVendor(int vendor, const Vl::Orrel::Rendering::DeviceCaps& caps)
{
    std::vector<std::string> names;
    if (vendor == VendorAti) {
        names = {"ati", "radeon"};
    } else if (vendor == VendorNvidia) {
        names = {"nvidia"};
    } else {
        return false;
    }
    for (const std::string& word : Words(caps.Description)) {
        if (std::find(names.begin(), names.end(), word) != names.end()) return true;
    }
    return false;
}

} // namespace Vl::OrrelD3d9
