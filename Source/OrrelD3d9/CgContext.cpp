#include "OrrelD3d9/CgContext.h"

#include "OrrelD3d9/CgCheck.h"

#include "Cg/cgD3D9.h"

#include <utility>

namespace Vl::OrrelD3d9 {
namespace {

unsigned gDeviceChanges = 0;

// Every change of the layer's device goes through here, so that programs can tell whether one
// happened since they were loaded.
void SetLayerDevice(IDirect3DDevice9* device, const char* function, int line)
{
    cgD3D9SetDevice(device);
    ++gDeviceChanges;
    CheckCg(function, line);
}

} // namespace

CgContext::CgContext(Win32::ComPtr<IDirect3DDevice9> device) : mDevice(std::move(device))
{
    const char* const function = __PRETTY_FUNCTION__;
    SetLayerDevice(mDevice.Get(), function, 434);
    mContext = cgCreateContext();
    CheckCg(function, 437);
}

CgContext::~CgContext()
{
    const char* const function = __PRETTY_FUNCTION__;
    if (cgD3D9GetDevice() == mDevice.Get()) {
        SetLayerDevice(nullptr, function, 464);
    }
    if (mContext) {
        cgDestroyContext(mContext);
        CheckCg(function, 467);
    }
}

void CgContext::MakeCurrent(const char* function) const
{
    // A context without a device has nothing to take over for.
    if (mDevice && cgD3D9GetDevice() != mDevice.Get()) {
        SetLayerDevice(mDevice.Get(), function, 434);
    }
}

unsigned CgContext::GetDeviceChanges() { return gDeviceChanges; }

} // namespace Vl::OrrelD3d9
