#pragma once
// Primitive setup: clips each primitive, projects it through the viewport (y down, pixel
// centres at integer coordinates), culls triangles by their winding on screen and prepares the
// fixed-point edge functions the rasteriser evaluates (8 bits below the pixel, top-left rule).
// The result is a list of screen primitives in draw order.

#include "D3d9/Raster/Clipper.h"
#include "D3d9/d3d9types.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace D3d9::Raster {

struct ScreenVertex {
    float X, Y, Z, InvW;     // viewport position, depth 0..1 (MinZ..MaxZ), 1 / clip w
    const ClipVertex* Clip;  // the vertex stage's vertex, or one made by clipping
};

struct ScreenPrimitive {
    enum class Kind { Triangle, Line, Point };
    Kind Type = Kind::Triangle;
    bool Front = true;   // clockwise on screen (lines and points: true unless from a triangle)
    int V[3] = {0, 0, 0};
    // Triangles: vertices in fixed point, made clockwise; Area twice the area, positive.
    std::int64_t FX[3] = {0, 0, 0};
    std::int64_t FY[3] = {0, 0, 0};
    std::int64_t Area = 0;
    bool TopLeft[3] = {false, false, false}; // edge i runs from V[i] to V[(i + 1) % 3]
    // Pixels the primitive may touch, inclusive, within the viewport and the target.
    int MinX = 0, MinY = 0, MaxX = -1, MaxY = -1;
};

class Setup {
public:
    static constexpr int SubPixelBits = 8;

    // source: the vertex stage's vertices, which must outlive the setup; primitives name them
    // by index. floats: ClipVertex floats to carry (see Clipper). targetWidth / targetHeight
    // bound the pixels written.
    Setup(const std::vector<ClipVertex>& source, const D3DVIEWPORT9& viewport, DWORD cullMode,
          DWORD fillMode, int floats, int targetWidth, int targetHeight);

    // Room for primitives without reallocation (a hint).
    void Reserve(std::size_t primitives) { mPrimitives.reserve(primitives); }
    void AddTriangle(int a, int b, int c);
    void AddLine(int a, int b);
    void AddPoint(int v);

    const std::vector<ScreenVertex>& Vertices() const { return mVertices; }
    const std::vector<ScreenPrimitive>& Primitives() const { return mPrimitives; }

private:
    int Project(const ClipVertex& v);
    int ProjectSource(int index);
    void AddPolygon();
    void AddScreenTriangle(int a, int b, int c, bool front);
    void AddScreenLine(int a, int b, bool front);
    void AddScreenPoint(int index, float size, bool front);

    const std::vector<ClipVertex>& mSource;
    bool SourceInside(int index);

    std::vector<int> mProjected;      // screen vertex of each source vertex, -1 before use
    std::vector<signed char> mInside; // Clipper::Inside of each source vertex, -1 before use
    std::deque<ClipVertex> mClipped;  // vertices made by clipping (stable addresses)
    D3DVIEWPORT9 mViewport;
    DWORD mCull;
    DWORD mFill;
    Clipper mClipper;
    int mLeft, mTop, mRight, mBottom; // inclusive pixel bounds
    std::vector<ClipVertex> mPolygon;
    std::vector<int> mPolygonIndices;
    std::vector<ScreenVertex> mVertices;
    std::vector<ScreenPrimitive> mPrimitives;
};

} // namespace D3d9::Raster
