#pragma once
// The installed DirectX version, from the DirectX diagnostic object or, when that cannot tell,
// from the file versions of the DirectX system libraries.

#include <string>

namespace Vl::OrrelD3d9 {

// Answers ((major * 256 + minor) * 256) + letter number (a = 1 .. z = 26, 0 for none): 9.0 is
// 0x90000, 8.1a 0x80101. text receives "9.0" or "9.0c" (at most 19 characters). Never fails: a
// machine without any of the libraries answers 0 and "0.0".
unsigned int GetDxVersion(std::string& text);

} // namespace Vl::OrrelD3d9
