#include "D3d9/Raster/Rasterizer.h"

#include "D3d9/Raster/InputMix.h"
#include "D3d9/Raster/WideKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace D3d9::Raster {
namespace {

int LaneX(int lane) { return lane & 1; }
int LaneY(int lane) { return lane >> 1; }

// The four lanes of a block as one vector.
using Doubles = double __attribute__((vector_size(4 * sizeof(double))));
using Floats4 = float __attribute__((vector_size(4 * sizeof(float))));
using Longs = std::int64_t __attribute__((vector_size(4 * sizeof(std::int64_t))));
// True when no block further right in the row can be inside an edge: its values do not grow
// to the right and both pixels of the block's right column (lanes 1 and 3) are not above its
// limit already.
inline bool Beyond(const Longs& edge, std::int64_t limit, std::int64_t stepX)
{
    return stepX <= 0 && edge[1] <= limit && edge[3] <= limit;
}
// Bits set in a word (pixels in lane masks).
int Ones(std::uint64_t word)
{
    word -= (word >> 1) & 0x5555555555555555u;
    word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int((word * 0x0101010101010101u) >> 56);
}

// The vertices a primitive's pixels mix: three, two or one.
int VertexCount(const ScreenPrimitive& p)
{
    return p.Type == ScreenPrimitive::Kind::Triangle ? 3
           : p.Type == ScreenPrimitive::Kind::Line   ? 2
                                                     : 1;
}

} // namespace

void Rasterizer::Batch::Move(int from, int to)
{
    X[to] = X[from];
    Y[to] = Y[from];
    Coverage[to] = Coverage[from];
    Primitive[to] = Primitive[from];
    for (auto& weights : Weights)
        std::memcpy(weights + to * Lanes, weights + from * Lanes, Lanes * sizeof(float));
    std::memcpy(Z + to * Lanes, Z + from * Lanes, Lanes * sizeof(float));
}

Rasterizer::Rasterizer(const Setup& setup, const PixelPipeline& pipeline,
                       const PixelProgram& program, std::vector<std::array<float, 4>> planes)
    : mSetup(setup), mPipeline(pipeline), mProgram(program), mPlanes(std::move(planes))
{
}

DWORD Rasterizer::DrawTile(int x0, int y0, int x1, int y1, int worker,
                           const ScreenPrimitive* const* primitives, int count) const
{
    ShaderRunner& runner = *(*mProgram.Runners)[size_t(worker)];
    DWORD passed = 0;
    Batch batch;
    batch.Capacity = std::clamp(runner.Width() / Lanes, 1, MaxBatch);
    TileDepth depth;
    if (primitives) {
        for (int i = 0; i < count; ++i)
            Primitive(*primitives[i], x0, y0, x1, y1, runner, passed, batch, depth);
    } else {
        for (int part = 0; part < mSetup.Parts(); ++part)
            for (const ScreenPrimitive& p : mSetup.PartPrimitives(part))
                Primitive(p, x0, y0, x1, y1, runner, passed, batch, depth);
    }
    Flush(batch, runner, passed);
    return passed;
}

bool Rasterizer::Hidden(const ScreenPrimitive& t, int x0, int y0, int x1, int y1,
                        TileDepth& depth) const
{
    if (!mProgram.EarlyDepth || !mPipeline.RejectsByFarthest())
        return false;
    // A pixel's depth mixes the vertices' depths with weights of 0 to 1 that sum to 1, so it is
    // no nearer than the nearest vertex.
    const auto& vertices = mSetup.Vertices();
    float nearest = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 3; ++k) {
        const float z = vertices[size_t(t.V[k])].Z;
        if (!std::isfinite(z)) {
            depth.Known = false; // its pixels' depths may be written as anything
            return false;
        }
        nearest = std::min(nearest, z);
    }
    if (!depth.Known) {
        // One stored depth the triangle is nearer than shows it is not hidden, without reading
        // the tile (say, layers drawn from the back).
        if (!mPipeline.Hidden(nearest, mPipeline.StoredDepth((x0 + x1) / 2, (y0 + y1) / 2)))
            return false;
        depth.Farthest = mPipeline.FarthestDepth(x0, y0, x1, y1);
        depth.Known = true;
    }
    return mPipeline.Hidden(nearest, depth.Farthest);
}

