#pragma once
// Draws one accepted draw call with the device's state: vertex stage, primitive assembly, setup
// and binning to tiles, then the tiles of the target, each stage spread over the workers of
// TileScheduler::Shared().

#include "D3d9/DeviceState.h"

namespace D3d9::Raster {

class Renderer {
public:
    // Size of the square tiles the target is split into (even, so 2 x 2 blocks never straddle).
    static constexpr int TileSize = 32;

    // Draws the call into render target 0 and the depth-stencil surface. Answers the pixels that
    // passed the depth and stencil tests. A bound shader whose code the device cannot run draws
    // nothing; without a bound shader the fixed-function fallback (FixedFunction.h) draws.
    static DWORD Draw(const DeviceState& state, const DrawCall& call);
};

} // namespace D3d9::Raster
