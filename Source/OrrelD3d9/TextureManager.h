#pragma once
// Makes the device's textures: picks the Direct3D format for a surface description, checks that
// the hardware takes it for that kind of surface and builds a 2D texture, a cube map or a render
// target.

#include "Orrel/Rendering/ITexture.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Rendering {
struct SurfaceDesc;
}

namespace Vl::OrrelD3d9 {

class TextureManager {
public:
    // The Direct3D object and device with the formats the device chose at set-up.
    TextureManager(const Win32::ComPtr<IDirect3D9>& direct3d, UINT adapter,
                   const Win32::ComPtr<IDirect3DDevice9>& device, bool windowed,
                   D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                   D3DFORMAT depthStencilFormat, const D3DCAPS9& caps);
    virtual ~TextureManager() = default;
    TextureManager(const TextureManager&) = default;
    TextureManager& operator=(const TextureManager&) = default;

    // Type 1 with kind 1 makes a 2D texture, type 1 with kind 6 a cube map, types 5 and 7 a
    // render target; any other combination answers null without a message. Throws
    // Vl::Core::Debug::Exception "Pixel format(color) not supported for the desired surface
    // type" when no Direct3D format the hardware accepts fits the pixel format, and the
    // texture's own creation messages.
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>
    CreateTexture(const Vl::Orrel::Rendering::SurfaceDesc& desc, int kind, bool dynamic);

    // The depth-stencil format a render target of colour format gets for the wanted bits: the
    // last matching format with at least that many depth and stencil bits; D3DFMT_UNKNOWN when
    // no depth bit is wanted or none fits.
    D3DFORMAT ChooseDepthStencil(D3DFORMAT colorFormat, int depthBits, int stencilBits) const;

private:
    Win32::ComPtr<IDirect3D9> mDirect3D;
    UINT mAdapter;
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    bool mWindowed;
    D3DFORMAT mDisplayFormat;
    D3DFORMAT mBackBufferFormat;
    D3DFORMAT mDepthStencilFormat;
    D3DCAPS9 mCaps;
};

} // namespace Vl::OrrelD3d9
