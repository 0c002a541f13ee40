#pragma once
// The fixed steps after the pixel program, in the platform's order: alpha test against the
// reference, stencil test (two-sided when the state asks), depth test, stencil operation, depth
// write, blending (every factor and operation, separate alpha when enabled) and the colour write
// mask. It reads the render states and the surfaces once per draw.

#include "D3d9/DeviceState.h"

#include <cstddef>
#include <cstdint>

namespace D3d9::Raster {

class PixelPipeline {
public:
    explicit PixelPipeline(const DeviceState& state);

    // False when the draw cannot write its target (a format the rasteriser does not handle).
    bool CanDraw() const { return mTarget != nullptr; }
    int TargetWidth() const { return mWidth; }
    int TargetHeight() const { return mHeight; }

    // Tests and writes pixel (x, y): z the depth (0..1), front the face for two-sided stencil,
    // color the program's output. Answers true when the pixel passed the depth and stencil
    // tests (what occlusion queries count). Pixels of one surface position must come from one
    // thread at a time.
    bool Write(int x, int y, float z, bool front, const float color[4]) const;
    // Write for the covered pixels (mask bit = lane = dx + 2 * dy) of the 2 x 2 block whose
    // top-left pixel is (x, y): z[lane] their depths, component k of lane l's colour at
    // color[k * stride + l] for the components given (the rest read (0, 0, 0, 1)). The same
    // results as Write lane by lane; answers the mask of pixels that passed.
    unsigned WriteBlock(int x, int y, unsigned mask, const float z[4], bool front,
                        const float* color, int stride, int components) const;

    // WriteBlock in two halves, for a pixel program whose results cannot change a pixel's fate
    // (no alpha test, no depth output, no discard): TestBlock does the stencil and depth steps
    // (tests, stencil operations, depth write) and answers the pixels that passed; ColorBlock
    // then does the colour steps for those pixels. Together they write what WriteBlock writes.
    bool AlphaTests() const { return mAlphaTest; }
    unsigned TestBlock(int x, int y, unsigned mask, const float z[4], bool front) const;
    void ColorBlock(int x, int y, unsigned mask, const float* color, int stride,
                    int components) const;
    // TestBlock and ColorBlock for count blocks side by side, block i's top-left pixel at
    // (x + 2 * i, y): its mask at masks[i] (TestBlocks replaces it with the pixels that
    // passed), its depths at z + 4 * i and its colours at color + 4 * i, strided as for one
    // block. The same results as block after block, several blocks at a time in wide vectors.
    void TestBlocks(int x, int y, int count, unsigned* masks, const float* z, bool front) const;
    void ColorBlocks(int x, int y, int count, const unsigned* masks, const float* color,
                     int stride, int components) const;
    // Calls visit(first, end) for each run of blocks [first, end) of count blocks whose first
    // blocks are the bits of starts.
    template <class Visit>
    static void ForEachRun(unsigned starts, int count, Visit visit)
    {
        while (starts) {
            const int first = __builtin_ctz(starts);
            starts &= starts - 1;
            visit(first, starts ? __builtin_ctz(starts) : count);
        }
    }
    // TestBlocks and ColorBlocks for count blocks in runs of blocks side by side, in one call:
    // block i's top-left pixel at (x[i], y[i]), its mask, depths and colours as above from
    // block 0's, its face bit i of fronts; a run starts at each bit of starts (bit 0 set), its
    // blocks one after another in a row, of one face. (A small primitive's runs are a block or
    // two: one call for them all.)
    void TestRuns(int count, unsigned starts, const int* x, const int* y, unsigned* masks,
                  const float* z, unsigned fronts) const;
    void ColorRuns(int count, unsigned starts, const int* x, const int* y,
                   const unsigned* masks, const float* color, int stride,
                   int components) const;

    // True when a draw's pixels pass only if nearer than what is stored: depth test LESS or
    // LESSEQUAL on a 24-bit depth format, no stencil. Then a primitive no nearer than the
    // farthest depth stored in a rectangle fails everywhere in it, changing nothing.
    bool RejectsByFarthest() const { return mRejectsByFarthest; }
    // The farthest (largest) stored depth in the pixels [x0, x1) x [y0, y1), inside the target.
    std::uint32_t FarthestDepth(int x0, int y0, int x1, int y1) const;
    std::uint32_t FarthestDepthWide(int x0, int y0, int x1, int y1) const;
    // The stored depth of pixel (x, y), inside the target (with RejectsByFarthest).
    std::uint32_t StoredDepth(int x, int y) const;
    // True when every pixel at depth nearest or beyond fails against stored depths no farther
    // than farthest (with RejectsByFarthest).
    bool Hidden(float nearest, std::uint32_t farthest) const;

    // Asks the processor to bring in the stored depths (depth) and colours (color) of the
    // pixels [x0, x1] of rows y and y + 1 (inside the target where they exist), ahead of their
    // tests and writes. (Inlined always: the compiler takes a call that only prefetches for one
    // without effects and drops it.)
    __attribute__((always_inline)) void Prefetch(int x0, int x1, int y, bool depth,
                                                 bool color) const
    {
        for (int row = y; row < y + 2 && row < mHeight; ++row) {
            if (depth && mDepth)
                PrefetchPixels(mDepth + std::size_t(row) * mDepthPitch, x0, x1, mDepthBytes);
            if (color && mTarget)
                PrefetchPixels(mTarget + std::size_t(row) * mPitch, x0, x1, mBytes);
        }
    }

private:
    struct StencilSide {
        DWORD Func, Fail, DepthFail, Pass;
    };

