/*
 * Turns a draw's clip-space vertices into screen primitives ready to rasterize. Begin sizes the
 * per-vertex arrays and resets each part's scratch space, and ProjectRange then classifies and
 * projects the source vertices. AddTriangle, AddLine and AddPoint route each primitive into one
 * part, clipping it with that part's Clipper when a vertex lies outside the view volume. The
 * shared path culls by winding and records each primitive's fixed-point corners, clamped bounding
 * box and top-left edge flags. Vertices made by clipping are numbered count + i within their own
 * part; PrepareJoin, run once after all parts are filled, places them in the joined list, and Join
 * renumbers each part's primitives to match.
 */
#include "D3d9/Raster/Setup.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace D3d9::Raster {
namespace {

// Fixed-point scale: one pixel is 2^SubPixelBits steps, so scaling by it in double is exact.
constexpr float Unit = float(1 << Setup::SubPixelBits);

// v in fixed point, halves rounded away from zero, as llround does but without the call:
// v * Unit has a float's 24 significant bits, so the half added never rounds the sum up to the
// next whole number, and truncating the sum gives llround's answer.
std::int64_t Fixed(float v)
{
    const double scaled = double(v) * Unit;
    return std::int64_t(scaled + (scaled < 0.0 ? -0.5 : 0.5));
}

// floor(v / 2^SubPixelBits) and ceil of the same, for negative values too.
int FloorPixel(std::int64_t v) { return int(v >> Setup::SubPixelBits); }
// Adds one less than a whole pixel before the shift. With 4 sub-pixel bits, -17 gives (-17 + 15)
// >> 4 = -1, which is ceil(-1.0625).
int CeilPixel(std::int64_t v) { return int((v + (1 << Setup::SubPixelBits) - 1) >> Setup::SubPixelBits); }

} // namespace

// What one part of the primitives makes: its clipped vertices (screen vertex i of the part is
// vertex count + i while the part is open) and its primitives in order.
struct Setup::Part {
    explicit Part(int floats) : Clipper(floats) {}

    Raster::Clipper Clipper;
    std::vector<ClipVertex> Polygon;
    std::vector<int> Indices;
    std::deque<ClipVertex> Clipped; // stable addresses for ScreenVertex::Clip
    std::vector<ScreenVertex> Vertices;
    std::vector<FixedPoint> Fixed;
    std::vector<ScreenPrimitive> Primitives;
    std::size_t FirstVertex = 0; // place of the first clipped vertex in the joined list
};

// Defined here and not in the header because Part is complete only in this file, and the
// unique_ptr members must be able to destroy it.
Setup::Setup() = default;

void Setup::Begin(const float* source, int count, const D3DVIEWPORT9& viewport,
                  DWORD cullMode, DWORD fillMode, int floats, int targetWidth, int targetHeight,
                  int parts)
{
    mSource = source;
    mCount = count;
    mInside.resize(size_t(count));
    mFixed.resize(size_t(count));
    mVertices.resize(size_t(count));
    mPrimitiveCount = 0;
    mViewport = viewport;
    mCull = cullMode;
    mFill = fillMode;
    mFloats = floats;
    mStride = PackedStride(floats);
    mLeft = int(viewport.X);
    mTop = int(viewport.Y);
    // The right and bottom edges are inclusive and clamped to the target; the sum is taken in 64
    // bits so X + Width cannot wrap. For example X = 0, Width = 800 on a 640-wide target gives
    // mRight = 639.
    mRight = int(std::min<std::int64_t>(std::int64_t(viewport.X) + viewport.Width, targetWidth)) - 1;
    mBottom =
        int(std::min<std::int64_t>(std::int64_t(viewport.Y) + viewport.Height, targetHeight)) - 1;
    mParts = std::max(parts, 1);
    // Parts are kept from draw to draw and only grow in number, so their containers keep their
    // capacity.
    while (int(mPartSpace.size()) < mParts)
        mPartSpace.push_back(std::make_unique<Part>(floats));
    for (int i = 0; i < mParts; ++i) {
        Part& part = *mPartSpace[size_t(i)];
        // The clipper is rebuilt because the number of floats per vertex can change between draws;
        // Polygon and Indices are reset where they are used.
        part.Clipper = Clipper(floats);
        part.Clipped.clear();
        part.Vertices.clear();
        part.Fixed.clear();
        part.Primitives.clear();
    }
}

