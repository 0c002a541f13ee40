#pragma once
// Sets one render state from a plain value, wrapped as the device expects it.

#include "Orrel/Rendering/IDevice.h"

#include <boost/any.hpp>
#include <initializer_list>

namespace Vl::Orrel::Shader::Shaders {

// The value must be of the state's own type (RenderStates.inc), else boost::bad_any_cast.
template <class T>
void SetRenderState(Vl::Orrel::Rendering::IDevice& device,
                    Vl::Orrel::Rendering::IDevice::State state, T value)
{
    boost::any held(value);
    device.SetState(state, held);
}

// Puts each state back to what the device holds after Initialize (RenderStates.inc): what a
// shader that changes states leaves behind for the objects drawn after it.
void ResetRenderStates(Vl::Orrel::Rendering::IDevice& device,
                       std::initializer_list<Vl::Orrel::Rendering::IDevice::State> states);

} // namespace Vl::Orrel::Shader::Shaders
