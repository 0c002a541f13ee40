#pragma once
// Device textures from core-library bitmaps, at sizes the device accepts: one bitmap gives a 2D
// texture, six a cube map, any other number a volume texture.

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/ITexture.h"

#include <boost/intrusive_ptr.hpp>
#include <vector>

namespace Vl::Core::Drawing {
class Bitmap;
}

namespace Vl::Orrel::Art::Textures {

// Makes both sides powers of two within the device's largest texture: each side is halved until
// it fits, then raised to the next power of two.
void FixDimensions(int& width, int& height, const Vl::Orrel::Rendering::IDevice& device);
// Resizes the bitmap in place to FixDimensions of its size (sides below 2 raised to 2) and turns
// 24-bit RGB into 32-bit ARGB.
void ResizeTexture(Vl::Core::Drawing::Bitmap& bitmap, const Vl::Orrel::Rendering::IDevice& device);
// Null for no bitmaps. Otherwise resizes every bitmap in place and creates the texture (kind:
// the number of bitmaps), bitmap i becoming image i. Throws Vl::Core::Debug::Exception
// "Unable to create cube map from non square texture images." for six bitmaps whose first is
// not square, and "Unable to create texture from given bitmap." when the device makes none.
boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>
CreateTexture(const std::vector<Vl::Core::Drawing::Bitmap*>& bitmaps,
              Vl::Orrel::Rendering::IDevice& device);

} // namespace Vl::Orrel::Art::Textures
