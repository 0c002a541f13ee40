#pragma once
// The window handle structure passed by value to rendering devices: its first word is the native
// window handle.

namespace Vl::Core::Gui {

struct WinHandle {
    void* hwnd = nullptr;
};

} // namespace Vl::Core::Gui