void Setup::Trim(std::size_t bytes)
{
    // A rough estimate of retained memory: the vertex arrays' capacity plus one byte per vertex
    // for mInside, and each part's primitives and clipped vertices.
    std::size_t kept = mVertices.capacity() * (sizeof(ScreenVertex) + sizeof(FixedPoint) + 1);
    for (const auto& part : mPartSpace)
        kept += part->Primitives.capacity() * sizeof(ScreenPrimitive) +
                part->Clipped.size() * sizeof(ClipVertex);
    if (kept <= bytes)
        return;
    // Past the budget, everything is released and mParts is set to zero, so the next Begin builds
    // the parts again.
    mInside = {};
    mFixed = {};
    mVertices = {};
    mPartSpace.clear();
    mParts = 0;
}

Setup::~Setup() = default;

inline ScreenVertex Setup::Project(const float* p, FixedPoint& fixed) const
{
    const float invW = 1.0f / p[3];
    ScreenVertex s;
    // Maps x/w from [-1, 1] onto the viewport; y is flipped because screen y runs down. For
    // example x/w = 0 with X = 0 and Width = 640 gives 320.
    s.X = float(mViewport.X) + (p[0] * invW + 1.0f) * 0.5f * float(mViewport.Width);
    s.Y = float(mViewport.Y) + (1.0f - p[1] * invW) * 0.5f * float(mViewport.Height);
    s.Z = mViewport.MinZ + p[2] * invW * (mViewport.MaxZ - mViewport.MinZ);
    s.InvW = invW;
    // Keeps a pointer to the clip-space floats, not a copy, so the pointed-to storage must stay
    // alive while this vertex is in use.
    s.Clip = p;
    fixed = {Fixed(s.X), Fixed(s.Y)};
    return s;
}

void Setup::ProjectRange(int begin, int end)
{
    int i = begin;
#if defined(__SSE2__)
    // Four vertices at a time: the same operations in the same order as Project's, lane by lane.
    const __m128 left = _mm_set1_ps(float(mViewport.X)), top = _mm_set1_ps(float(mViewport.Y));
    const __m128 width = _mm_set1_ps(float(mViewport.Width));
    const __m128 height = _mm_set1_ps(float(mViewport.Height));
    const __m128 nearZ = _mm_set1_ps(mViewport.MinZ);
    const __m128 depth = _mm_set1_ps(mViewport.MaxZ - mViewport.MinZ);
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
    const __m128 minW = _mm_set1_ps(Clipper::MinW);
    for (; i + 4 <= end; i += 4) {
        const float* v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = mSource + std::ptrdiff_t(i + k) * mStride;
        __m128 x = _mm_loadu_ps(v[0]), y = _mm_loadu_ps(v[1]);
        __m128 z = _mm_loadu_ps(v[2]), w = _mm_loadu_ps(v[3]);
        // Each load reads one vertex's first four floats; the transpose turns them into vectors of
        // x, y, z and w across the four vertices.
        _MM_TRANSPOSE4_PS(x, y, z, w);
        // Clipper::Inside, plane by plane.
        __m128 in = _mm_cmpge_ps(_mm_add_ps(w, x), zero);
        in = _mm_and_ps(in, _mm_cmpge_ps(_mm_sub_ps(w, x), zero));
        in = _mm_and_ps(in, _mm_cmpge_ps(_mm_add_ps(w, y), zero));
        in = _mm_and_ps(in, _mm_cmpge_ps(_mm_sub_ps(w, y), zero));
        in = _mm_and_ps(in, _mm_cmpge_ps(z, zero));
        in = _mm_and_ps(in, _mm_cmpge_ps(_mm_sub_ps(w, z), zero));
        in = _mm_and_ps(in, _mm_cmpge_ps(_mm_sub_ps(w, minW), zero));
        // A comparison with a NaN is false, so a vertex with any NaN among the tested values
        // counts as outside.
        const int inside = _mm_movemask_ps(in);
        const __m128 invW = _mm_div_ps(one, w);
        const __m128 sx = _mm_add_ps(
            left, _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(x, invW), one), half), width));
        const __m128 sy = _mm_add_ps(
            top, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(y, invW)), half), height));
        const __m128 sz = _mm_add_ps(nearZ, _mm_mul_ps(_mm_mul_ps(z, invW), depth));
        alignas(16) float lanes[4][4];
        _mm_store_ps(lanes[0], sx);
        _mm_store_ps(lanes[1], sy);
        _mm_store_ps(lanes[2], sz);
        _mm_store_ps(lanes[3], invW);
        for (int k = 0; k < 4; ++k) {
            const std::size_t at = std::size_t(i + k);
            const bool in = (inside >> k) & 1;
            mInside[at] = in;
            if (in) {
                mVertices[at] = {lanes[0][k], lanes[1][k], lanes[2][k], lanes[3][k], v[k]};
                // mFixed is written only for vertices inside the view volume; the others never
                // reach AddScreenTriangle through their own index.
                mFixed[at] = {Fixed(lanes[0][k]), Fixed(lanes[1][k])};
            } else {
                mVertices[at] = {0.0f, 0.0f, 0.0f, 0.0f, v[k]};
            }
        }
    }
