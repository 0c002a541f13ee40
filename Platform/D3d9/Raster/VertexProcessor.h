#pragma once
// The vertex stage of a draw: reads each vertex the draw uses from the streams as the
// declaration describes it, runs the vertex program four vertices at a time and keeps the
// clip-space position, the point size and the varyings. Declaration elements reach program
// inputs by usage and usage index; shorter elements are expanded with (0, 0, 0, 1).

#include "D3d9/DeviceState.h"
#include "D3d9/Raster/ClipVertex.h"

#include <functional>
#include <memory>
#include <vector>

namespace D3d9::Raster {

class DrawRunners;
class TileScheduler;

class VertexProcessor {
public:
    // runners: the vertex program's, one per worker of the scheduler. layout: the
    // varyings to keep (semantics of program outputs). pointSize: used when the program writes
    // no PSIZE.
    VertexProcessor(const DeviceState& state, DrawRunners& runners, const VaryingLayout& layout,
                    float pointSize);

    // Called on the worker that processed them with a range [begin, end) of finished vertices,
    // so later per-vertex work runs while they are still in its cache.
    using Done = std::function<void(int begin, int end)>;

    // Floats of each packed vertex Process writes (see PackedStride).
    int Stride() const { return mStride; }

    // Processes vertices [first, first + count) of the streams; vertex first + i lands packed
    // at out + i * Stride().
    void Process(UINT first, UINT count, float* out, TileScheduler& scheduler,
                 const Done& done = nullptr);

    // The four components of one declaration element of type at data (unknown types: 0, 0, 0,
    // 1); answers the number of components the type has.
    static int Decode(BYTE type, const BYTE* data, float out[4]);

private:
    struct Input {
        const BYTE* Base;  // the stream's memory at its offset and the element's
        UINT Stride;
        BYTE Type;
        int Binding;
    };

    void RunBatch(ShaderRunner& runner, UINT first, UINT index, int count, float* out) const;
    // Copies output binding of lanes [0, count) to floats offset..offset + 3 of the packed
    // vertices at out.
    void ReadOutput(const ShaderRunner& runner, int binding, int count, float* out,
                    int offset) const;

    DrawRunners& mRunners;
    std::vector<Input> mInputs;
    std::vector<int> mVaryingOutput; // runner output of each varying, -1 for none
    int mPositionOutput = -1;
    int mPointSizeOutput = -1;
    float mPointSize;
    int mStride = 0;
};

} // namespace D3d9::Raster
