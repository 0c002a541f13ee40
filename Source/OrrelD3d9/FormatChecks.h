#pragma once
// Capability checks against the Direct3D object: the formats the hardware accepts for a kind of
// surface, the multisample type to use, and the graphics vendor test.

#include "D3d9/d3d9.h"

#include <vector>

namespace Vl::Orrel::Rendering {
struct DeviceCaps;
}

namespace Vl::OrrelD3d9 {

// The formats of the fixed lists that the adapter's HAL device accepts with adapterFormat for a
// surface type, in list order; a format passes only when every check answers exactly D3D_OK.
// Type 0 (back buffer): render target with post-pixel-shader blending that the display format
// can present (windowed or not). Types 1 and 8: textures of the kind (1 2D, 6 cube, other
// numbers volume). Type 2: displacement maps. Type 5: render-target textures. Types 6 and 7:
// depth-stencil formats that match renderTargetFormat. Every other type: none.
std::vector<D3DFORMAT> GetSupportedFormats(int surfaceType, IDirect3D9& direct3d, UINT adapter,
                                           D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, bool windowed,
                                           int kind);

// The multisample type to use for a surface format: from the list index startIndex (clamped to
// 0..15) down, the first type the HAL device accepts; D3DMULTISAMPLE_NONE (index 0) is answered
// without asking.
D3DMULTISAMPLE_TYPE FindMultiSampleType(IDirect3D9& direct3d, UINT adapter, D3DFORMAT format,
                                        bool windowed, int startIndex);

// Graphics vendors the device tests for.
enum Vendor { VendorAti = 0, VendorNvidia = 1 };

// True when the caps' Description names the vendor as a whole word, in any case: "ati" or
// "radeon" for ATI, "nvidia" for Nvidia. Words are runs of letters, so "Corporation" or
// "Emulation" name no vendor while "[ATI Technologies]" and "RADEON9700" do. Other vendor
// numbers give false.
bool IsVendor(int vendor, const Vl::Orrel::Rendering::DeviceCaps& caps);

} // namespace Vl::OrrelD3d9
