#include "D3d9/Raster/Setup.h"

#include <algorithm>
#include <cmath>

namespace D3d9::Raster {
namespace {

constexpr float Unit = float(1 << Setup::SubPixelBits);

std::int64_t Fixed(float v) { return std::llround(double(v) * Unit); }

// floor(v / 2^SubPixelBits) and ceil of the same, for negative values too.
int FloorPixel(std::int64_t v) { return int(v >> Setup::SubPixelBits); }
int CeilPixel(std::int64_t v) { return int((v + (1 << Setup::SubPixelBits) - 1) >> Setup::SubPixelBits); }

} // namespace

Setup::Setup(const std::vector<ClipVertex>& source, const D3DVIEWPORT9& viewport, DWORD cullMode,
             DWORD fillMode, int floats, int targetWidth, int targetHeight)
    : mSource(source), mProjected(source.size(), -1), mInside(source.size(), -1), mViewport(viewport), mCull(cullMode), mFill(fillMode), mClipper(floats)
{
    mLeft = int(viewport.X);
    mTop = int(viewport.Y);
    mRight = int(std::min<std::int64_t>(std::int64_t(viewport.X) + viewport.Width, targetWidth)) - 1;
    mBottom =
        int(std::min<std::int64_t>(std::int64_t(viewport.Y) + viewport.Height, targetHeight)) - 1;
    mVertices.reserve(source.size());
}

int Setup::Project(const ClipVertex& v)
{
    const float* p = v.Position();
    const float invW = 1.0f / p[3];
    ScreenVertex s;
    s.X = float(mViewport.X) + (p[0] * invW + 1.0f) * 0.5f * float(mViewport.Width);
    s.Y = float(mViewport.Y) + (1.0f - p[1] * invW) * 0.5f * float(mViewport.Height);
    s.Z = mViewport.MinZ + p[2] * invW * (mViewport.MaxZ - mViewport.MinZ);
    s.InvW = invW;
    s.Clip = &v;
    mVertices.push_back(s);
    return int(mVertices.size()) - 1;
}

bool Setup::SourceInside(int index)
{
    signed char& inside = mInside[size_t(index)];
    if (inside < 0)
        inside = Clipper::Inside(mSource[size_t(index)]) ? 1 : 0;
    return inside != 0;
}

int Setup::ProjectSource(int index)
{
    int& projected = mProjected[size_t(index)];
    if (projected < 0)
        projected = Project(mSource[size_t(index)]);
    return projected;
}

void Setup::AddTriangle(int a, int b, int c)
{
    const ClipVertex& va = mSource[size_t(a)];
    const ClipVertex& vb = mSource[size_t(b)];
    const ClipVertex& vc = mSource[size_t(c)];
    if (SourceInside(a) && SourceInside(b) && SourceInside(c)) {
        // The common case: no new vertices, each vertex projected once for all its triangles.
        const int pa = ProjectSource(a), pb = ProjectSource(b), pc = ProjectSource(c);
        mPolygonIndices.assign({pa, pb, pc});
        AddPolygon();
        return;
    }
    mPolygon.assign({va, vb, vc});
    mClipper.ClipPolygon(mPolygon);
    mPolygonIndices.clear();
    for (const ClipVertex& v : mPolygon) {
        mClipped.push_back(v);
        mPolygonIndices.push_back(Project(mClipped.back()));
    }
    if (!mPolygonIndices.empty())
        AddPolygon();
}

void Setup::AddPolygon()
{
    const std::vector<int>& at = mPolygonIndices;
    const int n = int(at.size());
    // Winding of the whole clipped polygon on screen (y down): positive is clockwise.
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
        const ScreenVertex& p = mVertices[size_t(at[size_t(i)])];
        const ScreenVertex& q = mVertices[size_t(at[size_t((i + 1) % n)])];
        area += double(p.X) * q.Y - double(q.X) * p.Y;
    }
    if (area == 0.0 || !std::isfinite(area))
        return;
    const bool clockwise = area > 0.0;
    if ((mCull == D3DCULL_CW && clockwise) || (mCull == D3DCULL_CCW && !clockwise))
        return;
    if (mFill == D3DFILL_WIREFRAME || mFill == D3DFILL_POINT) {
        for (int i = 0; i < n; ++i) {
            if (mFill == D3DFILL_POINT) {
                AddScreenPoint(at[size_t(i)], 1.0f, clockwise);
            } else {
                AddScreenLine(at[size_t(i)], at[size_t((i + 1) % n)], clockwise);
            }
        }
        return;
    }
    for (int i = 1; i + 1 < n; ++i)
        AddScreenTriangle(at[0], at[size_t(i)], at[size_t(i + 1)], clockwise);
}

void Setup::AddScreenTriangle(int a, int b, int c, bool front)
{
    ScreenPrimitive t;
    t.Front = front;
    t.V[0] = a;
    t.V[1] = b;
    t.V[2] = c;
    for (int i = 0; i < 3; ++i) {
        t.FX[i] = Fixed(mVertices[size_t(t.V[i])].X);
        t.FY[i] = Fixed(mVertices[size_t(t.V[i])].Y);
    }
    t.Area = (t.FX[1] - t.FX[0]) * (t.FY[2] - t.FY[0]) - (t.FY[1] - t.FY[0]) * (t.FX[2] - t.FX[0]);
    if (t.Area == 0)
        return;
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
    if (t.MinX <= t.MaxX && t.MinY <= t.MaxY)
        mPrimitives.push_back(t);
}

void Setup::AddLine(int a, int b)
{
    const ClipVertex& va = mSource[size_t(a)];
    const ClipVertex& vb = mSource[size_t(b)];
    if (Clipper::Inside(va) && Clipper::Inside(vb)) {
        AddScreenLine(ProjectSource(a), ProjectSource(b), true);
        return;
    }
    ClipVertex p = va, q = vb;
    if (!mClipper.ClipLine(p, q))
        return;
    mClipped.push_back(p);
    const int first = Project(mClipped.back());
    mClipped.push_back(q);
    AddScreenLine(first, Project(mClipped.back()), true);
}

void Setup::AddScreenLine(int a, int b, bool front)
{
    ScreenPrimitive line;
    line.Type = ScreenPrimitive::Kind::Line;
    line.Front = front;
    line.V[0] = a;
    line.V[1] = b;
    const ScreenVertex& p = mVertices[size_t(a)];
    const ScreenVertex& q = mVertices[size_t(b)];
    line.MinX = std::max(mLeft, int(std::floor(std::min(p.X, q.X))) - 1);
    line.MaxX = std::min(mRight, int(std::ceil(std::max(p.X, q.X))) + 1);
    line.MinY = std::max(mTop, int(std::floor(std::min(p.Y, q.Y))) - 1);
    line.MaxY = std::min(mBottom, int(std::ceil(std::max(p.Y, q.Y))) + 1);
    if (line.MinX <= line.MaxX && line.MinY <= line.MaxY)
        mPrimitives.push_back(line);
}

void Setup::AddPoint(int index)
{
    const ClipVertex& v = mSource[size_t(index)];
    if (!Clipper::Inside(v))
        return;
    const float size = std::clamp(std::isfinite(v.PointSize) ? v.PointSize : 1.0f, 1.0f, 256.0f);
    AddScreenPoint(ProjectSource(index), size, true);
}

void Setup::AddScreenPoint(int index, float size, bool front)
{
    const ScreenVertex& s = mVertices[size_t(index)];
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
        mPrimitives.push_back(point);
}

} // namespace D3d9::Raster