void Rasterizer::Primitive(const ScreenPrimitive& p, int x0, int y0, int x1, int y1,
                           ShaderRunner& runner, DWORD& passed, Batch& batch,
                           TileDepth& depth) const
{
    if (p.MaxX < x0 || p.MinX >= x1 || p.MaxY < y0 || p.MinY >= y1)
        return;
    switch (p.Type) {
    case ScreenPrimitive::Kind::Triangle:
        if (!Hidden(p, x0, y0, x1, y1, depth))
            Triangle(p, x0, y0, x1, y1, runner, passed, batch);
        break;
    case ScreenPrimitive::Kind::Line:
        Flush(batch, runner, passed);
        Line(p, x0, y0, x1, y1, runner, passed, batch);
        depth.Known = false;
        break;
    case ScreenPrimitive::Kind::Point:
        Flush(batch, runner, passed);
        Point(p, x0, y0, x1, y1, runner, passed, batch);
        depth.Known = false;
        break;
    }
}

void Rasterizer::Flush(Batch& batch, ShaderRunner& runner, DWORD& passed) const
{
    if (batch.Count)
        ShadeBlocks(batch, runner, passed);
    batch.Count = 0;
}

VL_WIDE_INLINE
void Rasterizer::TriangleWide(const ScreenPrimitive& t, int x0, int y0, int x1, int y1,
                              ShaderRunner& runner, DWORD& passed, Batch& batch) const
{
    const auto& vertices = mSetup.Vertices();
    const ScreenVertex* v[3] = {&vertices[size_t(t.V[0])], &vertices[size_t(t.V[1])],
                                &vertices[size_t(t.V[2])]};
    const int minX = std::max(t.MinX, x0), maxX = std::min(t.MaxX, x1 - 1);
    const int minY = std::max(t.MinY, y0), maxY = std::min(t.MaxY, y1 - 1);
    const double inverseArea = 1.0 / double(t.Area);
    const double invW[3] = {double(v[0]->InvW), double(v[1]->InvW), double(v[2]->InvW)};
    const double z[3] = {double(v[0]->Z), double(v[1]->Z), double(v[2]->Z)};
    // Edge i at pixel (px, py): (FX[j] - FX[i]) * (fy - FY[i]) - (FY[j] - FY[i]) * (fx - FX[i])
    // in fixed point, j = i + 1. It grows by stepX[i] a pixel to the right and stepY[i] a pixel
    // down, so the block's lanes and the next block follow by whole-number additions.
    constexpr std::int64_t One = std::int64_t(1) << Setup::SubPixelBits;
    std::int64_t stepX[3], stepY[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        stepX[i] = -(t.FY[j] - t.FY[i]) * One;
        stepY[i] = (t.FX[j] - t.FX[i]) * One;
    }
    const int startX = minX & ~1;
    for (int by = minY & ~1; by <= maxY; by += 2) {
        // The next block row's stored depths, for when its blocks are tested (a wide
        // triangle's: a small one's are near those its neighbours brought in).
        if (by + 2 <= maxY && maxX - startX >= 16)
            mPipeline.Prefetch(startX, maxX, by + 2, true, false);
        // Edge values of the block's lanes (lane = dx + 2 * dy) at the row's first block.
        std::int64_t first[3];
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const std::int64_t fx = std::int64_t(startX) << Setup::SubPixelBits;
            const std::int64_t fy = std::int64_t(by) << Setup::SubPixelBits;
            first[i] = (t.FX[j] - t.FX[i]) * (fy - t.FY[i]) - (t.FY[j] - t.FY[i]) * (fx - t.FX[i]);
        }
#define VL_EDGE_LANES(i)                                                                         \
    Longs{first[i], first[i] + stepX[i], first[i] + stepY[i], first[i] + stepY[i] + stepX[i]}
        Longs e0 = VL_EDGE_LANES(0), e1 = VL_EDGE_LANES(1), e2 = VL_EDGE_LANES(2);
#undef VL_EDGE_LANES
        // Lanes whose row lies within the bounds, and each edge's top-left rule, as lane masks.
        const Longs rowY = {by, by, by + 1, by + 1};
        const Longs rows = (rowY >= minY) & (rowY <= maxY);
        // A pixel is inside an edge when its value is above the edge's limit: 0, or -1 for a
        // top or left edge, whose pixels on the edge itself (value 0) are drawn too.
        const Longs limit0 = Longs{} - std::int64_t(t.TopLeft[0] ? 1 : 0);
        const Longs limit1 = Longs{} - std::int64_t(t.TopLeft[1] ? 1 : 0);
        const Longs limit2 = Longs{} - std::int64_t(t.TopLeft[2] ? 1 : 0);
        const Longs step0 = Longs{} + 2 * stepX[0], step1 = Longs{} + 2 * stepX[1],
                    step2 = Longs{} + 2 * stepX[2];
        const Longs laneBits = {1, 2, 4, 8};
        Longs px = {startX, startX + 1, startX, startX + 1};
        for (int bx = startX; bx <= maxX; bx += 2, px += 2) {
            const Longs inside = rows & (px >= minX) & (px <= maxX) & (e0 > limit0) &
                                 (e1 > limit1) & (e2 > limit2);
            const Longs bits = inside & laneBits;
            const unsigned coverage = unsigned(bits[0] | bits[1] | bits[2] | bits[3]);
            if (coverage) {
                const int b = batch.Count;
                batch.X[b] = bx;
                batch.Y[b] = by;
                batch.Coverage[b] = coverage;
                batch.Primitive[b] = &t;
                // The weight of a vertex is the edge function of the opposite edge; then the
                // perspective-correct weights and the depth, four lanes at once.
                const Doubles d0 = __builtin_convertvector(e0, Doubles);
                const Doubles d1 = __builtin_convertvector(e1, Doubles);
                const Doubles d2 = __builtin_convertvector(e2, Doubles);
                const Doubles w0 = d1 * inverseArea, w1 = d2 * inverseArea, w2 = d0 * inverseArea;
                const Doubles q0 = w0 * invW[0], q1 = w1 * invW[1], q2 = w2 * invW[2];
                // One division for the three weights: a product with the reciprocal differs
                // from the quotient by an ulp of a double, far below a float's.
                const Doubles sum = ((0.0 + q0) + q1) + q2;
                const Doubles zero = {};
                const Doubles scale = sum != zero ? 1.0 / sum : zero;
                const Floats4 weight0 = __builtin_convertvector(q0 * scale, Floats4);
                const Floats4 weight1 = __builtin_convertvector(q1 * scale, Floats4);
                const Floats4 weight2 = __builtin_convertvector(q2 * scale, Floats4);
                std::memcpy(batch.Weights[0] + b * Lanes, &weight0, sizeof(weight0));
                std::memcpy(batch.Weights[1] + b * Lanes, &weight1, sizeof(weight1));
                std::memcpy(batch.Weights[2] + b * Lanes, &weight2, sizeof(weight2));
                const Floats4 depth =
                    __builtin_convertvector(w0 * z[0] + w1 * z[1] + w2 * z[2], Floats4);
                std::memcpy(batch.Z + b * Lanes, &depth, sizeof(depth));
                if (++batch.Count == batch.Capacity)
                    Flush(batch, runner, passed);
            } else if (Beyond(e0, limit0[0], stepX[0]) || Beyond(e1, limit1[0], stepX[1]) ||
                       Beyond(e2, limit2[0], stepX[2])) {
                break;
            }
            e0 += step0;
            e1 += step1;
            e2 += step2;
        }
    }
}

