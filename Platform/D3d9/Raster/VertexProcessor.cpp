#include "D3d9/Raster/VertexProcessor.h"

#include "D3d9/Raster/TileScheduler.h"
#include "D3d9/Raster/Unaligned.h"
#include "D3d9/VertexBuffer.h"
#include "D3d9/VertexDeclaration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace D3d9::Raster {
namespace {

// Vertices per job: a multiple of the runner's lanes, large enough to amortise the job.
constexpr UINT ChunkVertices = 256;

float Half(WORD h)
{
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    float value = exponent == 0    ? std::ldexp(float(mantissa), -24)
                  : exponent == 31 ? (mantissa ? NAN : INFINITY)
                                   : std::ldexp(float(mantissa | 0x400), exponent - 25);
    return (h >> 15) ? -value : value;
}

int Find(const ShaderRunner& runner, bool outputs, int usage, int index)
{
    const int count = outputs ? runner.OutputCount() : runner.InputCount();
    for (int i = 0; i < count; ++i) {
        const ShaderSemantic s = outputs ? runner.Output(i) : runner.Input(i);
        if (s.Usage == usage && s.UsageIndex == index)
            return i;
    }
    return -1;
}

} // namespace

int VertexProcessor::Decode(BYTE type, const BYTE* p, float out[4])
{
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4: {
        const int n = type - D3DDECLTYPE_FLOAT1 + 1;
        std::memcpy(out, p, sizeof(float) * size_t(n));
        return n;
    }
    case D3DDECLTYPE_D3DCOLOR:
        out[0] = p[2] / 255.0f;
        out[1] = p[1] / 255.0f;
        out[2] = p[0] / 255.0f;
        out[3] = p[3] / 255.0f;
        return 4;
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
        for (int k = 0; k < 4; ++k)
            out[k] = type == D3DDECLTYPE_UBYTE4 ? float(p[k]) : p[k] / 255.0f;
        return 4;
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_SHORT4N: {
        const int n = (type == D3DDECLTYPE_SHORT2 || type == D3DDECLTYPE_SHORT2N) ? 2 : 4;
        const bool normalised = type == D3DDECLTYPE_SHORT2N || type == D3DDECLTYPE_SHORT4N;
        for (int k = 0; k < n; ++k) {
            const float v = float(Load<std::int16_t>(p + 2 * k));
            out[k] = normalised ? std::max(v / 32767.0f, -1.0f) : v;
        }
        return n;
    }
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_USHORT4N: {
        const int n = type == D3DDECLTYPE_USHORT2N ? 2 : 4;
        for (int k = 0; k < n; ++k)
            out[k] = Load<WORD>(p + 2 * k) / 65535.0f;
        return n;
    }
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N: {
        const DWORD v = Load<DWORD>(p);
        for (int k = 0; k < 3; ++k) {
            const DWORD raw = (v >> (10 * k)) & 0x3FF;
            if (type == D3DDECLTYPE_UDEC3) {
                out[k] = float(raw);
            } else {
                const int s = raw & 0x200 ? int(raw) - 1024 : int(raw);
                out[k] = std::max(float(s) / 511.0f, -1.0f);
            }
        }
        return 3;
    }
    case D3DDECLTYPE_FLOAT16_2:
    case D3DDECLTYPE_FLOAT16_4: {
        const int n = type == D3DDECLTYPE_FLOAT16_2 ? 2 : 4;
        for (int k = 0; k < n; ++k)
            out[k] = Half(Load<WORD>(p + 2 * k));
        return n;
    }
    default: return 0;
    }
}

