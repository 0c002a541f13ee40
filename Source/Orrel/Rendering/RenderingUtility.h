#pragma once
// Device textures from core-library bitmaps, the process-wide texture level of detail, and the
// release of the built-in device resources.

#include <boost/intrusive_ptr.hpp>
#include <vector>

namespace Vl::Core::Drawing {
class Bitmap;
}

namespace Vl::Orrel::Rendering {

class IDevice;
class ITexture;

// The number of times both sides of every texture image are halved before upload; 0 at load.
void SetTextureLod(int lod);
int GetTextureLod();

// Makes both sides powers of two within the device's MaxTextureWidth and MaxTextureHeight:
// each side is halved until it fits, then raised to the next power of two. A side below 1 is
// taken as 1.
void FixDimensions(int& width, int& height, boost::intrusive_ptr<IDevice>& device);

// The size ResizeTexture gives an image of width x height: halved by the level of detail, each
// side at least 2, then fixed to the device's sizes.
void GetTextureSize(int& width, int& height, boost::intrusive_ptr<IDevice>& device);

// Prepares one image in place: halved by the level of detail, each side at least 2, fixed to
// the device's sizes (resized, filtered, only when that changes the size), and 24-bit RGB
// converted to 32-bit ARGB. Other formats are kept.
void ResizeTexture(Vl::Core::Drawing::Bitmap& bitmap, boost::intrusive_ptr<IDevice>& device);

// A texture from the images (changed in place by ResizeTexture, once each even when one bitmap is
// given for several images): 1 image a 2D texture, 6 a cube map (the first image must be square),
// any other number a volume texture. Null for no images.
// Throws "Unable to create cube map from non square texture images." and "Unable to create
// texture from given bitmap." (the device made none).
boost::intrusive_ptr<ITexture> CreateTexture(const std::vector<Vl::Core::Drawing::Bitmap*>& images,
                                             boost::intrusive_ptr<IDevice>& device);

// Releases every device resource the engine library keeps for the whole process (the built-in
// box buffers and programs, the overlay's screen quad and programs, the shadow map). The owner of
// the rendering device calls it before the device goes away; the resources are built again on
// demand afterwards.
void ReleaseBuiltInResources();

} // namespace Vl::Orrel::Rendering
