#pragma once
// The state of the runtime's Direct3D 9 layer (cgD3D9.h): the device it is bound to, the loaded
// programs with their device shaders, which programs are bound, and the last result. One per
// process, like the runtime's own handle bookkeeping.

#include "Cg/ProgramBinding.h"
#include "Cg/cg.h"
#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include <map>
#include <memory>

namespace Cg {

class Program;

class D3d9Layer {
public:
    // The one layer; made on first use, when it also starts listening for destroyed programs.
    static D3d9Layer& Get();

    // Unloads every program, then holds a reference to the new device (null: none).
    void SetDevice(IDirect3DDevice9* device);
    IDirect3DDevice9* GetDevice() const { return mDevice.Get(); }

    // Records a call's result for cgD3D9GetLastError and answers it.
    HRESULT Record(HRESULT result);
    HRESULT GetLastError() const { return mLastError; }

    CGprofile LatestVertexProfile() const;
    CGprofile LatestPixelProfile() const;
    // Constant registers the device offers programs of that kind (0 without a device).
    int ConstantRegisterLimit(bool vertex) const;

    // Creates (again) the device shader of a program; needs a device.
    HRESULT Load(Program& program, bool shadowing);
    // Drops the program's device state; false when it was not loaded.
    bool Unload(const Program& program);
    // The program's state, or null when it is not loaded.
    ProgramBinding* Find(const Program& program);

    // Puts the program on the device and remembers it as the bound one of its kind.
    HRESULT Bind(Program& program);
    // Whether values set now must go to the device at once: a loaded program that is bound, or
    // one whose values are not shadowed.
    bool WritesThrough(const Program& program);

private:
    D3d9Layer();

    Win32::ComPtr<IDirect3DDevice9> mDevice;
    std::map<const Program*, std::unique_ptr<ProgramBinding>> mBindings;
    const Program* mBoundVertex = nullptr;
    const Program* mBoundPixel = nullptr;
    HRESULT mLastError = D3D_OK;
};

} // namespace Cg
