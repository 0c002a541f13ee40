#pragma once
// An overlay item that draws its texture into a configured screen rectangle and carries the state
// of a simple widget behind IControl.

#include "Orrel/Gui/IControl.h"
#include "Orrel/Gui/OverlayItem.h"

#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"

namespace Vl::Orrel::Gui {

// Configuration keys: "Position" (0, 0) and "Size" (1, 1) in screen fractions, "Visible" true,
// "Enabled" true; plus those of OverlayItem. "Visible" and "Enabled" are stored and reported;
// drawing does not consult them.
class VL_DAG_API Control : public OverlayItem, public IControl {
    VL_TYPE_DECLARATION(Control)
public:
    Control() = default;
    ~Control() override;

    const Vl::Core::Reflection::IType& GetType() const override;
    // OverlayItem's first; then, in the first Configure, the pixel rectangle: x and y from
    // "Position" on the back buffer (truncated), width and height those of the texture (0 without
    // a texture; without a rendering device x and y are 0).
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // --- IDrawItem2d and IControl: blending on (source alpha), the texture drawn standalone into
    // "Position" .. "Position" + "Size", then the children.
    void Draw(IDevice2d* device) override;

    // --- IControl
    bool IsParent(IControl* candidate) override;
    void Hide() override;
    ControlRect ToLocal(const ControlRect& rect) override;
    ControlRect ToScreen(const ControlRect& rect) override;
    void OnFocus() override;
    void Show() override;
    ControlRect GetRect() override;
    ControlList& GetChildren() override;
    void OnKey(int key) override;
    void OnMouse(int buttons) override;
    boost::shared_ptr<IControl> GetParent() override;
    // The parent is not owned: it is held by a reference that does not keep it alive, since a
    // parent owns its children and not the other way round.
    void SetParent(IControl* parent) override;
    bool IsEnabled() override;
    void SetEnabled(bool enabled) override;
    boost::shared_ptr<IFont> GetFont() override;
    // The font (a counted object) is kept alive by the reference.
    void SetFont(IFont* font) override;

    bool IsVisible() const { return mVisible; }
    const Vl::Core::Math::Vector2<float>& GetPosition() const { return mPosition; }
    const Vl::Core::Math::Vector2<float>& GetSize() const { return mSize; }

private:
    Vl::Core::Math::Vector2<float> mPosition{0.0f, 0.0f};
    bool mVisible = true;
    bool mEnabled = true;
    Vl::Core::Math::Vector2<float> mSize{1.0f, 1.0f};
    Vl::Core::Math::Vector4<float> mColour{1.0f, 1.0f, 1.0f, 1.0f};
    ControlRect mRect;
    ControlList mChildren;
    boost::shared_ptr<IControl> mParent;
    boost::shared_ptr<IFont> mFont;
};

class Control::ControlType : public Vl::Core::Reflection::ClassType<Control, OverlayItem> {
public:
    ControlType()
    {
        AddProperty("Position", &Control::mPosition);
        AddProperty("Visible", &Control::mVisible);
        AddProperty("Enabled", &Control::mEnabled);
        AddProperty("Size", &Control::mSize);
        AddInterface<IControl>();
    }
};

} // namespace Vl::Orrel::Gui
