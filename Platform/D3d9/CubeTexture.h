/*
 * Declares the cube texture as six per-face vectors of owned surfaces, indexed by face and then by
 * level. An automatic-mip flag hides every level but the top one from the public methods, while
 * StoredLevels and Level still reach the whole chain.
 */
#pragma once
// A cube texture: six faces, each with its mip chain in memory.

#include "D3d9/Resource.h"
#include "D3d9/Surface.h"

#include <array>
#include <memory>
#include <vector>

namespace D3d9 {

class CubeTexture final : public Resource<IDirect3DCubeTexture9> {
public:
    CubeTexture(IDirect3DDevice9* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                D3DPOOL pool, bool autoGen);
    ~CubeTexture() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override;
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return mFilter; }
    void GenerateMipSubLevels() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                              IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

    // Counts every stored level, including those hidden by automatic mips. Level indexes the chain
    // without checks, so the face and level must be in range.
    UINT StoredLevels() const { return static_cast<UINT>(mFaces[0].size()); }
    Surface& Level(D3DCUBEMAP_FACES face, UINT level) { return *mFaces[face][level]; }

protected:
    bool Offers(REFIID iid) const override;

private:
    // With automatic mips, callers see one level whatever number was stored.
    UINT VisibleLevels() const { return mAutoGen ? 1 : StoredLevels(); }
    bool Valid(D3DCUBEMAP_FACES face, UINT level) const
    {
        // Faces 0 to 5, positive X to negative Z, are accepted, and only visible levels.
        return face <= D3DCUBEMAP_FACE_NEGATIVE_Z && level < VisibleLevels();
    }

    std::array<std::vector<std::unique_ptr<Surface>>, 6> mFaces;
    bool mAutoGen;
    // Starts linear and changes only through SetAutoGenFilterType.
    D3DTEXTUREFILTERTYPE mFilter = D3DTEXF_LINEAR;
};

} // namespace D3d9
