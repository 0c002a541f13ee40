#pragma once
// The button code of a key or mouse-button name.

#include "Input/Export.h"

#include <string>

namespace Vl::Input {

// Keyboard::Convert(name): the code that InputBase::GetButton takes; 0 (never held) for a name
// the keyboard does not know, the empty text included. Names are matched exactly.
VL_INPUT_API int GetButtonCode(const std::string& name);

} // namespace Vl::Input