    // The stencil and depth steps of one pixel; answers whether it passed.
    bool DepthStencil(int x, int y, float z, bool front) const;
    // The same in the common case (see mSimple).
    bool DepthStencilSimple(int x, int y, float z) const;
    // DepthStencil for the pixels of a block in the mask, lane by lane.
    unsigned DepthStencilLanes(int x, int y, unsigned mask, const float z[4], bool front) const;
    // The colour steps of one pixel that passed: blending, write mask, conversion.
    void Color(int x, int y, const float color[4]) const;
    // The common case's depth steps for a block wholly inside the target (both rows read,
    // tested and written together), and for one at its edge.
    unsigned DepthWholeBlock(int x, int y, unsigned mask, const float z[4]) const;
    unsigned DepthPartBlock(int x, int y, unsigned mask, const float z[4]) const;
    // DepthWholeBlock for count blocks side by side wholly inside the target, four at a time;
    // answers how many it did (a multiple of four, fewer where depths are not numbers).
    int DepthWholeBlocks(int x, int y, int count, unsigned* masks, const float* z) const;
    // ColorSimpleBlock for count blocks side by side wholly inside the target, four at a time;
    // answers how many it did.
    int ColorSimpleBlocks(int x, int y, int count, const unsigned* masks, const float* color,
                          int stride, int components) const;
    // Their bodies, compiled once for each instruction path (WideKernel.h).
    int DepthWholeBlocksWide(int x, int y, int count, unsigned* masks, const float* z) const;
    int ColorSimpleBlocksWide(int x, int y, int count, const unsigned* masks, const float* color,
                              int stride, int components) const;
    // Of count blocks side by side from column x (inside the target), those wholly inside.
    int WholeBlocks(int x, int count) const
    {
        const int whole = (mWidth - x) / 2;
        return whole < count ? whole : count;
    }
    // Prefetches the cache lines of pixels [x0, x1] of a row.
    __attribute__((always_inline)) static void PrefetchPixels(const BYTE* row, int x0, int x1,
                                                              UINT bytes)
    {
        const std::size_t last = std::size_t(x1) * bytes + bytes - 1;
        for (std::size_t at = std::size_t(x0) * bytes; at < last; at += 64)
            __builtin_prefetch(row + at);
        __builtin_prefetch(row + last);
    }
    // The common case's colour steps for the pixels of a block in the mask.
    void ColorSimpleBlock(int x, int y, unsigned mask, const float* color, int stride,
                          int components) const;
    bool AlphaPasses(float alpha) const;
    static bool Compare(DWORD func, std::uint32_t value, std::uint32_t reference);
    std::uint32_t StencilOp(DWORD op, std::uint32_t value) const;
    void Blend(const float source[4], const float dest[4], float out[4]) const;

    BYTE* mTarget = nullptr;
    UINT mPitch = 0;
    D3DFORMAT mFormat = D3DFMT_UNKNOWN;
    UINT mBytes = 0;
    bool mFloatTarget = false;
    int mWidth = 0, mHeight = 0;

    BYTE* mDepth = nullptr;
    UINT mDepthPitch = 0;
    D3DFORMAT mDepthFormat = D3DFMT_UNKNOWN;
    UINT mDepthBytes = 0;
    std::uint32_t mStencilMax = 0;

    bool mDepthTest = false, mDepthWrite = false;
    DWORD mDepthFunc = 0;
    bool mAlphaTest = false;
    DWORD mAlphaFunc = 0;
    DWORD mAlphaRef = 0;
    bool mStencil = false, mTwoSided = false;
    StencilSide mFront{}, mBack{};
    std::uint32_t mStencilRef = 0, mStencilMask = 0, mStencilWriteMask = 0;
    bool mBlend = false, mSeparateAlpha = false;
    DWORD mSrc = 0, mDest = 0, mOp = 0, mSrcAlpha = 0, mDestAlpha = 0, mOpAlpha = 0;
    float mBlendFactor[4] = {};
    DWORD mWriteMask = 0xF;
    // The common case: no alpha or stencil test, a 24-bit depth format or none, no blending,
    // every channel written to an 8-bit (A|X)RGB target. The same results, fewer decisions.
    bool mSimple = false;
    bool mRejectsByFarthest = false;
    // The depth test's outcome (all ones: passes) when the incoming depth is less than, equal
    // to or greater than the stored one.
    int mOnLess = 0, mOnEqual = 0, mOnGreater = 0;
};

// Inline: a short run (a small primitive's) costs no more than its blocks one at a time.
inline void PixelPipeline::TestBlocks(int x, int y, int count, unsigned* masks, const float* z,
                                      bool front) const
{
    int done = 0;
#if defined(__SSE2__)
    if (count >= 4 && mSimple && mDepth && y + 2 <= mHeight)
        done = DepthWholeBlocks(x, y, WholeBlocks(x, count), masks, z);
#endif
    for (; done < count; ++done)
        masks[done] = TestBlock(x + 2 * done, y, masks[done], z + 4 * done, front);
}

inline void PixelPipeline::ColorBlocks(int x, int y, int count, const unsigned* masks,
                                       const float* color, int stride, int components) const
{
    int done = 0;
#if defined(__SSE2__)
    if (count >= 4 && mSimple && y + 2 <= mHeight)
        done = ColorSimpleBlocks(x, y, WholeBlocks(x, count), masks, color, stride, components);
#endif
    for (; done < count; ++done)
        if (masks[done])
            ColorBlock(x + 2 * done, y, masks[done], color + 4 * done, stride, components);
}

} // namespace D3d9::Raster
