#include "D3d9/Raster/Setup.h"

#include <algorithm>
#include <cmath>

namespace D3d9::Raster {
namespace {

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
    mRight = int(std::min<std::int64_t>(std::int64_t(viewport.X) + viewport.Width, targetWidth)) - 1;
    mBottom =
        int(std::min<std::int64_t>(std::int64_t(viewport.Y) + viewport.Height, targetHeight)) - 1;
    mParts = std::max(parts, 1);
    while (int(mPartSpace.size()) < mParts)
        mPartSpace.push_back(std::make_unique<Part>(floats));
    for (int i = 0; i < mParts; ++i) {
        Part& part = *mPartSpace[size_t(i)];
        part.Clipper = Clipper(floats);
        part.Clipped.clear();
        part.Vertices.clear();
        part.Fixed.clear();
        part.Primitives.clear();
    }
}

void Setup::Trim(std::size_t bytes)
{
    std::size_t kept = mVertices.capacity() * (sizeof(ScreenVertex) + sizeof(FixedPoint) + 1);
    for (const auto& part : mPartSpace)
        kept += part->Primitives.capacity() * sizeof(ScreenPrimitive) +
                part->Clipped.size() * sizeof(ClipVertex);
    if (kept <= bytes)
        return;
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
    s.X = float(mViewport.X) + (p[0] * invW + 1.0f) * 0.5f * float(mViewport.Width);
    s.Y = float(mViewport.Y) + (1.0f - p[1] * invW) * 0.5f * float(mViewport.Height);
    s.Z = mViewport.MinZ + p[2] * invW * (mViewport.MaxZ - mViewport.MinZ);
    s.InvW = invW;
    s.Clip = p;
    fixed = {Fixed(s.X), Fixed(s.Y)};
    return s;
}

void Setup::ProjectRange(int begin, int end)
{
    for (int i = begin; i < end; ++i) {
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
    v.PointSize = from[mFloats];
    return v;
}

int Setup::AddClipped(Part& part, const ClipVertex& v) const
{
    part.Clipped.push_back(v);
    part.Fixed.emplace_back();
    part.Vertices.push_back(Project(part.Clipped.back().Data, part.Fixed.back()));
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
    part.Polygon.assign({Unpack(a), Unpack(b), Unpack(c)});
    part.Clipper.ClipPolygon(part.Polygon);
    part.Indices.clear();
    for (const ClipVertex& v : part.Polygon)
        part.Indices.push_back(AddClipped(part, v));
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
    if (mFill == D3DFILL_WIREFRAME || mFill == D3DFILL_POINT) {
        for (int i = 0; i < n; ++i) {
            if (mFill == D3DFILL_POINT)
                AddScreenPoint(part, at[i], 1.0f, clockwise);
            else
                AddScreenLine(part, at[i], at[(i + 1) % n], clockwise);
        }
        return;
    }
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
    // Made in place at the end of the list and dropped again when it covers no pixel.
    ScreenPrimitive& t = part.Primitives.emplace_back();
    t.Front = front;
    t.V[0] = a;
    t.V[1] = b;
    t.V[2] = c;
    t.FX[0] = fa.X;
    t.FY[0] = fa.Y;
    t.FX[1] = fb.X;
    t.FY[1] = fb.Y;
    t.FX[2] = fc.X;
    t.FY[2] = fc.Y;
    t.Area = (t.FX[1] - t.FX[0]) * (t.FY[2] - t.FY[0]) - (t.FY[1] - t.FY[0]) * (t.FX[2] - t.FX[0]);
    if (t.Area == 0) {
        part.Primitives.pop_back();
        return;
    }
    if (t.Area < 0) {
        std::swap(t.V[1], t.V[2]);
        std::swap(t.FX[1], t.FX[2]);
        std::swap(t.FY[1], t.FY[2]);
        t.Area = -t.Area;
    }
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const std::int64_t dx = t.FX[j] - t.FX[i], dy = t.FY[j] - t.FY[i];
        // Clockwise with y down: a top edge runs right, a left edge runs up.
        t.TopLeft[i] = dy < 0 || (dy == 0 && dx > 0);
    }
    t.MinX = std::max(mLeft, CeilPixel(std::min({t.FX[0], t.FX[1], t.FX[2]})));
    t.MaxX = std::min(mRight, FloorPixel(std::max({t.FX[0], t.FX[1], t.FX[2]})));
    t.MinY = std::max(mTop, CeilPixel(std::min({t.FY[0], t.FY[1], t.FY[2]})));
    t.MaxY = std::min(mBottom, FloorPixel(std::max({t.FY[0], t.FY[1], t.FY[2]})));
    if (t.MinX > t.MaxX || t.MinY > t.MaxY)
        part.Primitives.pop_back();
}

void Setup::AddLine(int at, int a, int b)
{
    Part& part = *mPartSpace[size_t(at)];
    if (mInside[size_t(a)] && mInside[size_t(b)]) {
        AddScreenLine(part, a, b, true);
        return;
    }
    ClipVertex p = Unpack(a), q = Unpack(b);
    if (!part.Clipper.ClipLine(p, q))
        return;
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
    line.MinX = std::max(mLeft, int(std::floor(std::min(p.X, q.X))) - 1);
    line.MaxX = std::min(mRight, int(std::ceil(std::max(p.X, q.X))) + 1);
    line.MinY = std::max(mTop, int(std::floor(std::min(p.Y, q.Y))) - 1);
    line.MaxY = std::min(mBottom, int(std::ceil(std::max(p.Y, q.Y))) + 1);
    if (line.MinX <= line.MaxX && line.MinY <= line.MaxY)
        part.Primitives.push_back(line);
}

void Setup::AddPoint(int at, int index)
{
    if (!mInside[size_t(index)])
        return;
    const float pointSize = mSource[std::ptrdiff_t(index) * mStride + mFloats];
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
    point.MaxX = std::min(mRight, int(std::ceil(s.X + size * 0.5f)) - 1);
    point.MinY = std::max(mTop, int(std::ceil(s.Y - size * 0.5f)));
    point.MaxY = std::min(mBottom, int(std::ceil(s.Y + size * 0.5f)) - 1);
    if (point.MinX <= point.MaxX && point.MinY <= point.MaxY)
        part.Primitives.push_back(point);
}

void Setup::PrepareJoin()
{
    std::size_t primitives = 0, vertices = size_t(mCount);
    for (int i = 0; i < mParts; ++i) {
        Part& part = *mPartSpace[size_t(i)];
        part.FirstVertex = vertices;
        primitives += part.Primitives.size();
        vertices += part.Vertices.size();
    }
    mPrimitiveCount = primitives;
    mVertices.resize(vertices);
}

const std::vector<ScreenPrimitive>& Setup::PartPrimitives(int part) const
{
    return mPartSpace[size_t(part)]->Primitives;
}

void Setup::Join(int at)
{
    Part& part = *mPartSpace[size_t(at)];
    if (part.Vertices.empty())
        return;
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
