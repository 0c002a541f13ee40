#pragma once
// Text input of the overlay console: characters and strings, broken into lines.

#include "Orrel/Dag/Export.h"

#include "Core/Reflection/IUnknown.h"

#include <string>

namespace Vl::Orrel::Gui {

class VL_DAG_API IConsole : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: a new line (10) starts an empty line, a backspace (8) removes the last character of
    // the last line, any other character goes onto the last line (wrapped when it is full).
    virtual void PutChar(char c) = 0;
    // Slot 1: the text goes onto the last line, wrapped when the line would be too long.
    virtual void PutText(std::string text) = 0;
};

} // namespace Vl::Orrel::Gui