void Rasterizer::Triangle(const ScreenPrimitive& t, int x0, int y0, int x1, int y1,
                          ShaderRunner& runner, DWORD& passed, Batch& batch) const
{
    Wide::Run([&]() VL_WIDE_LAMBDA { TriangleWide(t, x0, y0, x1, y1, runner, passed, batch); });
}

void Rasterizer::Line(const ScreenPrimitive& l, int x0, int y0, int x1, int y1,
                      ShaderRunner& runner, DWORD& passed, Batch& batch) const
{
    const auto& vertices = mSetup.Vertices();
    const ScreenVertex& a = vertices[size_t(l.V[0])];
    const ScreenVertex& b = vertices[size_t(l.V[1])];
    const float dx = b.X - a.X, dy = b.Y - a.Y;
    const float length2 = dx * dx + dy * dy;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    // Steps along the major axis, one pixel per column (or row), centres at integers.
    const float from = xMajor ? std::min(a.X, b.X) : std::min(a.Y, b.Y);
    const float to = xMajor ? std::max(a.X, b.X) : std::max(a.Y, b.Y);
    const int first = int(std::lround(from)), last = int(std::lround(to));
    for (int major = first; major <= last; ++major) {
        float t;
        if (xMajor)
            t = dx != 0.0f ? (float(major) - a.X) / dx : 0.0f;
        else
            t = dy != 0.0f ? (float(major) - a.Y) / dy : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const int minor = int(std::lround(xMajor ? a.Y + t * dy : a.X + t * dx));
        const int px = xMajor ? major : minor, py = xMajor ? minor : major;
        if (px < x0 || px >= x1 || py < y0 || py >= y1 || px < l.MinX || px > l.MaxX ||
            py < l.MinY || py > l.MaxY)
            continue;
        batch.X[0] = px & ~1;
        batch.Y[0] = py & ~1;
        batch.Coverage[0] = 1u << ((px & 1) + 2 * (py & 1));
        batch.Primitive[0] = &l;
        for (int lane = 0; lane < Lanes; ++lane) {
            const float lx = float(batch.X[0] + LaneX(lane)), ly = float(batch.Y[0] + LaneY(lane));
            const float s =
                length2 > 0.0f ? ((lx - a.X) * dx + (ly - a.Y) * dy) / length2 : 0.0f;
            const float q0 = (1.0f - s) * a.InvW, q1 = s * b.InvW, sum = q0 + q1;
            batch.Weights[0][lane] = sum != 0.0f ? q0 / sum : 1.0f;
            batch.Weights[1][lane] = sum != 0.0f ? q1 / sum : 0.0f;
            batch.Weights[2][lane] = 0.0f;
            const float st = std::clamp(s, 0.0f, 1.0f);
            batch.Z[lane] = a.Z + (b.Z - a.Z) * st;
        }
        batch.Count = 1;
        Flush(batch, runner, passed);
    }
}

