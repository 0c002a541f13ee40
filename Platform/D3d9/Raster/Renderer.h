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

    // Whether draws test depth and stencil before the pixel program where its results cannot
    // change a pixel's fate (on by default; the pictures and counts are the same either way).
    // Tests turn it off to compare with testing after the program. Not to be called during a
    // draw.
    static void SetEarlyDepth(bool on);
};

} // namespace D3d9::Raster
