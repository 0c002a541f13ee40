#pragma once
// Headless windows: a handle with a client size, which GetClientRect reports. The core library
// or the host registers its main window here; tests make their own.

#include "Win32/windows.h"

namespace Win32 {

class WindowRegistry {
public:
    // A new window with the given client size in pixels (negative sizes count as 0).
    static HWND Create(int clientWidth, int clientHeight);
    // Registers a handle made elsewhere (the core library's main window, which the host hands to
    // the devices) with a client size; a handle already registered takes the new size. A null
    // handle is ignored.
    static void Register(HWND window, int clientWidth, int clientHeight);
    // Changes the client size of a registered window; unknown handles are ignored.
    static void SetClientSize(HWND window, int clientWidth, int clientHeight);
    // Forgets the window: GetClientRect fails for it from then on.
    static void Destroy(HWND window);
    static bool IsWindow(HWND window);
};

} // namespace Win32