void Rasterizer::Point(const ScreenPrimitive& p, int x0, int y0, int x1, int y1,
                       ShaderRunner& runner, DWORD& passed, Batch& batch) const
{
    const ScreenVertex& v = mSetup.Vertices()[size_t(p.V[0])];
    const int minX = std::max(p.MinX, x0), maxX = std::min(p.MaxX, x1 - 1);
    const int minY = std::max(p.MinY, y0), maxY = std::min(p.MaxY, y1 - 1);
    for (int by = minY & ~1; by <= maxY; by += 2) {
        for (int bx = minX & ~1; bx <= maxX; bx += 2) {
            unsigned coverage = 0;
            for (int lane = 0; lane < Lanes; ++lane) {
                const int px = bx + LaneX(lane), py = by + LaneY(lane);
                if (px >= minX && px <= maxX && py >= minY && py <= maxY)
                    coverage |= 1u << lane;
            }
            if (!coverage)
                continue;
            batch.X[0] = bx;
            batch.Y[0] = by;
            batch.Coverage[0] = coverage;
            batch.Primitive[0] = &p;
            // Set again for every block: shading may compact the batch's rows.
            for (int lane = 0; lane < Lanes; ++lane) {
                batch.Weights[0][lane] = 1.0f;
                batch.Weights[1][lane] = batch.Weights[2][lane] = 0.0f;
                batch.Z[lane] = v.Z;
            }
            batch.Count = 1;
            Flush(batch, runner, passed);
        }
    }
}

inline unsigned Rasterizer::RunStarts(const Batch& batch, int count)
{
    // Without a branch a block: runs end at unforeseeable blocks where primitives are small.
    unsigned starts = 1;
    for (int b = 1; b < count; ++b) {
        const bool joined = (batch.Y[b] == batch.Y[b - 1]) &
                            (batch.X[b] == batch.X[b - 1] + 2) &
                            (batch.Primitive[b]->Front == batch.Primitive[b - 1]->Front);
        starts |= unsigned(!joined) << b;
    }
    return starts;
}

