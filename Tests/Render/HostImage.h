#pragma once
// A frame the host wrote as PNG, read back for region checks of rendered scenes.

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace RenderTest {

using Rgb = std::array<int, 3>;

// An image read back from a PNG the host wrote (8-bit RGBA, read as 32-bit ARGB).
class HostImage {
public:
    explicit HostImage(const std::string& fileName)
        : mBitmap(Vl::Core::Drawing::LoadImageFile(fileName))
    {
    }

    int Width() const { return mBitmap.GetWidth(); }
    int Height() const { return mBitmap.GetHeight(); }
    bool IsArgb32() const { return mBitmap.GetBitsPerPixel() == 32; }

    Rgb At(int x, int y) const
    {
        const std::uint8_t* p = mBitmap.GetRow(y) + x * 4;
        return {p[2], p[1], p[0]};
    }

    // The pixels of the rectangle [x0, x1) x [y0, y1) that satisfy the test.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(const Rgb&)>& test) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += test(At(x, y)) ? 1 : 0;
            }
        }
        return count;
    }

private:
    Vl::Core::Drawing::Bitmap mBitmap;
};

// Whether every channel of the two colours is within the tolerance.
inline bool Near(const Rgb& a, const Rgb& b, int tolerance = 3)
{
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

} // namespace RenderTest
