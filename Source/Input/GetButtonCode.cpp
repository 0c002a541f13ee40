/*
 * Forwards the name to Keyboard::Convert and narrows the answer to int.
 */
#include "Input/GetButtonCode.h"

#include "Core/Io/Keyboard.h"

namespace Vl::Input {

int GetButtonCode(const std::string& name)
{
    return static_cast<int>(Vl::Core::Io::Keyboard::Convert(name));
}

} // namespace Vl::Input
