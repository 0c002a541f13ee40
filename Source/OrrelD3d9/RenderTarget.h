#pragma once
// A render-target texture in the default pool: one colour level that programs can sample, and a
// depth-stencil surface the device draws with while the target replaces the back buffer.

#include "OrrelD3d9/ID3DTargetBase.h"

#include "Orrel/Rendering/SurfaceDesc.h"

namespace Vl::OrrelD3d9 {

class RenderTarget : public ID3DTargetBase {
public:
    // Creates the colour texture (one level, D3DUSAGE_RENDERTARGET) and the depth-stencil
    // surface of the same size. A target of type 7, or one whose description asks for depth
    // bits, needs the depth-stencil surface; a type-5 target without depth bits draws without
    // one. Throws Vl::Core::Debug::Exception "Unable to create render target texture
    // surface(color) with format: <colour><depth>" or "Unable to create render target
    // surface(depth/stencil) with format: <depth>" when Direct3D makes either part; dynamic has
    // no effect.
    RenderTarget(const Win32::ComPtr<IDirect3D9>& direct3d,
                 const Win32::ComPtr<IDirect3DDevice9>& device, UINT adapter, bool windowed,
                 const Vl::Orrel::Rendering::SurfaceDesc& desc, bool dynamic,
                 D3DFORMAT colorFormat, D3DFORMAT depthStencilFormat);

    void Hint(int hint) override;
    int GetCount() const override;
    const Vl::Orrel::Rendering::SurfaceDesc& GetDesc() const override;
    // Render targets take no images: logs "Blitting to render targets not supported." (code 1).
    void Blit(Vl::Core::Drawing::Surface& image, int index) override;
    // The colour texture.
    Win32::ComPtr<IDirect3DBaseTexture9> GetD3DTexture() override;
    Win32::ComPtr<IDirect3DSurface9> GetColorSurface() override;
    // Null for a type-5 target made without depth bits.
    Win32::ComPtr<IDirect3DSurface9> GetDepthStencilSurface() override;

private:
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    Vl::Orrel::Rendering::SurfaceDesc mDesc;
    Win32::ComPtr<IDirect3DTexture9> mColorTexture;
    Win32::ComPtr<IDirect3DSurface9> mColorSurface;
    Win32::ComPtr<IDirect3DSurface9> mDepthStencil;
};

} // namespace Vl::OrrelD3d9
