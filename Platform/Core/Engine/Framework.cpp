/*
 * Builds the process-wide framework on first use, owning one main window of the default size with
 * a fixed title.
 */
#include "Core/Engine/Framework.h"

#include "Core/Gui/Window.h"

namespace Vl::Core::Engine {

Framework::Framework() : mMainWindow(new Gui::Window(DefaultWidth, DefaultHeight, "vlhost"))
{
}

Framework::~Framework() = default;

Gui::Window& Framework::GetMainWindow()
{
    return *mMainWindow;
}

Framework& GetFramework()
{
    // A function-local static is made at the first call, so the window exists before any caller
    // gets it.
    static Framework framework;
    return framework;
}

} // namespace Vl::Core::Engine
