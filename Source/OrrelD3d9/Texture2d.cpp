/*
 * Holds one Direct3D texture with a full mip chain and fills it on Blit. Each level is built from
 * the image on the host, compared by SameSize with Direct3D's description of that level, and
 * copied by CopyRows into the locked level. With hardware generation, only level 0 is copied and
 * Direct3D fills the rest afterwards.
 */
#include "OrrelD3d9/Texture2d.h"

#include "OrrelD3d9/Formats.h"
#include "OrrelD3d9/Report.h"
#include "OrrelD3d9/TextureUpload.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/MipLevel.h"

namespace Vl::OrrelD3d9 {
namespace {

constexpr const char* Source = "OrrelD3d9\\Texture";

} // namespace

Texture2d::Texture2d(const Win32::ComPtr<IDirect3DDevice9>& device,
                     const Vl::Orrel::Rendering::SurfaceDesc& desc, bool dynamic,
                     D3DFORMAT format, bool autoGenMips)
    : mDevice(device), mDesc(desc), mAutoGenMips(autoGenMips)
{
    const char* const function = __PRETTY_FUNCTION__;
    const DWORD usage =
        (autoGenMips ? D3DUSAGE_AUTOGENMIPMAP : 0) | (dynamic ? D3DUSAGE_DYNAMIC : 0);
    if (mDevice) {
        // Levels 0 asks Direct3D for the whole chain down to 1x1; with D3DUSAGE_AUTOGENMIPMAP it
        // reports one level instead.
        Check(mDevice->CreateTexture(static_cast<UINT>(desc.width), static_cast<UINT>(desc.height),
                                     0, usage, format,
                                     // Direct3D takes no dynamic texture in the managed pool.
                                     dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED,
                                     mTexture.ReleaseAndGetAddressOf(), nullptr),
              function, Source, 75);
    }
    if (!mTexture) {
        Fail(function, Source, 85,
             std::string("Unable to create 2d texture surface with format: ") +
                 GetFormatName(format));
    }
    // For example, a 256x128 texture without hardware generation gets 9 levels, from 256x128 down
    // to 1x1.
    mLevelCount = static_cast<int>(mTexture->GetLevelCount());
}

void Texture2d::Hint(int /*hint*/) {}

int Texture2d::GetCount() const { return 0; }

const Vl::Orrel::Rendering::SurfaceDesc& Texture2d::GetDesc() const { return mDesc; }

void Texture2d::Blit(Vl::Core::Drawing::Surface& image, int /*index*/)
{
    const char* const function = __PRETTY_FUNCTION__;
    // An image of another pixel format returns quietly and leaves the texture's contents as they
    // were.
    if (!mTexture || image.GetFormat() != mDesc.format) {
        return;
    }
    // With hardware generation only level 0 is uploaded; otherwise every level Direct3D made is
    // uploaded, so i runs from 0 to 8 for the 256x128 example.
    const int levels = mAutoGenMips ? 1 : mLevelCount;
    for (int i = 0; i < levels; ++i) {
        const Vl::Core::Drawing::Bitmap level =
            i == 0 ? Vl::Core::Drawing::Bitmap(image)
                   : Vl::Core::Drawing::CreateMipLevel(image, i, false);
        const UINT index = static_cast<UINT>(i);
        D3DSURFACE_DESC levelDesc{};
        Check(mTexture->GetLevelDesc(index, &levelDesc), function, Source, 156);
        // Levels before this one are already uploaded when it throws, so the texture can be left
        // partly rewritten.
        if (!SameSize(levelDesc, level)) {
            Fail(function, Source, 162, "Non compliant mip map levels created.");
        }
        D3DLOCKED_RECT locked{};
        // A refused lock is logged and that level is skipped, and the loop goes on with the next
        // level.
        if (Check(mTexture->LockRect(index, &locked, nullptr, 0), function, Source, 171)) {
            CopyRows(level, locked);
            Check(mTexture->UnlockRect(index), function, Source, 180);
        }
    }
    // The filter is set again on every upload before generation is asked for; GenerateMipSubLevels
    // returns nothing to check.
    if (mAutoGenMips) {
        Check(mTexture->SetAutoGenFilterType(D3DTEXF_LINEAR), function, Source, 186);
        mTexture->GenerateMipSubLevels();
    }
}

Win32::ComPtr<IDirect3DBaseTexture9> Texture2d::GetD3DTexture()
{
    return Win32::ComPtr<IDirect3DBaseTexture9>(mTexture.Get());
}

} // namespace Vl::OrrelD3d9
