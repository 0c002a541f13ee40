#pragma once
// Scaling of pixels from one surface into another of the same format and any size.

namespace Vl::Core::Drawing {

class Surface;

// Fills target from the whole of source, scaled to target's size. filter true: each target pixel
// is the area-weighted mean of the source pixels it covers along an axis that shrinks, and the
// bilinear blend of the two nearest along an axis that grows; needs a format PixelCodec converts.
// filter false: the nearest source pixel, copied byte for byte (any format). Both surfaces must
// have the same format; an empty source leaves the target unchanged.
void Resample(const Surface& source, Surface& target, bool filter);

} // namespace Vl::Core::Drawing
