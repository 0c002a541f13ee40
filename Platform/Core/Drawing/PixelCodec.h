#pragma once
// Reads and writes single pixels of any integer format of 8 to 32 bits as 8-bit ARGB channels,
// through the format's masks. Used by blits, resizes, reformats and image files.

#include "Core/Drawing/PixelFormat.h"

#include <cstdint>

namespace Vl::Core::Drawing {

struct Argb {
    std::uint8_t a, r, g, b;
};

class PixelCodec {
public:
    // Throws Vl::Core::Debug::Exception naming the format when it is not an integer format of
    // 8, 16, 24 or 32 bits per pixel (float and palette formats are not converted).
    explicit PixelCodec(const PixelFormat& format);

    int GetBytesPerPixel() const { return mBytes; }
    // A channel without bits reads as 255 for alpha and 0 for colours; a luminance format reads
    // its luminance into red, green and blue.
    Argb Read(const std::uint8_t* pixel) const;
    // Channels the format lacks are dropped; luminance takes the mean of red, green and blue.
    void Write(std::uint8_t* pixel, Argb colour) const;

    // True when the codec can convert the format.
    static bool Supports(const PixelFormat& format);

private:
    struct Channel {
        std::uint32_t mask = 0;
        int shift = 0;
        int size = 0;
    };
    static Channel MakeChannel(std::uint32_t mask);
    static std::uint8_t Expand(std::uint32_t raw, const Channel& channel, std::uint8_t missing);
    static std::uint32_t Compress(std::uint8_t value, const Channel& channel);

    int mBytes;
    bool mLuminance;
    Channel mRed, mGreen, mBlue, mAlpha;
};

} // namespace Vl::Core::Drawing
