/*
 * Runs the vertex program over a draw's vertices and packs what it outputs. The constructor
 * matches declaration elements to program inputs by usage and usage index, and finds the outputs
 * that hold the position, the point size and each varying. Process cuts the vertices into chunks
 * of ChunkVertices, which the scheduler runs as jobs; each worker uses its own runner and calls
 * RunBatch once per runner width. RunBatch fills the input lanes, either by copying floats or by
 * decoding each lane, then runs the program. ReadOutput then turns the lane-major outputs into
 * packed vertices: the position first, then the varyings, with the point size in the last float.
 */
#include "D3d9/Raster/VertexProcessor.h"

#include "D3d9/Raster/DrawRunners.h"
#include "D3d9/Raster/TileScheduler.h"
#include "D3d9/Raster/Unaligned.h"
#include "D3d9/VertexBuffer.h"
#include "D3d9/VertexDeclaration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace D3d9::Raster {
namespace {

// Vertices per job: a multiple of the runner's lanes, large enough to amortise the job.
constexpr UINT ChunkVertices = 256;
// The most lanes a runner takes in one run.
constexpr int MaxLanes = 64;

// Half-precision to float: 0x3C00 has exponent 15 and mantissa 0, giving ldexp(1024, -10) = 1.0.
// Exponent 0 gives subnormals (mantissa 1 is 2^-24), exponent 31 gives infinity or NaN, and bit 15
// is the sign.
float Half(WORD h)
{
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    float value = exponent == 0    ? std::ldexp(float(mantissa), -24)
                  : exponent == 31 ? (mantissa ? NAN : INFINITY)
                                   : std::ldexp(float(mantissa | 0x400), exponent - 25);
    return (h >> 15) ? -value : value;
}

// Linear search that answers the first slot whose semantic matches, or -1 when there is none.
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

// Components [0, N) of the floats of count vertices stride bytes apart from base into the
// lanes of a runner's input (component c of lane l at to[c * width + l]); lanes past count
// repeat the last vertex.
template <int N>
void CopyFloats(const BYTE* base, UINT stride, int count, int lanes, float* to, int width)
{
    for (int lane = 0; lane < lanes; ++lane) {
        // Lanes past count clamp to the last vertex, so count must be at least 1: with count 3 and
        // lanes 4, lane 3 reads vertex 2 again.
        const BYTE* from = base + std::size_t(std::min(lane, count - 1)) * stride;
        for (int c = 0; c < N; ++c)
            to[std::ptrdiff_t(c) * width + lane] = Load<float>(from + 4 * c);
    }
}

} // namespace

