#pragma once
// A vertex as the vertex stage leaves it: the clip-space position followed by the varyings (the
// vertex program's other outputs, in the order of VaryingLayout), all float4, in one array so
// that clipping and interpolation treat them alike.

#include "D3d9/ShaderCode.h"

#include <vector>

namespace D3d9::Raster {

// Varyings a vertex carries besides its position; further outputs are dropped.
constexpr int MaxVaryings = 16;

struct ClipVertex {
    float Data[(1 + MaxVaryings) * 4]; // Data[0..3]: position x, y, z, w; then the varyings
    float PointSize;

    float* Position() { return Data; }
    const float* Position() const { return Data; }
    const float* Varying(int index) const { return Data + 4 * (index + 1); }
};

// The vertex stage's vertices of a draw are packed, as many floats each as the draw uses: the
// floats of Data that carry the position and the varyings (4 * (1 + varyings)), then the point
// size.
inline int PackedStride(int floats) { return floats + 1; }

// The semantics of the varyings, index by index.
using VaryingLayout = std::vector<ShaderSemantic>;

} // namespace D3d9::Raster
