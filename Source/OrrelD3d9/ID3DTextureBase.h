#pragma once
// An engine texture of this plug-in that gives access to its Direct3D texture.

#include "Orrel/Rendering/ITexture.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

namespace Vl::OrrelD3d9 {

class ID3DTextureBase : public Vl::Orrel::Rendering::ITexture {
public:
    // A counted reference to the Direct3D texture; the caller's holder releases it.
    virtual Win32::ComPtr<IDirect3DBaseTexture9> GetD3DTexture() = 0;
};

} // namespace Vl::OrrelD3d9
