/*
 * Out-of-line special members; GetDeviceName returns a copy of mDeviceName, the key the manager
 * uses to look up devices.
 */
#include "Input/InputBase.h"

namespace Vl::Input {

InputBase::InputBase() = default;

InputBase::InputBase(const InputBase& other) = default;

InputBase& InputBase::operator=(const InputBase& other) = default;

InputBase::~InputBase() = default;

std::string InputBase::GetDeviceName() const
{
    return mDeviceName;
}

} // namespace Vl::Input
