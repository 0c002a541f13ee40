/*
 * Wraps one Direct3D 9 cube texture that is created in the managed pool at construction. Blit
 * fills one face: it reduces the source image to each level of the chain, checks that level's size
 * against the texture's own, then locks the level and copies rows into it. The level count read at
 * construction bounds every Blit.
 */
#include "OrrelD3d9/CubeTexture.h"

#include "OrrelD3d9/Formats.h"
#include "OrrelD3d9/Report.h"
#include "OrrelD3d9/TextureUpload.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/MipLevel.h"

namespace Vl::OrrelD3d9 {
namespace {

constexpr const char* Source = "OrrelD3d9\\CubeTexture";

} // namespace

CubeTexture::CubeTexture(const Win32::ComPtr<IDirect3DDevice9>& device,
                         const Vl::Orrel::Rendering::SurfaceDesc& desc, bool /*dynamic*/,
                         D3DFORMAT format)
    : mDevice(device), mDesc(desc)
{
    // Kept in a local so that every log entry from here names this constructor.
    const char* const function = __PRETTY_FUNCTION__;
    if (mDevice) {
        // A level count of 0 asks Direct3D for the full mip chain down to 1 x 1. Direct3D restores
        // managed-pool textures itself after a device reset.
        Check(mDevice->CreateCubeTexture(static_cast<UINT>(desc.width), 0, 0, format,
                                         D3DPOOL_MANAGED, mTexture.ReleaseAndGetAddressOf(),
                                         nullptr),
              function, Source, 52);
    }
    // Reached both when the device is null and when creation failed. Fail throws, so mTexture is
    // non-null in the line after.
    if (!mTexture) {
        Fail(function, Source, 62,
             std::string("Unable to create Cube map surface with format: ") +
                 GetFormatName(format));
    }
    mLevelCount = static_cast<int>(mTexture->GetLevelCount());
}

void CubeTexture::Hint(int /*hint*/) {}

int CubeTexture::GetCount() const { return 0; }

const Vl::Orrel::Rendering::SurfaceDesc& CubeTexture::GetDesc() const { return mDesc; }

void CubeTexture::Blit(Vl::Core::Drawing::Surface& image, int face)
{
    const char* const function = __PRETTY_FUNCTION__;
    // With no texture, or with an image format other than the description's, nothing is uploaded
    // and nothing is reported.
    if (!mTexture || image.GetFormat() != mDesc.format) {
        return;
    }
    const auto cubeFace = static_cast<D3DCUBEMAP_FACES>(face);
    for (int i = 0; i < mLevelCount; ++i) {
        // Each level is made from the full image with its own level number, not from the level
        // before it.
        const Vl::Core::Drawing::Bitmap level = Vl::Core::Drawing::CreateMipLevel(image, i, false);
        const UINT index = static_cast<UINT>(i);
        D3DSURFACE_DESC levelDesc{};
        Check(mTexture->GetLevelDesc(index, &levelDesc), function, Source, 115);
        if (!SameSize(levelDesc, level)) {
            Fail(function, Source, 121, "Non compliant mip map levels created.");
        }
        D3DLOCKED_RECT locked{};
        // Unlock runs only after a successful lock. A failed lock skips that level, and the loop
        // goes on with the next one.
        if (Check(mTexture->LockRect(cubeFace, index, &locked, nullptr, 0), function, Source,
                  130)) {
            CopyRows(level, locked);
            Check(mTexture->UnlockRect(cubeFace, index), function, Source, 139);
        }
    }
}

Win32::ComPtr<IDirect3DBaseTexture9> CubeTexture::GetD3DTexture()
{
    return Win32::ComPtr<IDirect3DBaseTexture9>(mTexture.Get());
}

} // namespace Vl::OrrelD3d9
