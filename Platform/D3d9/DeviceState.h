#pragma once
// Everything a device keeps between calls, as the rasteriser reads it when it draws: render and
// sampler states, textures per stage, streams, indices, declaration, shaders and their constant
// registers, targets, viewport and clip planes. Bound objects are held by internal references.

#include "D3d9/ComObject.h"
#include "D3d9/d3d9.h"

#include <array>
#include <vector>

namespace D3d9 {

// Pixel samplers 0..15, then the four vertex texture samplers (D3DVERTEXTEXTURESAMPLER0..3).
constexpr UINT SamplerCount = 20;
constexpr UINT StreamCount = 16;
constexpr UINT RenderTargetCount = 4;

struct StreamBinding {
    Bound<IDirect3DVertexBuffer9> Buffer;
    UINT Offset = 0;
    UINT Stride = 0;
};

struct DeviceState {
    std::array<DWORD, D3DRS_COUNT> RenderStates{};
    std::array<std::array<DWORD, D3DSAMP_COUNT>, SamplerCount> SamplerStates{};
    std::array<Bound<IDirect3DBaseTexture9>, SamplerCount> Textures;
    std::array<StreamBinding, StreamCount> Streams;
    Bound<IDirect3DIndexBuffer9> Indices;
    Bound<IDirect3DVertexDeclaration9> Declaration;
    Bound<IDirect3DVertexShader9> VertexShader;
    Bound<IDirect3DPixelShader9> PixelShader;
    std::vector<std::array<float, 4>> VertexConstants;
    std::vector<std::array<float, 4>> PixelConstants;
    std::array<Bound<IDirect3DSurface9>, RenderTargetCount> RenderTargets;
    Bound<IDirect3DSurface9> DepthStencil;
    D3DVIEWPORT9 Viewport{};
    std::vector<std::array<float, 4>> ClipPlanes;
    bool InScene = false;
};

// One draw as the device accepted it (after every check), in call order.
struct DrawCall {
    D3DPRIMITIVETYPE Type;
    bool Indexed;
    INT BaseVertexIndex;  // indexed draws
    UINT MinVertexIndex;  // indexed draws
    UINT NumVertices;     // vertices the draw reads
    UINT Start;           // first index (indexed) or first vertex
    UINT PrimitiveCount;
};

// The last frame Present showed: a copy of the back buffer.
struct PresentedFrame {
    UINT Width = 0;
    UINT Height = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    UINT Pitch = 0;
    std::vector<BYTE> Pixels;  // Height rows of Pitch bytes
    int Number = 0;            // 1 for the first Present, 0 before any
};

} // namespace D3d9