VertexProcessor::VertexProcessor(const DeviceState& state,
                                 std::vector<std::unique_ptr<ShaderRunner>>& runners,
                                 const VaryingLayout& layout, float pointSize)
    : mRunners(runners), mPointSize(pointSize)
{
    const ShaderRunner& runner = *runners.front();
    auto* declaration = static_cast<VertexDeclaration*>(state.Declaration.Get());
    for (const D3DVERTEXELEMENT9& e : declaration->Elements()) {
        const int binding = Find(runner, false, e.Usage, e.UsageIndex);
        if (binding < 0)
            continue;
        const StreamBinding& stream = state.Streams[e.Stream];
        auto* buffer = static_cast<VertexBuffer*>(stream.Buffer.Get());
        mInputs.push_back({buffer->Memory().data() + stream.Offset + e.Offset, stream.Stride,
                           e.Type, binding});
    }
    // Inputs the declaration does not feed read (0, 0, 0, 1) on every lane.
    for (int binding = 0; binding < runner.InputCount(); ++binding) {
        const bool fed = std::any_of(mInputs.begin(), mInputs.end(),
                                     [&](const Input& input) { return input.Binding == binding; });
        if (!fed)
            for (auto& each : runners)
                for (int lane = 0; lane < each->Width(); ++lane)
                    each->SetInput(lane, binding, nullptr, 0);
    }
    mPositionOutput = Find(runner, true, D3DDECLUSAGE_POSITION, 0);
    if (mPositionOutput < 0)
        mPositionOutput = Find(runner, true, D3DDECLUSAGE_POSITIONT, 0);
    mPointSizeOutput = Find(runner, true, D3DDECLUSAGE_PSIZE, 0);
    for (const ShaderSemantic& s : layout)
        mVaryingOutput.push_back(Find(runner, true, s.Usage, s.UsageIndex));
}

std::vector<ClipVertex> VertexProcessor::Process(UINT first, UINT count,
                                                 TileScheduler& scheduler)
{
    std::vector<ClipVertex> vertices(count);
    const int chunks = int((count + ChunkVertices - 1) / ChunkVertices);
    scheduler.Run(chunks, [&](int chunk, int worker) {
        ShaderRunner& runner = *mRunners[size_t(worker)];
        const UINT width = UINT(runner.Width());
        const UINT begin = UINT(chunk) * ChunkVertices;
        const UINT end = std::min(count, begin + ChunkVertices);
        for (UINT i = begin; i < end; i += width)
            RunBatch(runner, first, i, int(std::min(width, end - i)), vertices.data() + i);
    });
    return vertices;
}

void VertexProcessor::RunBatch(ShaderRunner& runner, UINT first, UINT index, int count,
                               ClipVertex* out) const
{
    const int width = runner.Width();
    // A runner of one block runs all four lanes: spare lanes repeat the last vertex, so they
    // compute nothing unusual. Wider runners run only the lanes in use.
    const int lanes = width == ShaderRunner::Lanes ? ShaderRunner::Lanes : count;
    for (const Input& input : mInputs) {
        int components = 0;
        float* target = runner.InputLanes(input.Binding, components);
        for (int lane = 0; lane < lanes; ++lane) {
            const UINT vertex = first + index + UINT(std::min(lane, count - 1));
            float values[4];
            const int n = Decode(input.Type, input.Base + std::size_t(vertex) * input.Stride,
                                 values);
            if (target) {
                // Decode leaves the defaults (0, 0, 0, 1) in the components it does not read.
                for (int c = 0; c < components; ++c)
                    target[std::ptrdiff_t(c) * width + lane] = values[c];
            } else {
                runner.SetInput(lane, input.Binding, values, n);
            }
        }
    }
    if (width == ShaderRunner::Lanes)
        runner.Run(false);
    else
        runner.RunLanes(count, false);
    auto read = [&](int binding, int lane, float result[4]) {
        int components = 0;
        if (const float* from = runner.OutputLanes(binding, components)) {
            result[0] = result[1] = result[2] = 0.0f;
            result[3] = 1.0f;
            for (int c = 0; c < components; ++c)
                result[c] = from[std::ptrdiff_t(c) * width + lane];
        } else {
            runner.GetOutput(lane, binding, result);
        }
    };
    for (int lane = 0; lane < count; ++lane) {
        ClipVertex& v = out[lane];
        read(mPositionOutput, lane, v.Data);
        for (size_t k = 0; k < mVaryingOutput.size(); ++k)
            read(mVaryingOutput[k], lane, v.Data + 4 * (k + 1));
        float size[4] = {mPointSize, 0, 0, 1};
        if (mPointSizeOutput >= 0)
            read(mPointSizeOutput, lane, size);
        v.PointSize = size[0];
    }
}

} // namespace D3d9::Raster
