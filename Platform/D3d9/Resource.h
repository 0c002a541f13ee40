#pragma once
// Base of the device's resources and shader objects: keeps its device alive while the caller
// holds the object (a public reference, given back at the final Release), and answers GetDevice.

#include "D3d9/ComObject.h"
#include "D3d9/d3d9.h"

#include <utility>

namespace D3d9 {

template <class Interface>
class Resource : public ComObject<Interface> {
public:
    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        mDevice->AddRef();
        *device = mDevice;
        return D3D_OK;
    }

    // The device that made the object.
    IDirect3DDevice9* Owner() const { return mDevice; }

protected:
    Resource(ObjectKind kind, IDirect3DDevice9* device) : ComObject<Interface>(kind), mDevice(device)
    {
        mDevice->AddRef();
    }
    void OnFinalRelease() override
    {
        if (IDirect3DDevice9* device = std::exchange(mHeld, nullptr))
            device->Release();
    }

    IDirect3DDevice9* mDevice;

private:
    IDirect3DDevice9* mHeld = mDevice;
};

} // namespace D3d9
