#pragma once
// The Cg context of the program back end together with the Direct3D 9 device it is bound to.
// Shared by the compiler and by every program compiled in it, so that a program the engine keeps
// in its process-wide state (box drawing, overlay programs) never outlives its context: the
// context goes with its last user, whichever of the device and the programs that is.
//
// The runtime's Direct3D 9 layer works on one device at a time for the whole process. With more
// than one rendering device, each context takes the layer over for its own device before its
// programs are used (MakeCurrent); the layer then drops or rebuilds the programs of the device it
// served before, and each program loads itself again when it finds itself dropped.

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

    // Binds the layer to this context's device when another device (or none) holds it; failures
    // are logged under function. Cheap when the device already holds it.
    void MakeCurrent(const char* function) const;
    // How often any context has changed the layer's device in this process: a program loaded
    // at an earlier count may have been unloaded since.
    static unsigned GetDeviceChanges();

private:
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    CGcontext mContext = nullptr;
};

} // namespace Vl::OrrelD3d9
