/*
 * Prepares core-library bitmaps for upload and turns them into device textures. CreateTexture runs
 * ResizeTexture once on each distinct bitmap. That call shrinks the bitmap by sTextureLod through
 * GetTextureSize, and FixDimensions fits each side to the device caps. The prepared first image
 * then sets the texture's format and size before every image is blitted into its own index.
 */
#include "Orrel/Rendering/RenderingUtility.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/SurfaceDesc.h"
#include "Orrel/Gui/ScreenQuad.h"
#include "Orrel/Shader/BoxDrawing.h"
#include "Orrel/Shader/Shaders/ShadowMapShader.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/PixelFormat.h"

#include <algorithm>

namespace Vl::Orrel::Rendering {

using Vl::Core::Drawing::Bitmap;
using Vl::Core::Drawing::PixelFormat;

namespace {

// GetTextureSize reads this on every call, so a change applies to textures prepared after it.
int sTextureLod = 0;

// The smallest power of two not below side (1 for a side below 1).
int NextPowerOfTwo(int side)
{
    int power = 1;
    while (power < side) {
        power *= 2;
    }
    return power;
}

int FixSide(int side, int maximum)
{
    // Halves first, then rounds up to a power of two. With a maximum of 2048, a side of 3000
    // becomes 1500 and then 2048, and 600 becomes 1024. The side > 0 test stops at 0, which then
    // becomes 1.
    while (side > maximum && side > 0) {
        side /= 2;
    }
    return NextPowerOfTwo(side);
}

PixelFormat Rgb24()
{
    return PixelFormat(24, 0xff0000u, 0xff00u, 0xffu, 0u, PixelFormat::IntegerFlag);
}

PixelFormat Argb32()
{
    return PixelFormat(32, 0xff0000u, 0xff00u, 0xffu, 0xff000000u, PixelFormat::IntegerFlag);
}

} // namespace

void SetTextureLod(int lod)
{
    sTextureLod = lod;
}

int GetTextureLod()
{
    return sTextureLod;
}

void FixDimensions(int& width, int& height, boost::intrusive_ptr<IDevice>& device)
{
    VL_ASSERT(device);
    const DeviceCaps& caps = device->GetCaps();
    width = FixSide(width, caps.MaxTextureWidth);
    height = FixSide(height, caps.MaxTextureHeight);
}

void GetTextureSize(int& width, int& height, boost::intrusive_ptr<IDevice>& device)
{
    // Both sides reach 0 within 31 halvings; a larger level of detail changes nothing more.
    for (int i = 0; i < sTextureLod && (width > 0 || height > 0); ++i) {
        width /= 2;
        height /= 2;
    }
    // The floor of 2 comes before FixDimensions: 64x4 at level of detail 3 becomes 8x0 and then
    // 8x2.
    width = width < 2 ? 2 : width;
    height = height < 2 ? 2 : height;
    FixDimensions(width, height, device);
}

void ResizeTexture(Bitmap& bitmap, boost::intrusive_ptr<IDevice>& device)
{
    int width = bitmap.GetWidth();
    int height = bitmap.GetHeight();
    GetTextureSize(width, height, device);
    // A bitmap whose size is unchanged is not resampled.
    if (width != bitmap.GetWidth() || height != bitmap.GetHeight()) {
        bitmap.ResizeImage(width, height, true);
    }
    // Only the exact 24-bit RGB layout is widened; any other format, 32-bit ARGB included, passes
    // through.
    if (bitmap.GetFormat() == Rgb24()) {
        bitmap.ReformatImage(Argb32());
    }
}

boost::intrusive_ptr<ITexture> CreateTexture(const std::vector<Bitmap*>& images,
                                             boost::intrusive_ptr<IDevice>& device)
{
    if (images.empty()) {
        return nullptr;
    }
    for (auto image = images.begin(); image != images.end(); ++image) {
        VL_ASSERT(*image != nullptr);
        // A bitmap given for several images (a file repeated among the layers) is prepared once:
        // preparing it again would halve it again by the level of detail.
        if (std::find(images.begin(), image, *image) == image) {
            ResizeTexture(**image, device);
        }
    }
    const Bitmap& first = *images.front();
    if (images.size() == 1) {
        VL_LOG(1, "Creating 2D texture.");
    } else if (images.size() == 6) {
        VL_LOG(1, "Creating cube map");
        // Only the first image is checked, and its size is used for every face.
        if (first.GetWidth() != first.GetHeight()) {
            VL_THROW("Unable to create cube map from non square texture images.");
        }
    } else {
        VL_LOG(1, "Creating volume texture.");
    }

    SurfaceDesc desc;
    desc.type = SurfaceType::Texture;
    // The first image alone supplies the format and size, and the device is asked for
    // images.size() layers.
    desc.format = first.GetFormat();
    desc.width = first.GetWidth();
    desc.height = first.GetHeight();
    boost::intrusive_ptr<ITexture> texture =
        device->CreateTexture(desc, static_cast<int>(images.size()), false);
    if (!texture) {
        VL_THROW("Unable to create texture from given bitmap.");
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        texture->Blit(*images[i], static_cast<int>(i));
    }
    return texture;
}

void ReleaseBuiltInResources()
{
    Vl::Orrel::Shader::ReleaseBoxResources();
    Vl::Orrel::Gui::ReleaseScreenQuadResources();
    Vl::Orrel::Shader::Shaders::ShadowMapShader::ResetSharedState();
}

} // namespace Vl::Orrel::Rendering
