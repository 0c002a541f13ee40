#pragma once
// The top-level window of a browser object: its place, size and state. Its handle is known to
// the window calls only while the window lives, so a stale or foreign handle is refused.

#include "Win32/windows.h"

namespace Browser {

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND GetHandle() { return reinterpret_cast<HWND>(this); }
    // The live window of the handle, or null.
    static Window* Find(HWND handle);

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
    bool minimised = false;
};

} // namespace Browser
