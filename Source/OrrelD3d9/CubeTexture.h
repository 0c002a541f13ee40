#pragma once
// A cube map in the managed pool: six square faces, each with its mip chain. Each Blit uploads
// one face, every level reduced from the image.

#include "OrrelD3d9/ID3DTextureBase.h"

#include "Orrel/Rendering/SurfaceDesc.h"

namespace Vl::OrrelD3d9 {

class CubeTexture : public ID3DTextureBase {
public:
    // Creates the Direct3D cube texture with the description's width as edge length and a full
    // chain; dynamic has no effect. Throws Vl::Core::Debug::Exception "Unable to create Cube map
    // surface with format: <name>" when Direct3D makes none.
    CubeTexture(const Win32::ComPtr<IDirect3DDevice9>& device,
                const Vl::Orrel::Rendering::SurfaceDesc& desc, bool dynamic, D3DFORMAT format);

    void Hint(int hint) override;
    int GetCount() const override;
    const Vl::Orrel::Rendering::SurfaceDesc& GetDesc() const override;
    // Uploads the image into every level of face `face` (0..5, the Direct3D face numbering). An
    // image in another pixel format is ignored; a face outside 0..5 is refused by Direct3D and
    // logged; a level whose size differs throws "Non compliant mip map levels created.".
    void Blit(Vl::Core::Drawing::Surface& image, int face) override;
    Win32::ComPtr<IDirect3DBaseTexture9> GetD3DTexture() override;

    int GetLevelCount() const { return mLevelCount; }

private:
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    Vl::Orrel::Rendering::SurfaceDesc mDesc;
    Win32::ComPtr<IDirect3DCubeTexture9> mTexture;
    int mLevelCount = 0;
};

} // namespace Vl::OrrelD3d9
