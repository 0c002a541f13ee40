#pragma once
// A text item of the overlay: one line of text drawn from a glyph atlas.

#include "Orrel/Dag/Export.h"

#include "Core/Math/Vector2.h"
#include "Core/Reflection/IUnknown.h"

#include <string>

namespace Vl::Orrel::Gui {

class VL_DAG_API IFont : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: replaces "Text".
    virtual void SetText(const std::string& text) = 0;
    // Slot 1: replaces "Position".
    virtual void SetPosition(const Vl::Core::Math::Vector2<float>& position) = 0;
    // Slot 2: "Height", the glyph size in pixels.
    virtual int GetHeight() = 0;
    // Slot 3: "TextHeight".
    virtual float GetTextHeight() = 0;
    // Slot 4: draws the item with its own 2D device, when it has one.
    virtual void DrawOnOwnDevice() = 0;
};

} // namespace Vl::Orrel::Gui