int VertexProcessor::Decode(BYTE type, const BYTE* p, float out[4])
{
    // These defaults survive in every component a type does not set, and unknown types return 0
    // with all four left as they are.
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
        // The colour's bytes in memory are blue, green, red, alpha, so red is taken from p[2].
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
            // -32768 / 32767 falls just below -1, so it is clamped; both -32768 and -32767 map to
            // -1.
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
            // Three 10-bit fields from the low bits; the top two bits are ignored and out[3] stays
            // 1.
            const DWORD raw = (v >> (10 * k)) & 0x3FF;
            if (type == D3DDECLTYPE_UDEC3) {
                out[k] = float(raw);
            } else {
                // A 10-bit two's complement value: raw 0x3FF is -1, and raw 0x200 is -512, which
                // clamps from -512/511 to -1.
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

VertexProcessor::VertexProcessor(const DeviceState& state, DrawRunners& runners,
                                 const VaryingLayout& layout, float pointSize)
    : mRunners(runners), mPointSize(pointSize)
{
    // Bindings are looked up on the first runner and then used with every worker's runner in
    // RunBatch.
    const ShaderRunner& runner = runners.First();
    auto* declaration = static_cast<VertexDeclaration*>(state.Declaration.Get());
    for (const D3DVERTEXELEMENT9& e : declaration->Elements()) {
        const int binding = Find(runner, false, e.Usage, e.UsageIndex);
        if (binding < 0)
            continue;
        const StreamBinding& stream = state.Streams[e.Stream];
        auto* buffer = static_cast<VertexBuffer*>(stream.Buffer.Get());
        // Vertex i of this element lies at this base plus i times the stream stride.
        mInputs.push_back({buffer->Memory().data() + stream.Offset + e.Offset, stream.Stride,
                           e.Type, binding});
    }
    // Inputs the declaration does not feed read (0, 0, 0, 1) on every lane.
    for (int binding = 0; binding < runner.InputCount(); ++binding) {
        const bool fed = std::any_of(mInputs.begin(), mInputs.end(),
                                     [&](const Input& input) { return input.Binding == binding; });
        if (!fed)
            runners.LeaveUnfed(binding);
    }
    mPositionOutput = Find(runner, true, D3DDECLUSAGE_POSITION, 0);
    // A program without a POSITION output falls back to POSITIONT.
    if (mPositionOutput < 0)
        mPositionOutput = Find(runner, true, D3DDECLUSAGE_POSITIONT, 0);
    mPointSizeOutput = Find(runner, true, D3DDECLUSAGE_PSIZE, 0);
    for (const ShaderSemantic& s : layout)
        mVaryingOutput.push_back(Find(runner, true, s.Usage, s.UsageIndex));
    // Four floats for the position plus four per varying; RunBatch writes the point size into the
    // last float of each stride.
    mStride = PackedStride(int(4 * (1 + layout.size())));
}

void VertexProcessor::Process(UINT first, UINT count, float* out,
                              TileScheduler& scheduler, const Done& done)
{
    // Ceiling division: 600 vertices make 3 chunks of 256, 256 and 88, and a count of 0 makes
    // none, so Run returns at once.
    const int chunks = int((count + ChunkVertices - 1) / ChunkVertices);
    scheduler.Run(chunks, [&](int chunk, int worker) {
        ShaderRunner* made = mRunners.For(worker);
        // A worker without a runner skips its chunk, and done is not called for it.
        if (!made)
            return;
        ShaderRunner& runner = *made;
        const UINT width = UINT(runner.Width());
        const UINT begin = UINT(chunk) * ChunkVertices;
        const UINT end = std::min(count, begin + ChunkVertices);
        // Batches of the runner's width, the last one partial: with width 16 and a chunk of 88,
        // the batches are five of 16 and one of 8.
        for (UINT i = begin; i < end; i += width)
            RunBatch(runner, first, i, int(std::min(width, end - i)),
                     out + std::ptrdiff_t(i) * mStride);
        // The range is relative to first, just as out is.
        if (done)
            done(int(begin), int(end));
    });
}

void VertexProcessor::RunBatch(ShaderRunner& runner, UINT first, UINT index, int count,
                               float* out) const
{
    const int width = runner.Width();
    // A runner of one block runs all four lanes: spare lanes repeat the last vertex, so they
    // compute nothing unusual. Wider runners run only the lanes in use.
    const int lanes = width == ShaderRunner::Lanes ? ShaderRunner::Lanes : count;
    for (const Input& input : mInputs) {
        int components = 0;
        float* target = runner.InputLanes(input.Binding, components);
        const BYTE* base = input.Base + std::size_t(first + index) * input.Stride;
        // The next batch's vertices are on their way while this one runs (a prefetch never
        // faults, past the stream's end too).
        const BYTE* next = base + std::size_t(width) * input.Stride;
        // Touches one cache line per 64 bytes over the next batch's span of this stream.
        for (std::size_t at = 0; at < std::size_t(width) * input.Stride; at += 64)
            __builtin_prefetch(next + at);
        // The fast path needs lane arrays from the runner; otherwise each lane is decoded below
        // and set through SetInput.
        if (target && input.Type >= D3DDECLTYPE_FLOAT1 && input.Type <= D3DDECLTYPE_FLOAT4) {
            // Floats as they are, the components the element lacks at (0, 0, 0, 1).
            const int n = input.Type - D3DDECLTYPE_FLOAT1 + 1;
            for (int c = n; c < components; ++c)
                std::fill(target + std::ptrdiff_t(c) * width,
                          target + std::ptrdiff_t(c) * width + lanes, c == 3 ? 1.0f : 0.0f);
            // Copies only the components both the element and the input have, since a shorter
            // element leaves the rest as filled above.
            switch (std::min(n, components)) {
            case 1: CopyFloats<1>(base, input.Stride, count, lanes, target, width); break;
            case 2: CopyFloats<2>(base, input.Stride, count, lanes, target, width); break;
            case 3: CopyFloats<3>(base, input.Stride, count, lanes, target, width); break;
            case 4: CopyFloats<4>(base, input.Stride, count, lanes, target, width); break;
            default: break;
            }
            continue;
        }
        for (int lane = 0; lane < lanes; ++lane) {
            float values[4];
            const int n = Decode(input.Type,
                                 base + std::size_t(std::min(lane, count - 1)) * input.Stride,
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
    // The packed vertices this batch writes are fetched while the program runs.
    for (std::size_t at = 0; at < std::size_t(count) * std::size_t(mStride); at += 16)
        __builtin_prefetch(out + at, 1);
    if (width == ShaderRunner::Lanes)
        runner.Run(false);
    else
        runner.RunLanes(count, false);
    // The position, then the varyings, four floats each.
    for (size_t k = 0; k <= mVaryingOutput.size(); ++k)
        ReadOutput(runner, k == 0 ? mPositionOutput : mVaryingOutput[k - 1], count, out,
                   int(4 * k));
    // The point size is the last float of each packed vertex.
    float* pointSize = out + mStride - 1;
    if (mPointSizeOutput < 0) {
        for (int lane = 0; lane < count; ++lane)
            pointSize[std::ptrdiff_t(lane) * mStride] = mPointSize;
        return;
    }
    for (int lane = 0; lane < count; ++lane) {
        float size[4];
        runner.GetOutput(lane, mPointSizeOutput, size);
        pointSize[std::ptrdiff_t(lane) * mStride] = size[0];
    }
}

void VertexProcessor::ReadOutput(const ShaderRunner& runner, int binding, int count,
                                 float* out, int offset) const
{
    int components = 0;
    const float* from = runner.OutputLanes(binding, components);
    // Without lane arrays, each lane's four components are fetched one vertex at a time.
    if (!from) {
        for (int lane = 0; lane < count; ++lane)
            runner.GetOutput(lane, binding, out + std::ptrdiff_t(lane) * mStride + offset);
        return;
    }
    // Each component's lanes; those the program does not write read their defaults.
    static const float Zeros[MaxLanes] = {};
    static const std::array<float, MaxLanes> Ones = [] {
        std::array<float, MaxLanes> ones;
        ones.fill(1.0f);
        return ones;
    }();
    const int width = runner.Width();
    const float* rows[4];
    for (int c = 0; c < 4; ++c)
        rows[c] = c < components ? from + std::ptrdiff_t(c) * width
                                 : (c == 3 ? Ones.data() : Zeros);
    // The stride as a value of the loop's own: the stores below may alias any object.
    const std::ptrdiff_t stride = mStride;
    int lane = 0;
#if defined(__SSE2__)
    // Four lanes at a time: their four rows turned into four vertices.
    for (; lane + 4 <= count; lane += 4) {
        __m128 x = _mm_loadu_ps(rows[0] + lane), y = _mm_loadu_ps(rows[1] + lane);
        __m128 z = _mm_loadu_ps(rows[2] + lane), w = _mm_loadu_ps(rows[3] + lane);
        // Turns component rows x, y, z, w of four lanes into one four-float vertex per lane.
        _MM_TRANSPOSE4_PS(x, y, z, w);
        float* to = out + lane * stride + offset;
        _mm_storeu_ps(to, x);
        _mm_storeu_ps(to + stride, y);
        _mm_storeu_ps(to + 2 * stride, z);
        _mm_storeu_ps(to + 3 * stride, w);
    }
#endif
    // The lanes left over after the groups of four, or every lane without SSE2.
    for (; lane < count; ++lane) {
        float* to = out + lane * stride + offset;
        for (int c = 0; c < 4; ++c)
            to[c] = rows[c][lane];
    }
}

} // namespace D3d9::Raster