#endif
    // Runs over the up to three vertices left after the vector loop, or over all of them when SSE2
    // is not available.
    for (; i < end; ++i) {
        const float* v = mSource + std::ptrdiff_t(i) * mStride;
        const bool inside = Clipper::Inside(v);
        mInside[size_t(i)] = inside;
        // Only vertices inside the view volume are ever used as they are; the others reach the
        // screen through clipping.
        if (inside)
            mVertices[size_t(i)] = Project(v, mFixed[size_t(i)]);
        else
            mVertices[size_t(i)] = {0.0f, 0.0f, 0.0f, 0.0f, v};
    }
}

ClipVertex Setup::Unpack(int index) const
{
    ClipVertex v{};
    const float* from = mSource + std::ptrdiff_t(index) * mStride;
    std::copy(from, from + mFloats, v.Data);
    // The packed vertex holds its point size in the float right after the mFloats attribute
    // floats.
    v.PointSize = from[mFloats];
    return v;
}

int Setup::AddClipped(Part& part, const ClipVertex& v) const
{
    // A deque's push_back keeps the addresses of earlier elements, so the Clip pointers of
    // vertices already projected stay valid.
    part.Clipped.push_back(v);
    part.Fixed.emplace_back();
    part.Vertices.push_back(Project(part.Clipped.back().Data, part.Fixed.back()));
    // With mCount = 100, the part's first clipped vertex gets index 100, the next one 101.
    return mCount + int(part.Vertices.size()) - 1;
}

inline const ScreenVertex& Setup::VertexOf(const Part& part, int index) const
{
    return index < mCount ? mVertices[size_t(index)] : part.Vertices[size_t(index - mCount)];
}

inline const Setup::FixedPoint& Setup::FixedOf(const Part& part, int index) const
{
    return index < mCount ? mFixed[size_t(index)] : part.Fixed[size_t(index - mCount)];
}

void Setup::AddTriangle(int at, int a, int b, int c)
{
    AddTriangleTo(*mPartSpace[size_t(at)], a, b, c);
}

void Setup::AddTriangles(int at, const int* corners, int count)
{
    Part& part = *mPartSpace[size_t(at)];
    for (int i = 0; i < count; ++i, corners += 3)
        AddTriangleTo(part, corners[0], corners[1], corners[2]);
}

inline void Setup::AddTriangleTo(Part& part, int a, int b, int c) const
{
    // A triangle with any vertex outside the view volume is clipped as a whole.
    if (!mInside[size_t(a)] || !mInside[size_t(b)] || !mInside[size_t(c)]) {
        ClipTriangle(part, a, b, c);
        return;
    }
    // The common case: no new vertices, each vertex projected once for all its triangles.
    if (mFill == D3DFILL_WIREFRAME || mFill == D3DFILL_POINT) {
        const int corners[3] = {a, b, c};
        AddPolygon(part, corners, 3);
        return;
    }
    // The same winding as AddPolygon's, summed in the same order, so a triangle is culled or
    // kept alike on either path.
    const ScreenVertex& p = mVertices[size_t(a)];
    const ScreenVertex& q = mVertices[size_t(b)];
    const ScreenVertex& r = mVertices[size_t(c)];
    double area = 0.0;
    area += double(p.X) * q.Y - double(q.X) * p.Y;
    area += double(q.X) * r.Y - double(r.X) * q.Y;
    area += double(r.X) * p.Y - double(p.X) * r.Y;
    // Degenerate triangles and those with overflowing or NaN coordinates are dropped before
    // culling.
    if (area == 0.0 || !std::isfinite(area))
        return;
    const bool clockwise = area > 0.0;
    if ((mCull == D3DCULL_CW && clockwise) || (mCull == D3DCULL_CCW && !clockwise))
        return;
    AddScreenTriangle(part, a, b, c, clockwise, mFixed[size_t(a)], mFixed[size_t(b)],
                      mFixed[size_t(c)]);
}

void Setup::ClipTriangle(Part& part, int a, int b, int c) const
{
    // Polygon and Indices belong to the part and are reused from triangle to triangle; every
    // vertex left after clipping, even an original one, becomes a new clipped vertex.
    part.Polygon.assign({Unpack(a), Unpack(b), Unpack(c)});
    part.Clipper.ClipPolygon(part.Polygon);
    part.Indices.clear();
    for (const ClipVertex& v : part.Polygon)
        part.Indices.push_back(AddClipped(part, v));
    // The clipper may leave nothing when the triangle lies wholly outside the view volume.
    if (!part.Indices.empty())
        AddPolygon(part, part.Indices.data(), int(part.Indices.size()));
}

