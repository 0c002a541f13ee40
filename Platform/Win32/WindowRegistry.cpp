/*
 * Keeps a process-wide map from window handles to client sizes, which GetClientRect reads. Create
 * makes up new handles, while Register adopts handles made elsewhere.
 */
#include "Win32/WindowRegistry.h"

#include "Win32/Faults.h"

#include <algorithm>
#include <map>

namespace Win32 {
namespace {

struct Size {
    int width;
    int height;
};

struct Registry {
    // Handles run 0x1000, 0x1004, 0x1008 and so on. next only grows, so Create never hands out a
    // destroyed window's handle again.
    std::uintptr_t next = 0x1000;
    std::map<HWND, Size> windows;
};

Registry& State()
{
    static Registry registry;
    return registry;
}

} // namespace

HWND WindowRegistry::Create(int clientWidth, int clientHeight)
{
    // Handles are small distinct numbers, never addresses: nothing may dereference them.
    HWND window = reinterpret_cast<HWND>(State().next);
    State().next += 4;
    State().windows[window] = {std::max(clientWidth, 0), std::max(clientHeight, 0)};
    return window;
}

void WindowRegistry::Register(HWND window, int clientWidth, int clientHeight)
{
    if (window)
        State().windows[window] = {std::max(clientWidth, 0), std::max(clientHeight, 0)};
}

void WindowRegistry::SetClientSize(HWND window, int clientWidth, int clientHeight)
{
    auto it = State().windows.find(window);
    if (it != State().windows.end())
        it->second = {std::max(clientWidth, 0), std::max(clientHeight, 0)};
}

void WindowRegistry::Destroy(HWND window) { State().windows.erase(window); }

bool WindowRegistry::IsWindow(HWND window) { return State().windows.count(window) != 0; }

} // namespace Win32

BOOL GetClientRect(HWND window, LPRECT rect)
{
    // The fault is taken before the null check, so a call with a null rect is still counted.
    if (Win32::Faults::Take(Win32::Call::GetClientRect) || !rect)
        return FALSE;
    // The rectangle's origin is always 0,0; right and bottom are the stored width and height,
    // already clamped at 0.
    auto it = Win32::State().windows.find(window);
    if (it == Win32::State().windows.end())
        return FALSE;
    *rect = {0, 0, it->second.width, it->second.height};
    return TRUE;
}
