/*
 * Keeps every live window in a process-wide list so that a native handle, which is the window's
 * own address, maps back to its window; construction adds to the list and destruction removes from
 * it.
 */
#include "Core/Gui/Window.h"

#include <algorithm>
#include <vector>

namespace Vl::Core::Gui {

namespace {

std::vector<Window*>& LiveWindows()
{
    static std::vector<Window*> windows;
    return windows;
}

} // namespace

Window::Window(int width, int height, const std::string& title)
    : mWidth(std::max(0, width)), mHeight(std::max(0, height)), mTitle(title)
{
    // Registering in the constructor makes FromHandle find the window from its first handle on.
    LiveWindows().push_back(this);
}

Window::~Window()
{
    auto& windows = LiveWindows();
    // Removes this window's entry, so FromHandle answers null for a destroyed window.
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

WinHandle Window::GetHandle() const
{
    // The window's own address: unique while it lives and never null.
    WinHandle handle;
    handle.hwnd = const_cast<Window*>(this);
    return handle;
}

void Window::SetSize(int width, int height)
{
    mWidth = std::max(0, width);
    mHeight = std::max(0, height);
}

Window* Window::FromHandle(const void* hwnd)
{
    for (Window* window : LiveWindows()) {
        // Only addresses are compared: a handle of no live window, null included, gives null.
        if (window == hwnd) {
            return window;
        }
    }
    return nullptr;
}

} // namespace Vl::Core::Gui
