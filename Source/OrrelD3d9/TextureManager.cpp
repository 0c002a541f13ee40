/*
 * Decides what a surface description makes, converts its pixel format and requires the result to
 * be among the formats the adapter accepts for that surface type before building the texture.
 * Render targets also get a depth-stencil format chosen from the depth formats accepted alongside
 * their colour format. The Direct3D object, adapter and display and back-buffer formats given at
 * construction drive every check; the device is only handed on to the textures made.
 */
#include "OrrelD3d9/TextureManager.h"

#include "OrrelD3d9/CubeTexture.h"
#include "OrrelD3d9/FormatChecks.h"
#include "OrrelD3d9/Formats.h"
#include "OrrelD3d9/RenderTarget.h"
#include "OrrelD3d9/Report.h"
#include "OrrelD3d9/Texture2d.h"

#include "Orrel/Rendering/SurfaceDesc.h"

#include <algorithm>
#include <vector>

namespace Vl::OrrelD3d9 {
namespace {

using Vl::Orrel::Rendering::SurfaceType;

constexpr const char* Source = "OrrelD3d9\\Texture";
constexpr int Kind2d = 1;
constexpr int KindCube = 6;

enum class Made { Nothing, Texture2d, Cube, Target };

// What a surface type and kind make, decided before any format is looked at.
Made WhatIsMade(int type, int kind)
{
    // For example, type Texture with kind 6 makes a cube map, while kind 2 makes nothing; a
    // render-target type makes a target whatever the kind.
    if (type == SurfaceType::Texture) {
        return kind == Kind2d ? Made::Texture2d : kind == KindCube ? Made::Cube : Made::Nothing;
    }
    if (type == SurfaceType::RenderTarget || type == SurfaceType::RenderTargetWithDepth) {
        return Made::Target;
    }
    return Made::Nothing;
}

} // namespace

TextureManager::TextureManager(const Win32::ComPtr<IDirect3D9>& direct3d, UINT adapter,
                               const Win32::ComPtr<IDirect3DDevice9>& device, bool windowed,
                               D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                               D3DFORMAT depthStencilFormat, const D3DCAPS9& caps)
    : mDirect3D(direct3d), mAdapter(adapter), mDevice(device), mWindowed(windowed),
      mDisplayFormat(displayFormat), mBackBufferFormat(backBufferFormat),
      mDepthStencilFormat(depthStencilFormat), mCaps(caps)
{
}

boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>
TextureManager::CreateTexture(const Vl::Orrel::Rendering::SurfaceDesc& desc, int kind,
                              bool dynamic)
{
    const char* const function = __PRETTY_FUNCTION__;
    const Made made = WhatIsMade(desc.type, kind);
    // Without the Direct3D object no format can be checked, so this case also answers null without
    // a message.
    if (made == Made::Nothing || !mDirect3D) {
        return nullptr;
    }
    const D3DFORMAT format = ConvertPixelFormat(desc.type, desc.format);
    // Both render-target types are checked against the render-target texture formats.
    const int listType = made == Made::Target ? int(SurfaceType::RenderTarget) : desc.type;
    const std::vector<D3DFORMAT> supported =
        GetSupportedFormats(listType, *mDirect3D, mAdapter, mDisplayFormat, mBackBufferFormat,
                            mWindowed, kind);
    // A failed conversion and a format outside the accepted list both end here with the same
    // message, before any Direct3D resource is made.
    if (format == D3DFMT_UNKNOWN ||
        std::find(supported.begin(), supported.end(), format) == supported.end()) {
        Fail(function, Source, 268, "Pixel format(color) not supported for the desired surface type");
    }
    switch (made) {
    case Made::Texture2d: {
        // Only D3D_OK counts: Direct3D answers the success code D3DOK_NOAUTOGEN when the format
        // works but its mips cannot be generated, and that case must fall back to levels built on
        // the host.
        const bool autoGen =
            mDirect3D->CheckDeviceFormat(mAdapter, D3DDEVTYPE_HAL, mBackBufferFormat,
                                         D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE,
                                         format) == D3D_OK;
        return new Texture2d(mDevice, desc, dynamic, format, autoGen);
    }
    case Made::Cube:
        return new CubeTexture(mDevice, desc, dynamic, format);
    case Made::Target:
        // The depth-stencil format is matched to this target's colour format, and is passed on
        // unchanged even when it is D3DFMT_UNKNOWN.
        return new RenderTarget(mDirect3D, mDevice, mAdapter, mWindowed, desc, dynamic, format,
                                ChooseDepthStencil(format, desc.depthBits, desc.stencilBits));
    case Made::Nothing: break;
    }
    return nullptr;
}

D3DFORMAT TextureManager::ChooseDepthStencil(D3DFORMAT colorFormat, int depthBits,
                                             int stencilBits) const
{
    // Either no depth bit is wanted or there is no Direct3D object to ask, so there is no
    // depth-stencil format.
    if (depthBits < 1 || !mDirect3D) {
        return D3DFMT_UNKNOWN;
    }
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    // The colour format takes the back-buffer position in the check, so depth formats are matched
    // to the render target rather than to the device's back buffer.
    for (D3DFORMAT candidate :
         GetSupportedFormats(SurfaceType::DepthStencil, *mDirect3D, mAdapter, mDisplayFormat,
                             colorFormat, mWindowed, Kind2d)) {
        // Each fit overwrites the previous one, so the last fit in list order wins. With 16 depth
        // and 0 stencil bits wanted, every listed format with 16 or more depth bits fits, and the
        // one listed last is kept; a stencil request of 0 never excludes a format.
        if (GetDepthBits(candidate) >= depthBits && GetStencilBits(candidate) >= stencilBits) {
            chosen = candidate;
        }
    }
    return chosen;
}

} // namespace Vl::OrrelD3d9
