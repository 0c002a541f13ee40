/*
 * Keeps a surface's pixels in a byte vector of Pitch bytes per row, sized from Formats for the
 * format, width and height. A standalone surface counts its own references and holds a device
 * reference until its final release. A surface made with a container forwards both its public and
 * internal counts to that container, so the container's lifetime governs it. LockRect and
 * UnlockRect log through Logged and then run the unlogged Lock and Unlock, which allow only one
 * lock at a time.
 */
#include "D3d9/Surface.h"

#include "D3d9/DeviceLog.h"
#include "D3d9/Formats.h"

namespace D3d9 {

Surface* Surface::CreateStandalone(IDirect3DDevice9* device, const D3DSURFACE_DESC& desc,
                                   bool lockable)
{
    // The private constructor leaves mContainer null, so this surface counts its own references;
    // mHoldsDevice makes OnFinalRelease give back the device reference taken next.
    auto* surface = new Surface(device, desc, lockable);
    surface->mHoldsDevice = true;
    device->AddRef();
    return surface;
}

Surface::Surface(IDirect3DDevice9* device, const D3DSURFACE_DESC& desc, bool lockable)
    : ComObject(ObjectKind::Surface), mDevice(device), mDesc(desc), mLockable(lockable),
      mPitch(Formats::Pitch(desc.Format, desc.Width)),
      mMemory(static_cast<std::size_t>(mPitch) * Formats::RowCount(desc.Format, desc.Height))
{
}

Surface::Surface(IDirect3DDevice9* device, const D3DSURFACE_DESC& desc, bool lockable,
                 IUnknown* container)
    : ComObject(ObjectKind::Count), mDevice(device), mContainer(container),
      mContainerCount(dynamic_cast<Counted*>(container)), mDesc(desc), mLockable(lockable),
      mPitch(Formats::Pitch(desc.Format, desc.Width)),
      mMemory(static_cast<std::size_t>(mPitch) * Formats::RowCount(desc.Format, desc.Height))
{
}

Surface::~Surface() = default;

HRESULT Surface::QueryInterface(REFIID iid, void** object)
{
    return ComObject::QueryInterface(iid, object);
}

// A contained surface has no count of its own: AddRef and Release on a texture level change the
// texture's count and answer it.
ULONG Surface::AddRef() { return mContainer ? mContainer->AddRef() : ComObject::AddRef(); }

ULONG Surface::Release() { return mContainer ? mContainer->Release() : ComObject::Release(); }

void Surface::AddInternalRef()
{
    // mContainerCount is null when the container is not a Counted; then the surface's own internal
    // count is used even though it has a container.
    if (mContainerCount)
        mContainerCount->AddInternalRef();
    else
        ComObject::AddInternalRef();
}

void Surface::ReleaseInternal()
{
    if (mContainerCount)
        mContainerCount->ReleaseInternal();
    else
        ComObject::ReleaseInternal();
}

void Surface::OnFinalRelease()
{
    if (mHoldsDevice) {
        // Cleared before releasing, so the device reference is given back once even if a final
        // release happens again.
        mHoldsDevice = false;
        mDevice->Release();
    }
}

HRESULT Surface::GetDevice(IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    mDevice->AddRef();
    *device = mDevice;
    return D3D_OK;
}

HRESULT Surface::GetContainer(REFIID iid, void** container)
{
    if (!container)
        return D3DERR_INVALIDCALL;
    // A standalone surface is its own container's child of the device.
    IUnknown* owner = mContainer ? mContainer : mDevice;
    return owner->QueryInterface(iid, container);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc)
{
    return Logged(DeviceMethod::GetDesc, [&] {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = mDesc;
        return D3D_OK;
    });
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    return Logged(DeviceMethod::LockRect, [&] { return Lock(locked, rect, flags); });
}

HRESULT Surface::UnlockRect()
{
    return Logged(DeviceMethod::UnlockRect, [&] { return Unlock(); });
}

HRESULT Surface::Lock(D3DLOCKED_RECT* locked, const RECT* rect, DWORD)
{
    if (!locked || !mLockable || mLocked)
        return D3DERR_INVALIDCALL;
    LONG left = 0, top = 0;
    if (rect) {
        LONG block = static_cast<LONG>(Formats::Layout(mDesc.Format).BlockSize);
        // The rectangle must be non-empty, lie inside the surface and start on a block boundary;
        // with block size 4, left 6 fails and left 8 passes.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
            rect->top >= rect->bottom || rect->right > static_cast<LONG>(mDesc.Width) ||
            rect->bottom > static_cast<LONG>(mDesc.Height) || rect->left % block != 0 ||
            rect->top % block != 0)
            return D3DERR_INVALIDCALL;
        left = rect->left;
        // top becomes a row of blocks: with block size 4, top 8 starts at stored row 2, that is 2
        // * pitch bytes in.
        top = rect->top / block;
    }
    locked->Pitch = static_cast<INT>(mPitch);
    locked->pBits = mMemory.data() + static_cast<std::size_t>(top) * mPitch +
                    Formats::RowBytes(mDesc.Format, static_cast<UINT>(left));
    mLocked = true;
    return D3D_OK;
}

HRESULT Surface::Unlock()
{
    if (!mLocked)
        return D3DERR_INVALIDCALL;
    mLocked = false;
    return D3D_OK;
}

} // namespace D3d9
