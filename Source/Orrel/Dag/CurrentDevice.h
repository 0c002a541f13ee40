#pragma once
// The current rendering device: the device of the last universe that bound one. Objects that
// create device resources while they are configured (textures, compiled shaders) use it.

#include "Orrel/Rendering/IDevice.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Dag {

// The current device; null before any device was set.
boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> GetCurrentDevice();
// Makes the device current (null clears it). Held until replaced or the library is unloaded.
void SetCurrentDevice(const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);

} // namespace Vl::Orrel::Dag
