#pragma once
// Sets one render state from a plain value, wrapped as the device expects it.

#include "Orrel/Rendering/IDevice.h"

#include <boost/any.hpp>

namespace Vl::Orrel::Shader::Shaders {

// The value must be of the state's own type (RenderStates.inc), else boost::bad_any_cast.
template <class T>
void SetRenderState(Vl::Orrel::Rendering::IDevice& device,
                    Vl::Orrel::Rendering::IDevice::State state, T value)
{
    boost::any held(value);
    device.SetState(state, held);
}

} // namespace Vl::Orrel::Shader::Shaders
