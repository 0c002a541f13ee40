/*
 * Answers button queries from the process-wide InputState table, so every device sees the same
 * held keys.
 */
#include "Core/Io/InputBase.h"

#include "Core/Io/InputState.h"

namespace Vl::Core::Io {

bool InputBase::GetButton(int code) const
{
    return InputState::IsHeld(code);
}

} // namespace Vl::Core::Io
