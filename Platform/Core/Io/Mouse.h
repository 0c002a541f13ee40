#pragma once
// The mouse: buttons and position from the process-wide held-state table.

#include "Core/Io/InputBase.h"

namespace Vl::Core::Io {

class Mouse : public InputBase {
public:
    // Cursor position in window pixels.
    int GetX() const;
    int GetY() const;
};

} // namespace Vl::Core::Io
