/*
 * Implements the cube texture over six per-face mip chains of surfaces that are built at
 * construction. Each public call runs through Logged and checks the face and level against the
 * visible levels. Locking and unlocking are forwarded to the level's surface. With automatic mip
 * generation only level 0 is visible, and GenerateMipSubLevels passes each face's full stored
 * chain to BoxFilterChain.
 */
#include "D3d9/CubeTexture.h"

#include "D3d9/DeviceLog.h"
#include "D3d9/Texture.h"

#include <algorithm>

namespace D3d9 {

inline constexpr IID IID_IDirect3DCubeTexture9 = {
    0xFFF32F81, 0xD953, 0x473A, {0x92, 0x23, 0x93, 0xD6, 0x52, 0xAB, 0xA9, 0x3F}};

CubeTexture::CubeTexture(IDirect3DDevice9* device, UINT edge, UINT levels, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool, bool autoGen)
    : Resource(ObjectKind::CubeTexture, device), mAutoGen(autoGen)
{
    // Lockable unless the texture sits in the default pool without D3DUSAGE_DYNAMIC or is a render
    // target or depth-stencil. For example, a dynamic default-pool texture is lockable, while a
    // managed render target is not.
    bool lockable = !(pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC)) &&
                    !(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL));
    for (auto& face : mFaces)
        for (UINT i = 0; i < levels; ++i) {
            // Each level halves the edge but never goes below 1, so an edge of 16 with six levels
            // gives 16, 8, 4, 2, 1, 1.
            UINT size = std::max(1u, edge >> i);
            D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0,
                                 size, size};
            face.push_back(std::make_unique<Surface>(device, desc, lockable, this));
        }
}

CubeTexture::~CubeTexture() = default;

bool CubeTexture::Offers(REFIID iid) const { return iid == IID_IDirect3DCubeTexture9; }

DWORD CubeTexture::GetLevelCount() { return VisibleLevels(); }

HRESULT CubeTexture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter)
{
    return Logged(DeviceMethod::SetAutoGenFilterType, [&] {
        // Only an automatic-mip texture accepts a filter, and only from D3DTEXF_POINT up to
        // D3DTEXF_ANISOTROPIC. On refusal, the previous filter stays.
        if (!mAutoGen || filter == D3DTEXF_NONE || filter > D3DTEXF_ANISOTROPIC)
            return D3DERR_INVALIDCALL;
        mFilter = filter;
        return D3D_OK;
    });
}

void CubeTexture::GenerateMipSubLevels()
{
    Logged(DeviceMethod::GenerateMipSubLevels, [&] {
        // Without automatic mips nothing changes, yet the call is still logged with D3D_OK.
        if (mAutoGen)
            for (auto& face : mFaces) {
                std::vector<Surface*> levels;
                for (auto& level : face)
                    levels.push_back(level.get());
                BoxFilterChain(levels);
            }
        return D3D_OK;
    });
}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    return Logged(DeviceMethod::GetLevelDesc, [&] {
        // Every face is built with the same sizes, so face 0's surface describes the level for all
        // six faces.
        if (!desc || level >= VisibleLevels())
            return D3DERR_INVALIDCALL;
        *desc = mFaces[0][level]->Desc();
        return D3D_OK;
    });
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                       IDirect3DSurface9** surface)
{
    return Logged(DeviceMethod::GetCubeMapSurface, [&] {
        // The surface's public count is raised for the caller, who must release it; the texture
        // still owns the surface through its unique_ptr.
        if (!surface || !Valid(face, level))
            return D3DERR_INVALIDCALL;
        *surface = mFaces[face][level].get();
        (*surface)->AddRef();
        return D3D_OK;
    });
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                              const RECT* rect, DWORD flags)
{
    return Logged(DeviceMethod::LockRect, [&] {
        if (!Valid(face, level))
            return D3DERR_INVALIDCALL;
        // The surface checks the rectangle and flags itself, and its answer becomes the call's
        // answer.
        return mFaces[face][level]->Lock(locked, rect, flags);
    });
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    return Logged(DeviceMethod::UnlockRect, [&] {
        if (!Valid(face, level))
            return D3DERR_INVALIDCALL;
        return mFaces[face][level]->Unlock();
    });
}

} // namespace D3d9
