/*
 * Builds a 2D texture as a vector of owned Surface levels that share the texture's reference
 * counts, and answers the level calls by index after checking it against the visible levels. A
 * texture created with autoGen shows only level 0 to the caller but keeps every level.
 * GenerateMipSubLevels fills the lower levels with BoxFilterChain and counts those runs. Each
 * public call runs inside Logged.
 */
#include "D3d9/Texture.h"

#include "D3d9/DeviceLog.h"
#include "D3d9/Formats.h"

#include <algorithm>
#include <cstring>

namespace D3d9 {

inline constexpr IID IID_IDirect3DTexture9 = {0x85C31227, 0x3DE5, 0x4F00,
                                              {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};

UINT FullMipChain(UINT width, UINT height)
{
    UINT levels = 1;
    // Counts halvings of the larger side until it reaches 1: for 256 x 64, the loop steps through
    // 256, 128, ..., 2, which is eight steps, so nine levels. A 0 x 0 size answers 1.
    for (UINT size = std::max(width, height); size > 1; size >>= 1)
        ++levels;
    return levels;
}

void BoxFilterChain(const std::vector<Surface*>& levels)
{
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const Surface& source = *levels[i - 1];
        Surface& target = *levels[i];
        // Stops at the first level whose format is not 32-bit with one-pixel blocks, leaving that
        // level and every level below it untouched.
        if (Formats::Layout(target.Desc().Format).BitsPerPixel != 32 ||
            Formats::Layout(target.Desc().Format).BlockSize != 1)
            return;
        UINT sw = source.Desc().Width, sh = source.Desc().Height;
        for (UINT y = 0; y < target.Desc().Height; ++y)
            for (UINT x = 0; x < target.Desc().Width; ++x) {
                DWORD sum[4] = {0, 0, 0, 0};
                for (UINT dy = 0; dy < 2; ++dy)
                    for (UINT dx = 0; dx < 2; ++dx) {
                        // Clamps to the source's last row and column, so a 1-wide source level
                        // feeding a 1-wide target reads column 0 twice.
                        UINT sx = std::min(2 * x + dx, sw - 1), sy = std::min(2 * y + dy, sh - 1);
                        const BYTE* p = source.Bits() + sy * source.Pitch() + sx * 4;
                        for (int c = 0; c < 4; ++c)
                            sum[c] += p[c];
                    }
                BYTE* q = target.Bits() + y * target.Pitch() + x * 4;
                for (int c = 0; c < 4; ++c)
                    q[c] = static_cast<BYTE>((sum[c] + 2) / 4);
            }
    }
}

Texture::Texture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                 D3DFORMAT format, D3DPOOL pool, bool autoGen)
    : Resource(ObjectKind::Texture, device), mAutoGen(autoGen)
{
    // A static texture in the default pool, a render target or a depth texture cannot be locked.
    bool lockable = !(pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC)) &&
                    !(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL));
    for (UINT i = 0; i < levels; ++i) {
        // Each side halves per level but never drops below 1: 256 x 64 at level 7 is 2 x 1.
        D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0,
                             std::max(1u, width >> i), std::max(1u, height >> i)};
        // Passing this as the container makes the level forward AddRef and Release to the texture;
        // the unique_ptr deletes the level together with the texture.
        mLevels.push_back(std::make_unique<Surface>(device, desc, lockable, this));
    }
}

Texture::~Texture() = default;

bool Texture::Offers(REFIID iid) const { return iid == IID_IDirect3DTexture9; }

DWORD Texture::GetLevelCount() { return VisibleLevels(); }

HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter)
{
    return Logged(DeviceMethod::SetAutoGenFilterType, [&] {
        if (!mAutoGen || filter == D3DTEXF_NONE || filter > D3DTEXF_ANISOTROPIC)
            return D3DERR_INVALIDCALL;
        mFilter = filter;
        return D3D_OK;
    });
}

void Texture::GenerateMipSubLevels()
{
    Logged(DeviceMethod::GenerateMipSubLevels, [&] {
        if (mAutoGen) {
            std::vector<Surface*> levels;
            for (auto& level : mLevels)
                levels.push_back(level.get());
            BoxFilterChain(levels);
            // Counted only when levels were filled; a texture without autoGen answers D3D_OK and
            // changes nothing.
            ++mGenerations;
        }
        return D3D_OK;
    });
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    return Logged(DeviceMethod::GetLevelDesc, [&] {
        // On an autoGen texture only level 0 passes, even though the lower levels exist.
        if (!desc || level >= VisibleLevels())
            return D3DERR_INVALIDCALL;
        *desc = mLevels[level]->Desc();
        return D3D_OK;
    });
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    return Logged(DeviceMethod::GetSurfaceLevel, [&] {
        if (!surface || level >= VisibleLevels())
            return D3DERR_INVALIDCALL;
        *surface = mLevels[level].get();
        (*surface)->AddRef();
        return D3D_OK;
    });
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    return Logged(DeviceMethod::LockRect, [&] {
        if (level >= VisibleLevels())
            return D3DERR_INVALIDCALL;
        return mLevels[level]->Lock(locked, rect, flags);
    });
}

HRESULT Texture::UnlockRect(UINT level)
{
    return Logged(DeviceMethod::UnlockRect, [&] {
        if (level >= VisibleLevels())
            return D3DERR_INVALIDCALL;
        return mLevels[level]->Unlock();
    });
}

} // namespace D3d9
