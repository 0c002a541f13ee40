#pragma once
// The capability record a rendering device answers from GetCaps.

#include <string>

namespace Vl::Orrel::Rendering {

// Filled by IDevice::Initialize and kept current by IDevice::Resize. Field order is fixed.
struct DeviceCaps {
    int MaxTextureWidth = 0;   // largest texture width, pixels
    int MaxTextureHeight = 0;  // largest texture height, pixels
    int MaxVolumeExtent = 0;   // largest volume-texture extent
    int MaxVertexIndex = 0;    // largest vertex count of one vertex buffer or stream
    int MaxPrimitiveCount = 0; // largest primitive count of one hardware draw call
    int MaxStreams = 0;        // hardware vertex streams: bounds the elements of a declaration
    std::string Description;   // "[" device "][" adapter "][" driver "]"
    int Reserved = 0;          // kept in the record's layout; the Direct3D 9 device leaves it 0
    int PixelShaderLevel = 0;  // 0 none usable, 1 version 1.1 to 1.x, 2 version 2.x
    int VertexShaderLevel = 0; // the same scale; version 1.0 counts as 0
    int Width = 0;             // back-buffer width, pixels
    int Height = 0;            // back-buffer height, pixels
    float TexelOffset = 0.0f;  // offset of texel centres in pixels (-0.5 on Direct3D 9)
};

} // namespace Vl::Orrel::Rendering
