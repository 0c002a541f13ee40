#pragma once
// A render-target texture of this plug-in: its colour surface and depth-stencil surface, which the
// RenderTarget state binds in place of the back buffer.

#include "OrrelD3d9/ID3DTextureBase.h"

namespace Vl::OrrelD3d9 {

class ID3DTargetBase : public ID3DTextureBase {
public:
    // A counted reference to level 0 of the colour texture.
    virtual Win32::ComPtr<IDirect3DSurface9> GetColorSurface() = 0;
    // A counted reference to the depth-stencil surface; null for a target without one.
    virtual Win32::ComPtr<IDirect3DSurface9> GetDepthStencilSurface() = 0;
};

} // namespace Vl::OrrelD3d9