void Rasterizer::ShadeBlocks(Batch& batch, ShaderRunner& runner, DWORD& passed) const
{
    const auto& vertices = mSetup.Vertices();
    // Vertex k of a block's primitive (the last one again past its vertex count).
    auto source = [&](int b, int k) {
        const ScreenPrimitive& p = *batch.Primitive[b];
        return vertices[size_t(p.V[std::min(k, VertexCount(p) - 1)])].Clip;
    };
    auto interpolate = [&](int b, int lane, int offset, float out[4]) {
        const int vertexCount = VertexCount(*batch.Primitive[b]);
        for (int c = 0; c < 4; ++c) {
            float value = 0.0f;
            for (int k = 0; k < vertexCount; ++k)
                value += batch.Weights[k][b * Lanes + lane] * source(b, k)[offset + c];
            out[c] = value;
        }
    };
    int count = batch.Count;
    if (!mPlanes.empty()) {
        int kept = 0;
        for (int b = 0; b < count; ++b) {
            for (int lane = 0; lane < Lanes; ++lane) {
                if (!(batch.Coverage[b] & (1u << lane)))
                    continue;
                float position[4];
                interpolate(b, lane, 0, position);
                for (const auto& plane : mPlanes) {
                    const float d = plane[0] * position[0] + plane[1] * position[1] +
                                    plane[2] * position[2] + plane[3] * position[3];
                    if (d < 0.0f)
                        batch.Coverage[b] &= ~(1u << lane);
                }
            }
            if (batch.Coverage[b] && kept++ != b)
                batch.Move(b, kept - 1);
        }
        count = kept;
        if (!count)
            return;
    }
    unsigned starts = RunStarts(batch, count);
    if (mProgram.EarlyDepth) {
        // Stencil and depth first, in drawing order, a run of blocks side by side at a time;
        // blocks without a pixel that passed are not shaded.
        // One run (a large primitive's) straight to the wide steps; many short ones (small
        // primitives') in one call.
        if (starts == 1) {
            mPipeline.TestBlocks(batch.X[0], batch.Y[0], count, batch.Coverage, batch.Z,
                                 batch.Primitive[0]->Front);
        } else {
            unsigned fronts = 0;
            for (int b = 0; b < count; ++b)
                fronts |= unsigned(batch.Primitive[b]->Front) << b;
            mPipeline.TestRuns(count, starts, batch.X, batch.Y, batch.Coverage, batch.Z, fronts);
        }
        std::uint64_t passedLanes = 0;
        bool emptyBlock = false;
        for (int b = 0; b < count; ++b) {
            passedLanes |= std::uint64_t(batch.Coverage[b]) << (b * Lanes);
            emptyBlock |= batch.Coverage[b] == 0;
        }
        passed += DWORD(Ones(passedLanes));
        if (emptyBlock) {
            int kept = 0;
            for (int b = 0; b < count; ++b)
                if (batch.Coverage[b] && kept++ != b)
                    batch.Move(b, kept - 1);
            count = kept;
            if (!count)
                return;
            starts = RunStarts(batch, count);
        }
    }
    const int lanes = count * Lanes;
    const int width = runner.Width();
    const std::vector<int>& offsets = mProgram.InputOffsets;
    InputMix::Input fed[MaxInputs];
    int fedCount = 0;
    for (size_t input = 0; input < offsets.size(); ++input) {
        const int offset = offsets[input];
        if (offset < 0)
            continue;
        int components = 0;
        if (float* target = runner.InputLanes(int(input), components)) {
            if (components > 0 && fedCount < MaxInputs) {
                fed[fedCount++] = {offset, std::min(components, 4), target};
                continue;
            }
            if (components <= 0)
                continue;
        }
        for (int b = 0; b < count; ++b)
            for (int lane = 0; lane < Lanes; ++lane) {
                float values[4];
                interpolate(b, lane, offset, values);
                runner.SetInput(b * Lanes + lane, int(input), values, 4);
            }
    }
    // Runs of blocks of one primitive share the vertices' values: a long run's lanes are
    // weighed a component at a time in one loop each; short runs of triangles (small ones')
    // a block at a time, every component at once, where the processor has wide vectors. A
    // batch holds one kind of primitive: lines and points come alone.
    const int vertexCount = VertexCount(*batch.Primitive[0]);
    const bool blockwise = vertexCount == 3 && InputMix::HasBlocks();
    const float* blockVertices[3 * MaxBatch];
    int pending = 0; // blocks [pending, first) wait to be weighed a block at a time
    auto weighPending = [&](int end) {
        if (pending < end) {
            const float* weights[3] = {batch.Weights[0], batch.Weights[1], batch.Weights[2]};
            InputMix::Blocks(weights, blockVertices, pending, end, fed, fedCount, width);
        }
        pending = end;
    };
    for (int first = 0, end = 0; first < count && fedCount > 0; first = end) {
        for (end = first + 1; end < count; ++end)
            if (batch.Primitive[end] != batch.Primitive[first])
                break;
        const ScreenPrimitive& p = *batch.Primitive[first];
        const float* data[3];
        for (int k = 0; k < 3; ++k)
            data[k] = vertices[size_t(p.V[std::min(k, vertexCount - 1)])].Clip;
        if (blockwise && end - first < 8) {
            for (int b = first; b < end; ++b)
                std::copy(data, data + 3, blockVertices + 3 * b);
            continue;
        }
        weighPending(first);
        pending = end;
        const int at = first * Lanes, n = (end - first) * Lanes;
        for (int i = 0; i < fedCount; ++i)
            for (int c = 0; c < fed[i].Components; ++c) {
                const int offset = fed[i].Offset + c;
                InputMix::Lanes(batch.Weights[0] + at, batch.Weights[1] + at,
                                batch.Weights[2] + at, data[0][offset], data[1][offset],
                                data[2][offset], vertexCount, n,
                                fed[i].Target + std::ptrdiff_t(c) * width + at);
            }
    }
    weighPending(count);
    // The colours (and the depths, if not tested yet) of long runs of blocks side by side
    // brought in while the program runs (a short run's are near those of blocks drawn just
    // before).
    if (mPipeline.CanDraw())
        PixelPipeline::ForEachRun(starts, count, [&](int first, int end) {
            if (end - first >= 4)
                mPipeline.Prefetch(batch.X[first], batch.X[end - 1] + 1, batch.Y[first],
                                   !mProgram.EarlyDepth, true);
        });
    const std::uint64_t alive = count == 1 && width == Lanes ? runner.Run(true)
                                                             : runner.RunLanes(lanes, true);
    int colorComponents = 0, depthComponents = 0;
    const float* colorLanes = runner.OutputLanes(mProgram.ColorOutput, colorComponents);
    const float* depthLanes = runner.OutputLanes(mProgram.DepthOutput, depthComponents);
    unsigned live[MaxBatch];
    for (int b = 0; b < count; ++b)
        live[b] = unsigned(alive >> (b * Lanes)) & batch.Coverage[b];
    if (mProgram.EarlyDepth) {
        if (colorLanes) {
            if (starts == 1)
                mPipeline.ColorBlocks(batch.X[0], batch.Y[0], count, live, colorLanes, width,
                                      colorComponents);
            else
                mPipeline.ColorRuns(count, starts, batch.X, batch.Y, live, colorLanes, width,
                                    colorComponents);
            return;
        }
        for (int b = 0; b < count; ++b) {
            if (!live[b])
                continue;
            float color[4 * Lanes]; // component k of lane l at k * Lanes + l
            for (int lane = 0; lane < Lanes; ++lane) {
                float rgba[4];
                runner.GetOutput(b * Lanes + lane, mProgram.ColorOutput, rgba);
                for (int k = 0; k < 4; ++k)
                    color[k * Lanes + lane] = rgba[k];
            }
            mPipeline.ColorBlock(batch.X[b], batch.Y[b], live[b], color, Lanes, 4);
        }
        return;
    }
    if (colorLanes && mProgram.DepthOutput < 0) {
        for (int b = 0; b < count; ++b)
            if (live[b])
                passed += DWORD(Ones(mPipeline.WriteBlock(
                    batch.X[b], batch.Y[b], live[b], batch.Z + b * Lanes,
                    batch.Primitive[b]->Front, colorLanes + b * Lanes, width, colorComponents)));
        return;
    }
    for (int b = 0; b < count; ++b) {
        for (int lane = 0; lane < Lanes; ++lane) {
            if (!(live[b] & (1u << lane)))
                continue;
            const int at = b * Lanes + lane;
            float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            if (colorLanes) {
                for (int k = 0; k < colorComponents; ++k)
                    color[k] = colorLanes[std::ptrdiff_t(k) * width + at];
            } else {
                runner.GetOutput(at, mProgram.ColorOutput, color);
            }
            float z = batch.Z[at];
            if (mProgram.DepthOutput >= 0) {
                if (depthLanes && depthComponents > 0) {
                    z = depthLanes[at];
                } else {
                    float depth[4];
                    runner.GetOutput(at, mProgram.DepthOutput, depth);
                    z = depth[0];
                }
            }
            if (mPipeline.Write(batch.X[b] + LaneX(lane), batch.Y[b] + LaneY(lane), z,
                                batch.Primitive[b]->Front, color))
                ++passed;
        }
    }
}

} // namespace D3d9::Raster
