/*
 * Converts one pixel at a time between a packed integer layout and 8-bit ARGB. The constructor
 * records the byte count, the luminance flag and each channel's mask, shift and size from
 * MakeChannel. Read gathers the bytes into one word, least significant first, and widens each
 * channel with Expand. Write narrows each channel with Compress and spreads the word back over the
 * bytes in the same order. Supports decides which formats the constructor accepts.
 */
#include "Core/Drawing/PixelCodec.h"

#include "Core/Debug/Exception.h"

#include <sstream>

namespace Vl::Core::Drawing {

namespace {

std::string Describe(const PixelFormat& format)
{
    std::ostringstream text;
    // Bits in decimal, then the flags in hexadecimal, for the exception's message.
    text << format.GetBitsPerPixel() << " bits, flags 0x" << std::hex << format.GetFlags();
    return text.str();
}

} // namespace

bool PixelCodec::Supports(const PixelFormat& format)
{
    std::uint32_t bits = format.GetBitsPerPixel();
    std::uint32_t flags = format.GetFlags();
    bool floating = flags & (PixelFormat::Float16Flag | PixelFormat::Float32Flag);
    bool palette = flags & PixelFormat::PaletteFlag;
    return !floating && !palette && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

PixelCodec::PixelCodec(const PixelFormat& format)
    : mBytes(int(format.GetBitsPerPixel() / 8)),
      mLuminance(format.GetFlags() & PixelFormat::LuminanceFlag),
      mRed(MakeChannel(format.GetRedMask())),
      mGreen(MakeChannel(format.GetGreenMask())),
      mBlue(MakeChannel(format.GetBlueMask())),
      mAlpha(MakeChannel(format.GetAlphaMask()))
{
    if (!Supports(format)) {
        VL_THROW("Drawing: pixel format (" + Describe(format) + ") cannot be converted");
    }
}

PixelCodec::Channel PixelCodec::MakeChannel(std::uint32_t mask)
{
    Channel channel;
    if (mask != 0) {
        channel.mask = mask;
        channel.shift = LowestSetBit(mask);
        channel.size = HighestSetBit(mask) - channel.shift + 1;
    }
    return channel;
}

std::uint8_t PixelCodec::Expand(std::uint32_t raw, const Channel& channel, std::uint8_t missing)
{
    if (channel.size == 0) {
        return missing;
    }
    std::uint64_t value = (raw & channel.mask) >> channel.shift;
    std::uint64_t maximum = (std::uint64_t(1) << channel.size) - 1;
    // Rounds to the nearest value: a 5-bit value of 31 gives (31*255+15)/31 = 255, and 16 gives
    // 4095/31 = 132. The 64-bit product keeps a 32-bit channel from overflowing.
    return std::uint8_t((value * 255 + maximum / 2) / maximum);
}

std::uint32_t PixelCodec::Compress(std::uint8_t value, const Channel& channel)
{
    if (channel.size == 0) {
        return 0;
    }
    std::uint64_t maximum = (std::uint64_t(1) << channel.size) - 1;
    // The inverse rounding: 128 into 5 bits is (128*31+127)/255 = 16, which Expand turns back into
    // 132.
    std::uint64_t scaled = (std::uint64_t(value) * maximum + 127) / 255;
    return std::uint32_t(scaled << channel.shift) & channel.mask;
}

Argb PixelCodec::Read(const std::uint8_t* pixel) const
{
    std::uint32_t raw = 0;
    for (int i = 0; i < mBytes; ++i) {
        // Byte i supplies bits 8i to 8i+7, so the first byte is the least significant.
        raw |= std::uint32_t(pixel[i]) << (8 * i);
    }
    Argb colour;
    colour.a = Expand(raw, mAlpha, 255);
    colour.b = Expand(raw, mBlue, 0);
    // Luminance is held in the blue channel's mask and copied into red and green as well.
    if (mLuminance) {
        colour.r = colour.g = colour.b;
    } else {
        colour.r = Expand(raw, mRed, 0);
        colour.g = Expand(raw, mGreen, 0);
    }
    return colour;
}

void PixelCodec::Write(std::uint8_t* pixel, Argb colour) const
{
    std::uint32_t raw = Compress(colour.a, mAlpha);
    if (mLuminance) {
        // The mean is truncated: (10+10+11)/3 = 10.
        raw |= Compress(std::uint8_t((colour.r + colour.g + colour.b) / 3), mBlue);
    } else {
        raw |= Compress(colour.r, mRed) | Compress(colour.g, mGreen) | Compress(colour.b, mBlue);
    }
    for (int i = 0; i < mBytes; ++i) {
        pixel[i] = std::uint8_t(raw >> (8 * i));
    }
}

} // namespace Vl::Core::Drawing
