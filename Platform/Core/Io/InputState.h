#pragma once
// The one process-wide table of held keys and buttons and of the mouse position. Every Keyboard
// and Mouse reads it; the host (from its window) and tests write it.

namespace Vl::Core::Io {

class InputState {
public:
    // Codes run from 1 to MaxCode - 1 (see KeyCodes.inc); other codes are never held.
    static constexpr int MaxCode = 256;

    // Marks a key or button held / released; codes outside the range are ignored.
    static void Press(int code);
    static void Release(int code);
    static void ReleaseAll();
    static bool IsHeld(int code);

    // Mouse position in window pixels; (0, 0) at start.
    static void MoveMouse(int x, int y);
    static int GetMouseX();
    static int GetMouseY();
};

} // namespace Vl::Core::Io
