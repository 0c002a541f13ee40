#include "OrrelD3d9/CgContext.h"

#include "OrrelD3d9/CgCheck.h"

#include "Cg/cgD3D9.h"

#include <utility>

namespace Vl::OrrelD3d9 {

CgContext::CgContext(Win32::ComPtr<IDirect3DDevice9> device) : mDevice(std::move(device))
{
    const char* const function = __PRETTY_FUNCTION__;
    cgD3D9SetDevice(mDevice.Get());
    CheckCg(function, 434);
    mContext = cgCreateContext();
    CheckCg(function, 437);
}

CgContext::~CgContext()
{
    const char* const function = __PRETTY_FUNCTION__;
    if (cgD3D9GetDevice() == mDevice.Get()) {
        cgD3D9SetDevice(nullptr);
        CheckCg(function, 464);
    }
    if (mContext) {
        cgDestroyContext(mContext);
        CheckCg(function, 467);
    }
}

} // namespace Vl::OrrelD3d9
