#pragma once
// Primitive setup: clips each primitive, projects it through the viewport (y down, pixel
// centres at integer coordinates), culls triangles by their winding on screen and prepares the
// fixed-point edge functions the rasteriser evaluates (8 bits below the pixel, top-left rule).
// The result is the screen primitives in draw order.
//
// The work splits so that workers can share it and the result stays the same for any number of
// them: ProjectRange projects the vertex stage's vertices (disjoint ranges at once), then the
// primitives of a draw are cut into consecutive parts, each assembled on its own (clipping makes
// vertices of the part's own), and Join gives the parts' vertices their places after the
// source vertices. The primitives stay in their parts: part 0's first, each in the order added.

#include "D3d9/Raster/Clipper.h"
#include "D3d9/d3d9types.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace D3d9::Raster {

struct ScreenVertex {
    float X, Y, Z, InvW;     // viewport position, depth 0..1 (MinZ..MaxZ), 1 / clip w
    // The vertex's position and varyings as in ClipVertex::Data: the vertex stage's packed
    // vertex, or one made by clipping.
    const float* Clip;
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

    Setup();
    ~Setup();
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    // Starts the setup of a draw, forgetting the last one but keeping its memory. source: the
    // vertex stage's count packed vertices (see PackedStride), which must stay while the draw's
    // primitives are in use; primitives name them by index. floats: ClipVertex floats to carry
    // (see Clipper).
    // targetWidth / targetHeight bound the pixels written. parts: the number of parts primitives
    // come in.
    void Begin(const float* source, int count, const D3DVIEWPORT9& viewport, DWORD cullMode,
               DWORD fillMode, int floats, int targetWidth, int targetHeight, int parts = 1);
    // Lets go of memory kept from the last draw beyond about bytes.
    void Trim(std::size_t bytes);

    // Projects source vertices [begin, end); calls on disjoint ranges may run at once. Every
    // source vertex is projected before primitives are added.
    void ProjectRange(int begin, int end);

    // Adds a primitive to a part. Calls on different parts may run at once; the primitives of
    // one part keep the order they were added in.
    void AddTriangle(int part, int a, int b, int c);
    // Adds count triangles to a part as AddTriangle does, corners[3 * i .. 3 * i + 2] the
    // vertices of triangle i.
    void AddTriangles(int part, const int* corners, int count);
    void AddLine(int part, int a, int b);
    void AddPoint(int part, int v);

    // Lays the parts' vertices end to end after the source vertices, part 0 first, into
    // Vertices(): PrepareJoin makes room for them all, then Join(part) copies one part's into
    // their place and renumbers its primitives' vertices to match; calls on different parts may
    // run at once. The primitives stay where they are (in PartPrimitives).
    void PrepareJoin();
    void Join(int part);

    // The parts of the draw, and the primitives of one (after Join, naming Vertices()).
    int Parts() const { return mParts; }
    const std::vector<ScreenPrimitive>& PartPrimitives(int part) const;
    // The primitives of every part, counted by PrepareJoin.
    std::size_t PrimitiveCount() const { return mPrimitiveCount; }

    const std::vector<ScreenVertex>& Vertices() const { return mVertices; }

private:
    struct FixedPoint {
        std::int64_t X, Y;
    };
    struct Part;

    ScreenVertex Project(const float* v, FixedPoint& fixed) const;
    // Source vertex index as a ClipVertex, for clipping.
    ClipVertex Unpack(int index) const;
    // A vertex made by clipping, kept by the part; answers its index (count and up).
    int AddClipped(Part& part, const ClipVertex& v) const;
    const ScreenVertex& VertexOf(const Part& part, int index) const;
    const FixedPoint& FixedOf(const Part& part, int index) const;
    void AddTriangleTo(Part& part, int a, int b, int c) const;
    void ClipTriangle(Part& part, int a, int b, int c) const;
    void AddPolygon(Part& part, const int* at, int n) const;
    void AddScreenTriangle(Part& part, int a, int b, int c, bool front) const;
    void AddScreenTriangle(Part& part, int a, int b, int c, bool front, const FixedPoint& fa,
                           const FixedPoint& fb, const FixedPoint& fc) const;
    void AddScreenLine(Part& part, int a, int b, bool front) const;
    void AddScreenPoint(Part& part, int index, float size, bool front) const;

    const float* mSource = nullptr;
    int mCount = 0;
    int mStride = 0;
    int mParts = 0;
    std::vector<unsigned char> mInside; // Clipper::Inside of each source vertex
    std::vector<FixedPoint> mFixed;     // fixed-point position of each projected source vertex
    D3DVIEWPORT9 mViewport{};
    DWORD mCull = 0;
    DWORD mFill = 0;
    int mFloats = 0;
    int mLeft = 0, mTop = 0, mRight = -1, mBottom = -1; // inclusive pixel bounds
    std::vector<std::unique_ptr<Part>> mPartSpace;      // parts [0, mParts) in use
    std::vector<ScreenVertex> mVertices; // the source vertices, then the parts' clipped ones
    std::size_t mPrimitiveCount = 0;
};

} // namespace D3d9::Raster
