#pragma once
// A surface that owns its pixels: zero-filled at creation, rows packed without padding.

#include "Core/Drawing/Surface.h"

#include <string>
#include <vector>

namespace Vl::Core::Drawing {

class Bitmap : public Surface {
public:
    // Largest side and largest pixel memory a bitmap may have; larger requests throw.
    static constexpr int MaxSide = 32768;
    static constexpr std::int64_t MaxBytes = std::int64_t(1) << 30;

    Bitmap() = default;
    // width x height pixels of the format, all bytes zero. Throws Vl::Core::Debug::Exception for
    // a negative size or one beyond the limits above.
    Bitmap(int width, int height, const PixelFormat& format);
    // A copy of the surface's pixels in the same format.
    explicit Bitmap(const Surface& surface);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap() override = default;

    // Scales the image in place to width x height. filter true averages the source pixels each
    // target pixel covers (bilinear when enlarging); false takes the nearest source pixel and
    // works for any format. Filtering needs a convertible integer format (see Surface::BlitImage).
    void ResizeImage(int width, int height, bool filter);
    // Converts the pixels in place to another integer format, for example 24-bit RGB to 32-bit ARGB.
    void ReformatImage(const PixelFormat& format);

private:
    void Adopt(std::vector<std::uint8_t>&& memory, int width, int height, const PixelFormat& format);

    std::vector<std::uint8_t> mMemory;
};

} // namespace Vl::Core::Drawing
