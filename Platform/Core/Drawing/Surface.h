#pragma once
// A view of pixels in memory that the surface does not own: width and height in pixels, pitch in
// bytes from one row to the next, and the pixel format. Rows run top to bottom.

#include "Core/Drawing/PixelFormat.h"

#include <cstdint>
#include <string>

namespace Vl::Core::Drawing {

class Surface {
public:
    // The empty surface: 0 x 0, empty format, no pixels.
    Surface() = default;
    // Throws Vl::Core::Debug::Exception for a negative size, a pitch shorter than a row, or
    // missing pixels for a non-empty size. The memory must outlive the surface.
    Surface(int width, int height, int pitch, const PixelFormat& format, void* pixels);
    virtual ~Surface() = default;
    Surface(const Surface&) = default;
    Surface& operator=(const Surface&) = default;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetPitch() const { return mPitch; }
    const PixelFormat& GetFormat() const { return mFormat; }
    int GetBitsPerPixel() const { return int(mFormat.GetBitsPerPixel()); }
    int GetBytesPerPixel() const { return GetBitsPerPixel() / 8; }
    std::uint8_t* GetPixels() { return mPixels; }
    const std::uint8_t* GetPixels() const { return mPixels; }
    // First byte of row y (0 = top); the caller keeps y within 0..height-1.
    std::uint8_t* GetRow(int y) { return mPixels + std::ptrdiff_t(y) * mPitch; }
    const std::uint8_t* GetRow(int y) const { return mPixels + std::ptrdiff_t(y) * mPitch; }

    // Copies source into this surface with its top-left corner at (x, y); what falls outside is
    // clipped, so any position is safe. Pixels are converted when the formats differ (integer
    // formats of 8 to 32 bits; a luminance source lands in every colour channel, a source
    // without alpha gives opaque pixels). Throws when a differing format cannot be converted.
    void BlitImage(int x, int y, const Surface& source);

    // Saves the pixels as an image file whose format follows the extension: "tga" (32-bit with
    // alpha), "png" (with alpha) or "bmp" (24-bit). quality is accepted for the caller's sake and
    // does not change these lossless formats. Throws naming the file on failure.
    void SaveImage(const std::string& fileName, float quality = 1.0f) const;

protected:
    void Assign(int width, int height, int pitch, const PixelFormat& format, std::uint8_t* pixels);

private:
    int mWidth = 0;
    int mHeight = 0;
    int mPitch = 0;
    PixelFormat mFormat;
    std::uint8_t* mPixels = nullptr;
};

} // namespace Vl::Core::Drawing
