#pragma once
// A picture shrunk while its rows are read: each pixel of the result averages a block of
// 2^shiftX x 2^shiftY pixels, so a picture far larger than the result is never held whole. Every
// image decoder hands its rows to one, so that each format reads the same at any size.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vl::Core::Drawing {

struct ReducedPicture {
    int width = 0;  // the picture's width >> shiftX
    int height = 0; // the picture's height >> shiftY
    bool alpha = false; // the picture has an alpha channel or a transparent colour
    // Rows top to bottom, 8-bit R, G, B, A. Left uninitialised until the rows are read, so that
    // a file cut short after its header costs no more than the rows it holds.
    std::unique_ptr<std::uint8_t[]> rgba;

    std::size_t GetBytes() const { return std::size_t(width) * std::size_t(height) * 4; }
    void Allocate() { rgba.reset(new std::uint8_t[GetBytes()]); }
};

class RowReducer {
public:
    // A picture of width x height whose result is (width >> shiftX) x (height >> shiftY) pixels.
    // Pixels past the last whole block of a row or column are dropped, as halving a size drops
    // its odd pixel.
    RowReducer(int width, int height, int shiftX, int shiftY, ReducedPicture& picture);

    // The row y of the picture, width pixels of 8-bit R, G, B, A. Rows come top to bottom or
    // bottom to top, each once.
    void AddRow(int y, const std::uint8_t* rgba);

    // Pixels in any order (the passes of an interlaced picture): count pixels of row y from
    // column x on, one every step columns. Sums the whole result at once: only for pictures that
    // cannot be read by rows.
    void AddPixels(int y, int x, int step, int count, const std::uint8_t* rgba);
    // Turns the sums of AddPixels into the result.
    void FinishPixels();

    // Narrows the result to width x height (no more than it is) before any row is added: for a
    // decoder whose rows already round a scaled size up.
    void Crop(int width, int height);

    // Width of the rows AddRow takes.
    int GetWidth() const { return mWidth; }

private:
    void FlushBlockRow();

    int mWidth;
    int mShiftX;
    int mShiftY;
    ReducedPicture& mPicture;
    std::vector<std::uint64_t> mSums; // one row of blocks (every block when blocks are huge)
    // Every block for AddPixels: 32 bits hold the sum of up to 2^24 pixels.
    std::vector<std::uint32_t> mBlockSums;
    int mBlockRow = -1;               // the block row mSums holds, -1 for none
    int mRowsInBlock = 0;
};

} // namespace Vl::Core::Drawing
