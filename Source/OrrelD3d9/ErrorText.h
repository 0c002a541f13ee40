#pragma once
// The text of a Direct3D result code, as every failed call of the device library is logged.

#include "Win32/windows.h"

#include <string>

namespace Vl::OrrelD3d9 {

// "Success!" for a result of 0 or above; otherwise "DirectX/CG error: " followed by the Cg
// runtime's text for the code ("DirectX/CG error: Unspecified failure (E_FAIL).").
std::string GetErrorText(HRESULT result);

} // namespace Vl::OrrelD3d9
