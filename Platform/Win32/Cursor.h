#pragma once
// The cursor display counter behind ShowCursor: 0 at start (shown); the cursor is visible while
// the count is 0 or more.

#include "Win32/windows.h"

namespace Win32 {

class Cursor {
public:
    static int DisplayCount();
    static bool IsVisible() { return DisplayCount() >= 0; }
    static void Reset();
};

} // namespace Win32
