#pragma once
// A control's rectangle in back-buffer pixels.

namespace Vl::Orrel::Gui {

struct ControlRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const ControlRect& a, const ControlRect& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

} // namespace Vl::Orrel::Gui
