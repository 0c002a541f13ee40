/*
 * Computes mip level sides and builds a level by resampling the surface into a new bitmap of those
 * sides.
 */
#include "Core/Drawing/MipLevel.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/Resample.h"

namespace Vl::Core::Drawing {

int MipLevelSize(int size, int level)
{
    if (level <= 0) {
        return size;
    }
    // Shifting an int by 31 or more is not used; such levels give 0, then 1. For example, 100 at
    // level 3 gives 12, and at level 7 gives 0, which becomes 1.
    int shifted = level >= 31 ? 0 : size >> level;
    return shifted < 1 ? 1 : shifted;
}

Bitmap CreateMipLevel(const Surface& surface, int level, bool pointSample)
{
    if (level <= 0) {
        return Bitmap(surface);
    }
    Bitmap mip(MipLevelSize(surface.GetWidth(), level), MipLevelSize(surface.GetHeight(), level),
               surface.GetFormat());
    Resample(surface, mip, !pointSample);
    return mip;
}

} // namespace Vl::Core::Drawing
