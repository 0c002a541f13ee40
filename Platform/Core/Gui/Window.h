#pragma once
// A window of the host. The host is headless: a window is a client area of a given size with a
// unique native handle, which devices receive and can turn back into the window.

#include "Core/Gui/WinHandle.h"

#include <string>

namespace Vl::Core::Gui {

class Window {
public:
    // Client size in pixels (negative sizes count as 0).
    Window(int width, int height, const std::string& title = std::string());
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The native handle: never null, unique among live windows.
    WinHandle GetHandle() const;
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    void SetSize(int width, int height);
    const std::string& GetTitle() const { return mTitle; }

    // The live window of a native handle, or null (for the window shim's GetClientRect).
    static Window* FromHandle(const void* hwnd);

private:
    int mWidth;
    int mHeight;
    std::string mTitle;
};

} // namespace Vl::Core::Gui