void Setup::AddPolygon(Part& part, const int* at, int n) const
{
    // Winding of the whole clipped polygon on screen (y down): positive is clockwise.
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
        const ScreenVertex& p = VertexOf(part, at[i]);
        const ScreenVertex& q = VertexOf(part, at[(i + 1) % n]);
        area += double(p.X) * q.Y - double(q.X) * p.Y;
    }
    if (area == 0.0 || !std::isfinite(area))
        return;
    const bool clockwise = area > 0.0;
    if ((mCull == D3DCULL_CW && clockwise) || (mCull == D3DCULL_CCW && !clockwise))
        return;
    // Culling happens before this choice, so wireframe and point fill drop back faces too.
    // Wireframe closes the loop with the edge from the last vertex back to the first.
    if (mFill == D3DFILL_WIREFRAME || mFill == D3DFILL_POINT) {
        for (int i = 0; i < n; ++i) {
            if (mFill == D3DFILL_POINT)
                AddScreenPoint(part, at[i], 1.0f, clockwise);
            else
                AddScreenLine(part, at[i], at[(i + 1) % n], clockwise);
        }
        return;
    }
    // Fan from the first vertex: a 5-gon gives (0,1,2), (0,2,3) and (0,3,4).
    for (int i = 1; i + 1 < n; ++i)
        AddScreenTriangle(part, at[0], at[i], at[i + 1], clockwise);
}

void Setup::AddScreenTriangle(Part& part, int a, int b, int c, bool front) const
{
    AddScreenTriangle(part, a, b, c, front, FixedOf(part, a), FixedOf(part, b), FixedOf(part, c));
}

inline void Setup::AddScreenTriangle(Part& part, int a, int b, int c, bool front,
                                     const FixedPoint& fa, const FixedPoint& fb,
                                     const FixedPoint& fc) const
{
    int v[3] = {a, b, c};
    std::int64_t x[3] = {fa.X, fb.X, fc.X};
    std::int64_t y[3] = {fa.Y, fb.Y, fc.Y};
    // Twice the signed area in squared sub-pixel units. With y down, (0,0), (1,0), (0,1) gives +1,
    // which is clockwise on screen.
    std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0)
        return;
    // Reorders the corners so they are always clockwise with a positive area. Front still carries
    // the winding found before the swap.
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
        area = -area;
    }
    // The box keeps whole pixel coordinates inside the triangle's extent. With 4 sub-pixel bits, a
    // minimum x of 35 (2.1875) gives 3 and a maximum of 80 (5.0) gives 5; it is then clamped to
    // the viewport.
    const int minX = std::max(mLeft, CeilPixel(std::min({x[0], x[1], x[2]})));
    const int maxX = std::min(mRight, FloorPixel(std::max({x[0], x[1], x[2]})));
    const int minY = std::max(mTop, CeilPixel(std::min({y[0], y[1], y[2]})));
    const int maxY = std::min(mBottom, FloorPixel(std::max({y[0], y[1], y[2]})));
    if (minX > maxX || minY > maxY)
        return;
    // Clockwise with y down: a top edge runs right, a left edge runs up.
    bool topLeft[3];
    // Edge i runs from corner i to corner i + 1, and its flag marks it as a top or left edge in
    // the usual top-left fill rule.
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const std::int64_t dx = x[j] - x[i], dy = y[j] - y[i];
        topLeft[i] = dy < 0 || (dy == 0 && dx > 0);
    }
    // Made whole at its place in the list, each member written once.
    part.Primitives.push_back({ScreenPrimitive::Kind::Triangle,
                               front,
                               {v[0], v[1], v[2]},
                               {x[0], x[1], x[2]},
                               {y[0], y[1], y[2]},
                               area,
                               {topLeft[0], topLeft[1], topLeft[2]},
                               minX,
                               minY,
                               maxX,
                               maxY});
}

void Setup::AddLine(int at, int a, int b)
{
    Part& part = *mPartSpace[size_t(at)];
    // Lines are never culled, so they are always marked as front-facing.
    if (mInside[size_t(a)] && mInside[size_t(b)]) {
        AddScreenLine(part, a, b, true);
        return;
    }
    ClipVertex p = Unpack(a), q = Unpack(b);
    // False when no part of the segment lies inside the view volume.
    if (!part.Clipper.ClipLine(p, q))
        return;
    // Split into two statements so the first end is added, and numbered, before the second; the
    // order in which function arguments are evaluated is unspecified.
    const int first = AddClipped(part, p);
    AddScreenLine(part, first, AddClipped(part, q), true);
}

