#pragma once
// The description of a surface: back buffer, texture or render target.

#include "Core/Drawing/PixelFormat.h"

namespace Vl::Orrel::Rendering {

// The values of SurfaceDesc::type (SurfaceType::Texture converts to int). 3 and 4 are not used.
struct SurfaceType {
    enum Value : int {
        BackBuffer = 0,           // the argument of IDevice::Initialize
        Texture = 1,              // 2D (kind 1) or cube map (kind 6)
        DisplacementTexture = 2,  // displacement-map texture
        RenderTarget = 5,         // render-target texture
        DepthStencil = 6,         // depth-stencil surface
        RenderTargetWithDepth = 7, // render-target texture with its own depth-stencil surface
        SignedTexture = 8         // texture in a signed (bump-map) format; kind as for Texture
    };
};

// Every field defaults to 0 (a zero PixelFormat is the empty format); builders set only what
// they need. Field order is fixed.
struct SurfaceDesc {
    int type = 0;                          // a SurfaceType value
    Vl::Core::Drawing::PixelFormat format; // pixel layout of the colour data
    int width = 0;                         // pixels
    int height = 0;                        // pixels
    int depthBits = 0;                     // depth bits wanted with the surface
    int stencilBits = 0;                   // stencil bits wanted with the surface
    int multiSample = 0;                   // multisample level, 0 none; falls back to lower ones
};

} // namespace Vl::Orrel::Rendering
