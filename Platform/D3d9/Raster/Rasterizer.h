#pragma once
// Turns the screen primitives of a draw into pixels, one tile of the target at a time: walks
// each primitive's 2 x 2 pixel blocks inside the tile, interpolates the varyings with
// perspective correction, applies the user clip planes, runs the pixel program for the block and
// hands each covered pixel that survives to the PixelPipeline. Consecutive blocks of triangles are
// shaded together, as many as the program runner takes in one run. Primitives are drawn in order
// within a tile and every value of a pixel depends on the primitive and the pixel alone, so the
// image does not depend on how the frame was split between threads.

#include "D3d9/Raster/PixelPipeline.h"
#include "D3d9/Raster/Setup.h"

#include <array>
#include <memory>
#include <vector>

namespace D3d9::Raster {

struct PixelProgram {
    std::vector<std::unique_ptr<ShaderRunner>>* Runners = nullptr; // one per worker
    std::vector<int> InputOffsets; // per program input: offset in ClipVertex::Data, or -1
    int ColorOutput = -1;
    int DepthOutput = -1;
    // Nothing the program computes changes whether a pixel passes (no depth output, no alpha
    // test, no discard): stencil and depth are tested before it runs, and blocks that fail
    // entirely are not shaded.
    bool EarlyDepth = false;
};

class Rasterizer {
public:
    // planes: the enabled user clip planes, in clip space (a pixel with dot(plane, position) < 0
    // is dropped).
    Rasterizer(const Setup& setup, const PixelPipeline& pipeline, const PixelProgram& program,
               std::vector<std::array<float, 4>> planes);

    // Draws into the pixels [x0, x1) x [y0, y1) (x0 and y0 even) the primitives listed, of the
    // setup's parts, in draw order (null: all of them). Answers the pixels that passed the depth
    // and stencil tests.
    DWORD DrawTile(int x0, int y0, int x1, int y1, int worker,
                   const ScreenPrimitive* const* primitives = nullptr, int count = 0) const;

private:
    static constexpr int Lanes = ShaderRunner::Lanes;
    static constexpr int MaxBatch = 16; // blocks shaded in one program run, at most
    static constexpr int MaxInputs = 16; // inputs weighed through their lanes, at most

    // The farthest depth stored in the tile, found when first needed. Within a draw that
    // RejectsByFarthest, depth writes only bring stored depths nearer, so it stays an upper
    // bound, unless a primitive with a depth that is not a number was drawn.
    struct TileDepth {
        bool Known = false;
        std::uint32_t Farthest = 0;
    };

    // 2 x 2 pixel blocks waiting for one run of the program, in drawing order; they may come
    // from several primitives (a program's results depend on its pixel alone, and the pixels
    // are written in the same order as without waiting). Block b's lanes are [4 * b, 4 * b + 4)
    // of the per-lane rows, lane = dx + 2 * dy.
    struct Batch {
        // The perspective-correct weight of each of the primitive's vertices, and the depth.
        alignas(64) float Weights[3][MaxBatch * Lanes];
        alignas(64) float Z[MaxBatch * Lanes];
        int X[MaxBatch], Y[MaxBatch]; // top-left pixel, even
        unsigned Coverage[MaxBatch];  // lanes to write
        const ScreenPrimitive* Primitive[MaxBatch];
        int Count = 0;
        int Capacity = 1;

        // Block from takes the place of block to (to < from).
        void Move(int from, int to);
    };

    void Primitive(const ScreenPrimitive& p, int x0, int y0, int x1, int y1,
                   ShaderRunner& runner, DWORD& passed, Batch& batch, TileDepth& depth) const;
    // True when the triangle fails the depth test everywhere in the tile (with EarlyDepth and
    // RejectsByFarthest): drawing it would change nothing.
    bool Hidden(const ScreenPrimitive& t, int x0, int y0, int x1, int y1, TileDepth& depth) const;
    void Triangle(const ScreenPrimitive& t, int x0, int y0, int x1, int y1, ShaderRunner& runner,
                  DWORD& passed, Batch& batch) const;
    void TriangleWide(const ScreenPrimitive& t, int x0, int y0, int x1, int y1,
                      ShaderRunner& runner, DWORD& passed, Batch& batch) const;
    void Flush(Batch& batch, ShaderRunner& runner, DWORD& passed) const;
    // Lines and points shade their blocks one at a time, through the (empty) batch.
    void Line(const ScreenPrimitive& l, int x0, int y0, int x1, int y1, ShaderRunner& runner,
              DWORD& passed, Batch& batch) const;
    void Point(const ScreenPrimitive& p, int x0, int y0, int x1, int y1, ShaderRunner& runner,
               DWORD& passed, Batch& batch) const;
    // The first blocks of the runs of blocks side by side in a row (of one face) among the
    // batch's first count blocks, as bits.
    static unsigned RunStarts(const Batch& batch, int count);
    // Shades the batch's blocks in one run of the program (4 lanes a block within the runner's
    // width), then writes their pixels in order.
    void ShadeBlocks(Batch& batch, ShaderRunner& runner, DWORD& passed) const;

    const Setup& mSetup;
    const PixelPipeline& mPipeline;
    const PixelProgram& mProgram;
    std::vector<std::array<float, 4>> mPlanes;
};

} // namespace D3d9::Raster
