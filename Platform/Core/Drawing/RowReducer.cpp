/*
 * Shrinks a picture while it is decoded by summing each block of 2^shiftX by 2^shiftY pixels and
 * storing the rounded mean. AddRow collects rows in mSums one block row at a time and writes that
 * block row out once all its rows have arrived. AddPixels collects sums for the whole result, and
 * FinishPixels averages them after the last pass. With both shifts zero, either path copies pixels
 * straight into the result.
 */
#include "Core/Drawing/RowReducer.h"

#include <algorithm>
#include <cstring>

namespace Vl::Core::Drawing {

RowReducer::RowReducer(int width, int height, int shiftX, int shiftY, ReducedPicture& picture)
    : mWidth(width), mShiftX(shiftX), mShiftY(shiftY), mPicture(picture)
{
    // Sizes truncate: width 7 with shiftX 1 gives 3 columns, and source column 6 is dropped.
    picture.width = width >> shiftX;
    picture.height = height >> shiftY;
    picture.Allocate();
}

void RowReducer::Crop(int width, int height)
{
    mPicture.width = std::min(mPicture.width, width);
    mPicture.height = std::min(mPicture.height, height);
    mPicture.Allocate();
}

void RowReducer::AddRow(int y, const std::uint8_t* rgba)
{
    const int blockRow = y >> mShiftY;
    // Rows of a trailing partial block row fall outside the result and are ignored.
    if (y < 0 || blockRow >= mPicture.height) {
        return;
    }
    const std::size_t outWidth = std::size_t(mPicture.width);
    if (mShiftX == 0 && mShiftY == 0) {
        std::memcpy(&mPicture.rgba[std::size_t(y) * outWidth * 4], rgba, outWidth * 4);
        return;
    }
    // A new block row restarts the sums, so the rows of one block row must arrive together; they
    // may come in either direction.
    if (blockRow != mBlockRow) {
        mSums.assign(outWidth * 4, 0);
        mBlockRow = blockRow;
        mRowsInBlock = 0;
    }
    const int used = mPicture.width << mShiftX;
    for (int x = 0; x < used; ++x, rgba += 4) {
        std::uint64_t* sum = &mSums[std::size_t(x >> mShiftX) * 4];
        sum[0] += rgba[0];
        sum[1] += rgba[1];
        sum[2] += rgba[2];
        sum[3] += rgba[3];
    }
    if (++mRowsInBlock == (1 << mShiftY)) {
        FlushBlockRow();
    }
}

void RowReducer::FlushBlockRow()
{
    const std::uint64_t block = std::uint64_t(1) << (mShiftX + mShiftY);
    std::uint8_t* out = &mPicture.rgba[std::size_t(mBlockRow) * std::size_t(mPicture.width) * 4];
    for (std::size_t i = 0; i < mSums.size(); ++i) {
        // Rounded mean: with both shifts 1 the block is 4, so a sum of 10 gives (10 + 2) / 4 = 3.
        out[i] = std::uint8_t((mSums[i] + block / 2) / block);
    }
    mBlockRow = -1;
    mRowsInBlock = 0;
}

namespace {

template <typename Sum>
void AddTo(std::vector<Sum>& sums, std::size_t size, std::size_t at, const std::uint8_t* rgba)
{
    if (sums.empty()) {
        sums.assign(size, 0);
    }
    Sum* sum = &sums[at];
    sum[0] += rgba[0];
    sum[1] += rgba[1];
    sum[2] += rgba[2];
    sum[3] += rgba[3];
}

template <typename Sum>
void Average(std::vector<Sum>& sums, std::uint64_t block, std::uint8_t* out)
{
    for (std::size_t i = 0; i < sums.size(); ++i) {
        out[i] = std::uint8_t((std::uint64_t(sums[i]) + block / 2) / block);
    }
    // The storage is freed here because these sums span the whole result, four counters per pixel.
    sums.clear();
    sums.shrink_to_fit();
}

} // namespace

void RowReducer::AddPixels(int y, int x, int step, int count, const std::uint8_t* rgba)
{
    const int blockRow = y >> mShiftY;
    if (y < 0 || blockRow >= mPicture.height) {
        return;
    }
    const std::size_t outWidth = std::size_t(mPicture.width);
    if (mShiftX == 0 && mShiftY == 0) {
        for (int i = 0; i < count && x < mPicture.width; ++i, x += step, rgba += 4) {
            std::memcpy(&mPicture.rgba[(std::size_t(y) * outWidth + std::size_t(x)) * 4], rgba, 4);
        }
        return;
    }
    const std::size_t size = outWidth * std::size_t(mPicture.height) * 4;
    // Above 24 shift bits a block holds more than 2^24 pixels, whose sums can exceed 32 bits. In
    // that case the 64-bit mSums holds every block of the result, not the single block row that
    // AddRow keeps in it.
    const bool wide = mShiftX + mShiftY > 24;
    for (int i = 0; i < count; ++i, x += step, rgba += 4) {
        const int blockColumn = x >> mShiftX;
        if (blockColumn >= mPicture.width) {
            break;
        }
        const std::size_t at = (std::size_t(blockRow) * outWidth + std::size_t(blockColumn)) * 4;
        if (wide) {
            AddTo(mSums, size, at, rgba);
        } else {
            AddTo(mBlockSums, size, at, rgba);
        }
    }
}

void RowReducer::FinishPixels()
{
    const std::uint64_t block = std::uint64_t(1) << (mShiftX + mShiftY);
    if (!mSums.empty()) {
        Average(mSums, block, mPicture.rgba.get());
    }
    if (!mBlockSums.empty()) {
        Average(mBlockSums, block, mPicture.rgba.get());
    }
}

} // namespace Vl::Core::Drawing
