#pragma once
// A surface in memory: a standalone render target or depth-stencil surface, a back buffer, or
// one level (one face) of a texture. A surface that belongs to a container (a texture, or the
// device for its back buffer and automatic depth buffer) shares the container's reference counts,
// as on the platform: GetSurfaceLevel adds a reference to the texture.

#include "D3d9/ComObject.h"
#include "D3d9/d3d9.h"

#include <vector>

namespace D3d9 {

class Surface final : public ComObject<IDirect3DSurface9> {
public:
    // A standalone surface, one public reference, holding a reference on the device.
    static Surface* CreateStandalone(IDirect3DDevice9* device, const D3DSURFACE_DESC& desc,
                                     bool lockable);
    // A surface owned by container (whose counts it shares); the owner deletes it.
    Surface(IDirect3DDevice9* device, const D3DSURFACE_DESC& desc, bool lockable,
            IUnknown* container);
    ~Surface() override;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    void AddInternalRef() override;
    void ReleaseInternal() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetContainer(REFIID iid, void** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    // The same lock and unlock without a log entry, for the texture that owns the level.
    HRESULT Lock(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT Unlock();

    // Direct access for the device (clear, present, draw).
    const D3DSURFACE_DESC& Desc() const { return mDesc; }
    BYTE* Bits() { return mMemory.data(); }
    const BYTE* Bits() const { return mMemory.data(); }
    UINT Pitch() const { return mPitch; }
    bool IsLocked() const { return mLocked; }
    IDirect3DDevice9* Owner() const { return mDevice; }

private:
    Surface(IDirect3DDevice9* device, const D3DSURFACE_DESC& desc, bool lockable);
    void OnFinalRelease() override;

    IDirect3DDevice9* mDevice;
    IUnknown* mContainer = nullptr;
    Counted* mContainerCount = nullptr;
    bool mHoldsDevice = false;
    D3DSURFACE_DESC mDesc;
    bool mLockable;
    bool mLocked = false;
    UINT mPitch;
    std::vector<BYTE> mMemory;
};

} // namespace D3d9
