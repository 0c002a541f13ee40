#pragma once
// The keyboard: a view of the process-wide held-state table.

#include "Core/Io/InputBase.h"

#include <string>

namespace Vl::Core::Io {

class Keyboard : public InputBase {
public:
    // The code of a key or mouse-button name of KeyCodes.inc ("Escape", "A", "7", "Left",
    // "MouseLeft", ...; exact letter case). 0, a code never held, for any other text, the empty
    // text included.
    static int Convert(const std::string& name);
    // The name of a code; "" for a code without a name.
    static std::string GetName(int code);
};

} // namespace Vl::Core::Io
