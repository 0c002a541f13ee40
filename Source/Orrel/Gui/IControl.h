#pragma once
// A simple widget's state: visibility, enabled flag, pixel rectangle, parent, children and font.
// Held by shared references; it has no base interface.

#include "Orrel/Dag/Export.h"
#include "Orrel/Gui/ControlRect.h"

#include <boost/shared_ptr.hpp>
#include <vector>

namespace Vl::Orrel::Gui {

class IDevice2d;
class IFont;

class VL_DAG_API IControl {
public:
    using ControlList = std::vector<boost::shared_ptr<IControl>>;

    virtual ~IControl() = default;
    // Draws the control, then its children.
    virtual void Draw(IDevice2d* device) = 0;
    virtual bool IsParent(IControl* candidate) = 0;
    virtual void Hide() = 0;
    // The rectangle with the control's pixel x and y subtracted.
    virtual ControlRect ToLocal(const ControlRect& rect) = 0;
    // The rectangle with the control's pixel x and y added.
    virtual ControlRect ToScreen(const ControlRect& rect) = 0;
    // Reserved for keyboard focus; does nothing.
    virtual void OnFocus() = 0;
    virtual void Show() = 0;
    // (0, 0, pixel width, pixel height).
    virtual ControlRect GetRect() = 0;
    virtual ControlList& GetChildren() = 0;
    // Reserved for input events; do nothing.
    virtual void OnKey(int key) = 0;
    virtual void OnMouse(int buttons) = 0;
    virtual boost::shared_ptr<IControl> GetParent() = 0;
    virtual void SetParent(IControl* parent) = 0;
    virtual bool IsEnabled() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual boost::shared_ptr<IFont> GetFont() = 0;
    // A null font changes nothing.
    virtual void SetFont(IFont* font) = 0;
};

} // namespace Vl::Orrel::Gui
