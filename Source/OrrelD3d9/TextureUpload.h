#pragma once
// Copying one image into a locked texture level, shared by the 2D and cube textures.

#include "D3d9/d3d9types.h"

namespace Vl::Core::Drawing {
class Surface;
}

namespace Vl::OrrelD3d9 {

// Copies the rows of image (width x bits per pixel / 8 bytes each) into the locked rectangle,
// each row at the rectangle's pitch. A rectangle without memory (a failed lock) gets nothing.
void CopyRows(const Vl::Core::Drawing::Surface& image, const D3DLOCKED_RECT& locked);

// True when a texture level has exactly the image's size.
bool SameSize(const D3DSURFACE_DESC& level, const Vl::Core::Drawing::Surface& image);

} // namespace Vl::OrrelD3d9
