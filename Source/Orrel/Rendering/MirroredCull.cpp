/*
 * Tells a mirroring world matrix by the sign of its 3x3 determinant, and keeps the device's cull
 * mode at Clockwise for as long as a MirroredCull guard lives.
 */
#include "Orrel/Rendering/MirroredCull.h"

#include "Orrel/Rendering/IDevice.h"

#include <boost/any.hpp>

namespace Vl::Orrel::Rendering {

namespace {

void SetCullMode(IDevice& device, IDevice::CullMode mode)
{
    boost::any value(mode);
    device.SetState(IDevice::State::CullMode, value);
}

} // namespace

bool IsMirroring(const Vl::Core::Math::Matrix4x4<float>& m)
{
    // Cofactor expansion along the first row of the upper 3x3, so the fourth row and column play
    // no part. A scale of (-1, 1, 1) gives -1 here.
    const float determinant = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                              m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                              m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    return determinant < 0.0f;
}

MirroredCull::MirroredCull(const boost::intrusive_ptr<IDevice>& device, bool mirrored)
    : mDevice(mirrored ? device.get() : nullptr)
{
    if (mDevice != nullptr) {
        SetCullMode(*mDevice, IDevice::CullMode::Clockwise);
    }
}

MirroredCull::~MirroredCull()
{
    if (mDevice != nullptr) {
        SetCullMode(*mDevice, IDevice::CullMode::CounterClockwise);
    }
}

} // namespace Vl::Orrel::Rendering
