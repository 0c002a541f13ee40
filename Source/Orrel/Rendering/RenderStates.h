#pragma once
// The table of render states: name, value type and default, by state number.

#include "Orrel/Rendering/IDevice.h"

#include <boost/any.hpp>
#include <typeinfo>

namespace Vl::Orrel::Rendering {

// True for the states 0 .. IDevice::StateCount - 1.
bool IsValidState(IDevice::State state);
// The state's name ("CullMode"); "" outside the table.
const char* GetStateName(IDevice::State state);
// The type a value of the state must hold exactly; typeid(void) outside the table.
const std::type_info& GetStateValueType(IDevice::State state);
// The value the state holds after IDevice::Initialize (the Direct3D 9 defaults); empty
// outside the table.
boost::any GetStateDefault(IDevice::State state);

} // namespace Vl::Orrel::Rendering
