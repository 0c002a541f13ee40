/*
 * Reads the cursor position from the process-wide InputState table; buttons come from InputBase.
 */
#include "Core/Io/Mouse.h"

#include "Core/Io/InputState.h"

namespace Vl::Core::Io {

int Mouse::GetX() const
{
    return InputState::GetMouseX();
}

int Mouse::GetY() const
{
    return InputState::GetMouseY();
}

} // namespace Vl::Core::Io
