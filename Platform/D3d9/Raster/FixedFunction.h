#pragma once
// The programs the device runs when none is bound. The engine always binds programs; these keep
// a draw without them simple and predictable: the vertex stage passes the position (POSITION or
// POSITIONT, taken as clip-space x, y, z, w) and the diffuse colour (COLOR0, white when the
// declaration has none) through; the pixel stage outputs the interpolated diffuse colour.

#include "D3d9/ShaderCode.h"

#include <memory>

namespace D3d9::Raster {

class FixedFunction {
public:
    static std::unique_ptr<ShaderRunner> CreateVertexRunner();
    static std::unique_ptr<ShaderRunner> CreatePixelRunner();
};

} // namespace D3d9::Raster
