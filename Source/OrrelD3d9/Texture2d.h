#pragma once
// A 2D texture with its mip chain in the managed pool (the default pool when dynamic). Images arrive through Blit: level 0 is the
// image itself and every smaller level is reduced from it, unless the hardware generates the
// levels below the top.

#include "OrrelD3d9/ID3DTextureBase.h"

#include "Orrel/Rendering/SurfaceDesc.h"

namespace Vl::OrrelD3d9 {

class Texture2d : public ID3DTextureBase {
public:
    // Creates the Direct3D texture (a full chain; dynamic adds D3DUSAGE_DYNAMIC, autoGenMips
    // D3DUSAGE_AUTOGENMIPMAP). Throws Vl::Core::Debug::Exception "Unable to create 2d texture
    // surface with format: <name>" when Direct3D makes none.
    Texture2d(const Win32::ComPtr<IDirect3DDevice9>& device,
              const Vl::Orrel::Rendering::SurfaceDesc& desc, bool dynamic, D3DFORMAT format,
              bool autoGenMips);

    void Hint(int hint) override;
    int GetCount() const override;
    const Vl::Orrel::Rendering::SurfaceDesc& GetDesc() const override;
    // Uploads every level the caller sees (one with hardware generation, which then fills the
    // rest). An image in another pixel format is ignored; a level whose size differs from
    // Direct3D's throws "Non compliant mip map levels created.". The index is not used.
    void Blit(Vl::Core::Drawing::Surface& image, int index) override;
    Win32::ComPtr<IDirect3DBaseTexture9> GetD3DTexture() override;

    // Levels Direct3D made (1 with hardware generation).
    int GetLevelCount() const { return mLevelCount; }
    bool GeneratesMips() const { return mAutoGenMips; }

private:
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    Vl::Orrel::Rendering::SurfaceDesc mDesc;
    Win32::ComPtr<IDirect3DTexture9> mTexture;
    int mLevelCount = 0;
    bool mAutoGenMips = false;
};

} // namespace Vl::OrrelD3d9