void Setup::AddScreenLine(Part& part, int a, int b, bool front) const
{
    ScreenPrimitive line;
    line.Type = ScreenPrimitive::Kind::Line;
    line.Front = front;
    line.V[0] = a;
    line.V[1] = b;
    const ScreenVertex& p = VertexOf(part, a);
    const ScreenVertex& q = VertexOf(part, b);
    // The box reaches one pixel beyond the rounded ends. For example X from 10.3 to 20.7 gives
    // MinX 9 and MaxX 22, before clamping.
    line.MinX = std::max(mLeft, int(std::floor(std::min(p.X, q.X))) - 1);
    line.MaxX = std::min(mRight, int(std::ceil(std::max(p.X, q.X))) + 1);
    line.MinY = std::max(mTop, int(std::floor(std::min(p.Y, q.Y))) - 1);
    line.MaxY = std::min(mBottom, int(std::ceil(std::max(p.Y, q.Y))) + 1);
    if (line.MinX <= line.MaxX && line.MinY <= line.MaxY)
        part.Primitives.push_back(line);
}

void Setup::AddPoint(int at, int index)
{
    // Points are not clipped: a point whose centre vertex lies outside the view volume is dropped
    // entirely.
    if (!mInside[size_t(index)])
        return;
    const float pointSize = mSource[std::ptrdiff_t(index) * mStride + mFloats];
    // A non-finite size becomes 1, and the result is kept within [1, 256].
    const float size = std::clamp(std::isfinite(pointSize) ? pointSize : 1.0f, 1.0f, 256.0f);
    AddScreenPoint(*mPartSpace[size_t(at)], index, size, true);
}

void Setup::AddScreenPoint(Part& part, int index, float size, bool front) const
{
    const ScreenVertex& s = VertexOf(part, index);
    ScreenPrimitive point;
    point.Type = ScreenPrimitive::Kind::Point;
    point.Front = front;
    point.V[0] = index;
    // Pixels whose centres lie in [x - size / 2, x + size / 2) on each axis.
    point.MinX = std::max(mLeft, int(std::ceil(s.X - size * 0.5f)));
    // At X = 10.5, size 1 covers pixel 10 only (ceil(10.0) to ceil(11.0) - 1), and size 2 covers
    // pixels 10 and 11.
    point.MaxX = std::min(mRight, int(std::ceil(s.X + size * 0.5f)) - 1);
    point.MinY = std::max(mTop, int(std::ceil(s.Y - size * 0.5f)));
    point.MaxY = std::min(mBottom, int(std::ceil(s.Y + size * 0.5f)) - 1);
    if (point.MinX <= point.MaxX && point.MinY <= point.MaxY)
        part.Primitives.push_back(point);
}

void Setup::PrepareJoin()
{
    // Clipped vertices are placed after the mCount source vertices, part by part. For example,
    // with mCount = 100 and parts holding 5 and 3 clipped vertices, FirstVertex is 100 and 105 and
    // the list grows to 108.
    std::size_t primitives = 0, vertices = size_t(mCount);
    for (int i = 0; i < mParts; ++i) {
        Part& part = *mPartSpace[size_t(i)];
        part.FirstVertex = vertices;
        primitives += part.Primitives.size();
        vertices += part.Vertices.size();
    }
    mPrimitiveCount = primitives;
    // Resizing keeps the first mCount projected vertices. It must run after every part is complete
    // and before any Join.
    mVertices.resize(vertices);
}

const std::vector<ScreenPrimitive>& Setup::PartPrimitives(int part) const
{
    return mPartSpace[size_t(part)]->Primitives;
}

void Setup::Join(int at)
{
    Part& part = *mPartSpace[size_t(at)];
    // A part with no clipped vertices has no index at or above mCount, so there is nothing to copy
    // or renumber.
    if (part.Vertices.empty())
        return;
    // Each part writes its own range of mVertices. The copies keep their Clip pointers into this
    // part's Clipped, which the next Begin clears.
    std::copy(part.Vertices.begin(), part.Vertices.end(),
              mVertices.begin() + std::ptrdiff_t(part.FirstVertex));
    // The part's own vertices move from count + i to their place after the earlier parts'.
    const int shift = int(part.FirstVertex) - mCount;
    for (ScreenPrimitive& p : part.Primitives)
        for (int& v : p.V)
            if (v >= mCount)
                v += shift;
}

} // namespace D3d9::Raster
