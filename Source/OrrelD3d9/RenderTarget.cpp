#include "OrrelD3d9/RenderTarget.h"

#include "OrrelD3d9/Formats.h"
#include "OrrelD3d9/Report.h"

#include "Orrel/Rendering/SurfaceDesc.h"

namespace Vl::OrrelD3d9 {
namespace {

constexpr const char* Source = "OrrelD3d9\\RenderTarget";

} // namespace

RenderTarget::RenderTarget(const Win32::ComPtr<IDirect3D9>& /*direct3d*/,
                           const Win32::ComPtr<IDirect3DDevice9>& device, UINT /*adapter*/,
                           bool /*windowed*/, const Vl::Orrel::Rendering::SurfaceDesc& desc,
                           bool /*dynamic*/, D3DFORMAT colorFormat, D3DFORMAT depthStencilFormat)
    : mDevice(device), mDesc(desc)
{
    const char* const function = __PRETTY_FUNCTION__;
    const UINT width = static_cast<UINT>(desc.width);
    const UINT height = static_cast<UINT>(desc.height);
    // Every render target gets a depth-stencil surface of its own; one whose description asks
    // for no depth bits has no depth-stencil format, so that call fails and the target is refused.
    // The colour texture comes first and checks the size: when the device refuses it, no depth
    // surface of that size is asked for (it could take gigabytes for a target that never exists).
    if (mDevice) {
        Check(mDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, colorFormat,
                                     D3DPOOL_DEFAULT, mColorTexture.ReleaseAndGetAddressOf(),
                                     nullptr),
              function, Source, 70);
    }
    if (mColorTexture) {
        Check(mDevice->CreateDepthStencilSurface(width, height, depthStencilFormat,
                                                 D3DMULTISAMPLE_NONE, 0, TRUE,
                                                 mDepthStencil.ReleaseAndGetAddressOf(), nullptr),
              function, Source, 72);
        Check(mColorTexture->GetSurfaceLevel(0, mColorSurface.ReleaseAndGetAddressOf()), function,
              Source, 77);
    }
    if (!mColorTexture) {
        Fail(function, Source, 97,
             std::string("Unable to create render target texture surface(color) with format: ") +
                 GetFormatName(colorFormat) + GetFormatName(depthStencilFormat));
    }
    if (!mDepthStencil) {
        Fail(function, Source, 103,
             std::string("Unable to create render target surface(depth/stencil) with format: ") +
                 GetFormatName(depthStencilFormat));
    }
}

void RenderTarget::Hint(int /*hint*/) {}

int RenderTarget::GetCount() const { return 0; }

const Vl::Orrel::Rendering::SurfaceDesc& RenderTarget::GetDesc() const { return mDesc; }

void RenderTarget::Blit(Vl::Core::Drawing::Surface& /*image*/, int /*index*/)
{
    Report(1, __PRETTY_FUNCTION__, Source, 148, "Blitting to render targets not supported.");
}

Win32::ComPtr<IDirect3DBaseTexture9> RenderTarget::GetD3DTexture()
{
    return Win32::ComPtr<IDirect3DBaseTexture9>(mColorTexture.Get());
}

Win32::ComPtr<IDirect3DSurface9> RenderTarget::GetColorSurface() { return mColorSurface; }

Win32::ComPtr<IDirect3DSurface9> RenderTarget::GetDepthStencilSurface() { return mDepthStencil; }

} // namespace Vl::OrrelD3d9
