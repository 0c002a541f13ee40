#pragma once
// The Cg context of the program back end together with the Direct3D 9 device it is bound to.
// Shared by the compiler and by every program compiled in it, so that a program the engine keeps
// in its process-wide state (box drawing, overlay programs) never outlives its context: the
// context goes with its last user, whichever of the device and the programs that is.

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include "Cg/cg.h"

namespace Vl::OrrelD3d9 {

class CgContext {
public:
    // Binds the Cg Direct3D 9 layer to device and creates the context; failed calls are logged.
    explicit CgContext(Win32::ComPtr<IDirect3DDevice9> device);
    // Unbinds the layer when it is still bound to this context's device (another device may have
    // taken it over since), then destroys the context and every program in it.
    ~CgContext();
    CgContext(const CgContext&) = delete;
    CgContext& operator=(const CgContext&) = delete;

    CGcontext Get() const { return mContext; }
    IDirect3DDevice9* GetDevice() const { return mDevice.Get(); }

private:
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    CGcontext mContext = nullptr;
};

} // namespace Vl::OrrelD3d9
