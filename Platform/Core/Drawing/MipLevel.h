#pragma once
// Mip levels: each level halves both sides of the one before, never below 1 pixel.

namespace Vl::Core::Drawing {

class Bitmap;
class Surface;

// Side of a mip level: size halved level times, at least 1 (a level below 0 counts as 0).
int MipLevelSize(int size, int level);

// The image of mip level level of surface (level 0 is a copy), in the surface's format, of size
// MipLevelSize(width, level) x MipLevelSize(height, level). Each pixel is the mean of the source
// pixels it covers; pointSample true takes the nearest source pixel instead (any format).
Bitmap CreateMipLevel(const Surface& surface, int level, bool pointSample);

} // namespace Vl::Core::Drawing
