/*
 * Keeps a Bitmap's pixel memory in a vector and hands it to Surface through Adopt, where every
 * constructor and assignment ends. CheckedSize bounds a size before any memory is allocated.
 * Resizing and reformatting fill a separate bitmap and then move it over this one.
 */
#include "Core/Drawing/Bitmap.h"

#include "Core/Drawing/PixelCodec.h"
#include "Core/Drawing/Resample.h"
#include "Core/Debug/Exception.h"

#include <cstring>

namespace Vl::Core::Drawing {

namespace {

size_t CheckedSize(int width, int height, const PixelFormat& format)
{
    // Computed in 64 bits so large sides cannot overflow: 32768 x 32768 at 32 bits is 4294967296
    // bytes, above MaxBytes (1 GiB), so it throws. A negative side makes the product negative, but
    // the side checks catch that.
    std::int64_t bytes = std::int64_t(width) * height * (format.GetBitsPerPixel() / 8);
    if (width < 0 || height < 0 || width > Bitmap::MaxSide || height > Bitmap::MaxSide
        || bytes > Bitmap::MaxBytes) {
        VL_THROW("Drawing: bitmap size " + std::to_string(width) + " x " + std::to_string(height)
                 + " is out of range");
    }
    return size_t(bytes);
}

} // namespace

Bitmap::Bitmap(int width, int height, const PixelFormat& format)
{
    Adopt(std::vector<std::uint8_t>(CheckedSize(width, height, format)), width, height, format);
}

Bitmap::Bitmap(const Surface& surface)
{
    std::vector<std::uint8_t> memory(
        CheckedSize(surface.GetWidth(), surface.GetHeight(), surface.GetFormat()));
    size_t row = size_t(surface.GetWidth()) * size_t(surface.GetBytesPerPixel());
    // Copied one row at a time because the source is reached only through GetRow, while the
    // destination rows are packed. A zero-width row is skipped.
    for (int y = 0; y < surface.GetHeight() && row != 0; ++y) {
        std::memcpy(memory.data() + size_t(y) * row, surface.GetRow(y), row);
    }
    Adopt(std::move(memory), surface.GetWidth(), surface.GetHeight(), surface.GetFormat());
}

Bitmap::Bitmap(const Bitmap& other) : Surface()
{
    std::vector<std::uint8_t> memory(other.mMemory);
    Adopt(std::move(memory), other.GetWidth(), other.GetHeight(), other.GetFormat());
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this != &other) {
        std::vector<std::uint8_t> memory(other.mMemory);
        Adopt(std::move(memory), other.GetWidth(), other.GetHeight(), other.GetFormat());
    }
    return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept : Surface()
{
    *this = std::move(other);
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    if (this != &other) {
        PixelFormat format = other.GetFormat();
        Adopt(std::move(other.mMemory), other.GetWidth(), other.GetHeight(), format);
        // Leaves the source as an empty 0 x 0 bitmap with no pixels. Its width and height are read
        // above, before this reset.
        other.Adopt(std::vector<std::uint8_t>(), 0, 0, PixelFormat());
    }
    return *this;
}

void Bitmap::Adopt(std::vector<std::uint8_t>&& memory, int width, int height,
                   const PixelFormat& format)
{
    mMemory = std::move(memory);
    // Rows are packed, so the pitch is the row's byte count: 100 pixels at 24 bits gives 300.
    int pitch = width * int(format.GetBitsPerPixel() / 8);
    // An empty vector gives Surface a null pixel pointer rather than the vector's data pointer.
    Assign(width, height, pitch, format, mMemory.empty() ? nullptr : mMemory.data());
}

void Bitmap::ResizeImage(int width, int height, bool filter)
{
    // If the new size is out of range, this throws before anything changes, so the bitmap keeps
    // its old image.
    Bitmap target(width, height, GetFormat());
    Resample(*this, target, filter);
    *this = std::move(target);
}

void Bitmap::ReformatImage(const PixelFormat& format)
{
    // A matching format needs no conversion and keeps the current memory.
    if (format == GetFormat()) {
        return;
    }
    Bitmap target(GetWidth(), GetHeight(), format);
    target.BlitImage(0, 0, *this);
    *this = std::move(target);
}

} // namespace Vl::Core::Drawing
