#pragma once
// Layout of the pixels of an image or surface: bits per pixel with kind flags, the bit mask of
// each channel, each channel's size and highest bit, and an optional owned 256-entry palette.
// A default-constructed format is all zeros with no palette (the empty format).

#include "Core/Debug/Exception.h"
#include "Core/Drawing/BitScan.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Vl::Core::Drawing {

class PixelFormat {
public:
    // Kind flags, in the top byte of the first word.
    static constexpr std::uint32_t IntegerFlag = 0x80000000u;   // integer channels
    static constexpr std::uint32_t Float16Flag = 0x40000000u;   // 16-bit float channels
    static constexpr std::uint32_t Float32Flag = 0x20000000u;   // 32-bit float channels
    static constexpr std::uint32_t MasksFlag = 0x10000000u;     // declared by four masks
    static constexpr std::uint32_t LuminanceFlag = 0x08000000u; // luminance format
    static constexpr std::uint32_t PaletteFlag = 0x04000000u;   // palette format
    static constexpr std::uint32_t BitsMask = 0xffffu;

    // Channel order of the size and top bytes.
    enum Channel { Blue = 0, Luminance = 0, Green = 1, Red = 2, Alpha = 3, ChannelCount = 4 };

    using PaletteEntry = std::uint32_t; // one colour, four bytes
    static constexpr int PaletteSize = 256;

    PixelFormat() = default;

    // Colour format from four masks. Throws "Assertion failed: (bits % 8) == 0" when bits is
    // not a whole number of bytes, and "Incorrect floating-point PixelFormat declaration." when
    // a float flag does not match bits.
    PixelFormat(std::uint32_t bits, std::uint32_t redMask, std::uint32_t greenMask,
                std::uint32_t blueMask, std::uint32_t alphaMask, std::uint32_t flags)
        : mBitsAndFlags(bits | flags | MasksFlag),
          mRedMask(redMask),
          mGreenMask(greenMask),
          mBlueMask(blueMask),
          mAlphaMask(alphaMask)
    {
        Check(bits, flags);
        GetMaskBits(mBlueMask, mSizes[Blue], mTops[Blue]);
        GetMaskBits(mGreenMask, mSizes[Green], mTops[Green]);
        GetMaskBits(mRedMask, mSizes[Red], mTops[Red]);
        GetMaskBits(mAlphaMask, mSizes[Alpha], mTops[Alpha]);
    }

    // Luminance format: the luminance mask takes the blue place; red and green stay empty with
    // size and top 0. Same checks and texts as the colour form.
    PixelFormat(std::uint32_t bits, std::uint32_t luminanceMask, std::uint32_t alphaMask,
                std::uint32_t flags)
        : mBitsAndFlags(bits | flags | LuminanceFlag), mBlueMask(luminanceMask), mAlphaMask(alphaMask)
    {
        Check(bits, flags);
        GetMaskBits(mBlueMask, mSizes[Luminance], mTops[Luminance]);
        GetMaskBits(mAlphaMask, mSizes[Alpha], mTops[Alpha]);
    }

    // Zero construction followed by assignment.
    PixelFormat(const PixelFormat& o) { *this = o; }

    // Copies the words; the palette is copied into the target's own 256 entries, or freed
    // when the source has none.
    PixelFormat& operator=(const PixelFormat& o)
    {
        if (this == &o) {
            return *this;
        }
        mBitsAndFlags = o.mBitsAndFlags;
        mRedMask = o.mRedMask;
        mGreenMask = o.mGreenMask;
        mBlueMask = o.mBlueMask;
        mAlphaMask = o.mAlphaMask;
        std::copy(o.mSizes, o.mSizes + ChannelCount, mSizes);
        std::copy(o.mTops, o.mTops + ChannelCount, mTops);
        SetPalette(o.mPalette.get());
        return *this;
    }

    ~PixelFormat() = default;

    // Equal when the first word and the four masks are equal and both or neither have a
    // palette; palette contents and the derived sizes and tops are not compared.
    bool operator==(const PixelFormat& o) const
    {
        return mBitsAndFlags == o.mBitsAndFlags && mRedMask == o.mRedMask &&
               mGreenMask == o.mGreenMask && mBlueMask == o.mBlueMask &&
               mAlphaMask == o.mAlphaMask && !mPalette == !o.mPalette;
    }
    bool operator!=(const PixelFormat& o) const { return !(*this == o); }

    // top = HighestSetBit(mask) as a byte (255 for an empty mask); size = top - lowest bit + 1,
    // or 0 for an empty mask. Holes inside a mask count as channel bits.
    static void GetMaskBits(std::uint32_t mask, std::uint8_t& size, std::uint8_t& top)
    {
        const int highest = HighestSetBit(mask);
        top = static_cast<std::uint8_t>(highest);
        size = mask == 0 ? 0 : static_cast<std::uint8_t>(highest - LowestSetBit(mask) + 1);
    }

    std::uint32_t GetBitsAndFlags() const { return mBitsAndFlags; }
    std::uint32_t GetBitsPerPixel() const { return mBitsAndFlags & BitsMask; }
    std::uint32_t GetFlags() const { return mBitsAndFlags & ~BitsMask; }
    std::uint32_t GetRedMask() const { return mRedMask; }
    std::uint32_t GetGreenMask() const { return mGreenMask; }
    std::uint32_t GetBlueMask() const { return mBlueMask; }
    std::uint32_t GetLuminanceMask() const { return mBlueMask; }
    std::uint32_t GetAlphaMask() const { return mAlphaMask; }
    // Number of bits and highest bit index (255 when empty) of a channel.
    std::uint8_t GetChannelSize(Channel channel) const { return mSizes[channel]; }
    std::uint8_t GetChannelTop(Channel channel) const { return mTops[channel]; }

    // The 256 palette entries, or null when there is no palette.
    const PaletteEntry* GetPalette() const { return mPalette.get(); }
    PaletteEntry* GetPalette() { return mPalette.get(); }
    // Copies 256 entries from entries into the format's own palette; null frees the palette.
    void SetPalette(const PaletteEntry* entries)
    {
        if (!entries) {
            mPalette.reset();
            return;
        }
        if (!mPalette) {
            mPalette.reset(new PaletteEntry[PaletteSize]);
        }
        std::copy(entries, entries + PaletteSize, mPalette.get());
    }

private:
    static void Check(std::uint32_t bits, std::uint32_t flags)
    {
        VL_ASSERT((bits % 8) == 0);
        if (((flags & Float16Flag) && bits % 16 != 0) || ((flags & Float32Flag) && bits % 32 != 0)) {
            VL_THROW("Incorrect floating-point PixelFormat declaration.");
        }
    }

    std::uint32_t mBitsAndFlags = 0;
    std::uint32_t mRedMask = 0;
    std::uint32_t mGreenMask = 0;
    std::uint32_t mBlueMask = 0;
    std::uint32_t mAlphaMask = 0;
    std::uint8_t mSizes[ChannelCount] = {}; // blue (or luminance), green, red, alpha
    std::uint8_t mTops[ChannelCount] = {};  // the same order
    std::unique_ptr<PaletteEntry[]> mPalette;
};

} // namespace Vl::Core::Drawing
