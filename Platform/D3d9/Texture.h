#pragma once
// A 2D texture with its mip chain in memory, level i being max(1, size >> i) on each side. A
// texture that generates its own mip levels shows the caller one level and fills the others on
// GenerateMipSubLevels.

#include "D3d9/Resource.h"
#include "D3d9/Surface.h"

#include <memory>
#include <vector>

namespace D3d9 {

class Texture final : public Resource<IDirect3DTexture9> {
public:
    // levels: the full number of levels kept; autoGen: the caller sees level 0 only.
    Texture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
            D3DFORMAT format, D3DPOOL pool, bool autoGen);
    ~Texture() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override;
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return mFilter; }
    void GenerateMipSubLevels() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    // Every level kept, generated ones included (for sampling).
    UINT StoredLevels() const { return static_cast<UINT>(mLevels.size()); }
    Surface& Level(UINT level) { return *mLevels[level]; }
    // Number of GenerateMipSubLevels calls that generated levels.
    int Generations() const { return mGenerations; }

protected:
    bool Offers(REFIID iid) const override;

private:
    UINT VisibleLevels() const { return mAutoGen ? 1 : StoredLevels(); }

    std::vector<std::unique_ptr<Surface>> mLevels;
    bool mAutoGen;
    D3DTEXTUREFILTERTYPE mFilter = D3DTEXF_LINEAR;
    int mGenerations = 0;
};

// The number of levels of a full chain for the size: log2 of the larger side, plus one.
UINT FullMipChain(UINT width, UINT height);
// Fills each level below the first from the one above by averaging 2 x 2 pixels; 32-bit formats
// only (other formats keep their levels as they are).
void BoxFilterChain(const std::vector<Surface*>& levels);

} // namespace D3d9
