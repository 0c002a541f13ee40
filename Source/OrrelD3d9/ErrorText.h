#pragma once
// The text of a Direct3D result code, as every failed call of the device library is logged.

#include "Win32/windows.h"

#include <string>

namespace Vl::OrrelD3d9 {

// "Success!" for a result of 0 or above; otherwise "DirectX/CG error: " followed by the code's
// name and its value in hexadecimal ("DirectX/CG error: D3DERR_INVALIDCALL (0x8876086C)"), or
// "unknown error" and the value for a code without a name.
std::string GetErrorText(HRESULT result);

} // namespace Vl::OrrelD3d9
