/*
 * Turns core-library bitmaps into one device texture. CreateTexture first resizes each bitmap in
 * place through ResizeTexture, which raises tiny sides, fits each side to the device's limits with
 * FitSide and widens 24-bit RGB to 32-bit ARGB. The first bitmap's resulting size and format then
 * describe the texture, whose kind follows the bitmap count. Each bitmap is then blitted into its
 * own image.
 */
#include "Orrel/Art/Textures/TextureFromBitmaps.h"

#include "Orrel/Rendering/DeviceCaps.h"
#include "Orrel/Rendering/SurfaceDesc.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Drawing/Bitmap.h"

#include <algorithm>

namespace Vl::Orrel::Art::Textures {

using Vl::Core::Drawing::PixelFormat;

namespace {

constexpr int MinimumSide = 2;
constexpr int CubeFaces = 6;

// Halving stops at 1, then the side rounds up to a power of two: 300 against a maximum of 256
// halves to 150 and gives 256; a maximum of 0 or below gives 1.
int FitSide(int side, int maximum)
{
    while (side > maximum && side > 1) {
        side /= 2;
    }
    int power = 1;
    while (power < side) {
        power *= 2;
    }
    return power;
}

const PixelFormat& Rgb24()
{
    static const PixelFormat format(24, 0xff0000u, 0xff00u, 0xffu, 0, PixelFormat::IntegerFlag);
    return format;
}

const PixelFormat& Argb32()
{
    static const PixelFormat format(32, 0xff0000u, 0xff00u, 0xffu, 0xff000000u,
                                    PixelFormat::IntegerFlag);
    return format;
}

} // namespace

void FixDimensions(int& width, int& height, const Vl::Orrel::Rendering::IDevice& device)
{
    const Vl::Orrel::Rendering::DeviceCaps& caps = device.GetCaps();
    width = FitSide(width, caps.MaxTextureWidth);
    height = FitSide(height, caps.MaxTextureHeight);
}

void ResizeTexture(Vl::Core::Drawing::Bitmap& bitmap, const Vl::Orrel::Rendering::IDevice& device)
{
    // Raising to 2 first keeps a 1-pixel side from ending as FitSide's 1.
    int width = std::max(bitmap.GetWidth(), MinimumSide);
    int height = std::max(bitmap.GetHeight(), MinimumSide);
    FixDimensions(width, height, device);
    // A bitmap already at a fitting power of two keeps its pixels untouched.
    if (width != bitmap.GetWidth() || height != bitmap.GetHeight()) {
        bitmap.ResizeImage(width, height, true);
    }
    if (bitmap.GetFormat() == Rgb24()) {
        bitmap.ReformatImage(Argb32());
    }
}

boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>
CreateTexture(const std::vector<Vl::Core::Drawing::Bitmap*>& bitmaps,
              Vl::Orrel::Rendering::IDevice& device)
{
    if (bitmaps.empty()) {
        return nullptr;
    }
    // Resizing comes before the first bitmap is read, so the square check and the description use
    // fitted sizes: a 300 x 200 face with limits of 256 becomes 256 x 256 and passes.
    for (Vl::Core::Drawing::Bitmap* bitmap : bitmaps) {
        ResizeTexture(*bitmap, device);
    }
    const Vl::Core::Drawing::Bitmap& first = *bitmaps.front();
    if (bitmaps.size() == 1) {
        VL_LOG(1, "Creating 2D texture.");
    } else if (bitmaps.size() == CubeFaces) {
        VL_LOG(1, "Creating cube map");
        if (first.GetWidth() != first.GetHeight()) {
            VL_THROW("Unable to create cube map from non square texture images.");
        }
    } else {
        VL_LOG(1, "Creating volume texture.");
    }
    Vl::Orrel::Rendering::SurfaceDesc desc;
    desc.type = Vl::Orrel::Rendering::SurfaceType::Texture;
    desc.format = first.GetFormat();
    desc.width = first.GetWidth();
    desc.height = first.GetHeight();
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> texture =
        device.CreateTexture(desc, int(bitmaps.size()), false);
    if (!texture) {
        VL_THROW("Unable to create texture from given bitmap.");
    }
    // Bitmap i fills image i, so the vector's order is the order of the faces or slices.
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        texture->Blit(*bitmaps[i], int(i));
    }
    return texture;
}

} // namespace Vl::Orrel::Art::Textures
