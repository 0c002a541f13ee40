/*
 * Gives an overlay item a pixel rectangle and widget state. Configure fixes the rectangle once
 * from Position and the texture, ToLocal and ToScreen shift by its corner, and Draw paints the
 * texture and then every child through the same 2D device.
 */
#include "Orrel/Gui/Control.h"

#include "Orrel/Gui/IFont.h"
#include "Orrel/Gui/ScreenQuad.h"
#include "Orrel/Rendering/SurfaceDesc.h"

namespace Vl::Orrel::Gui {

using Vl::Core::Math::Vector2;
using Vl::Orrel::Rendering::IDevice;

Control::ControlType Control::sControlType;

const Vl::Core::Reflection::IType& Control::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sControlType;
}

Control::~Control() = default;

void Control::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    OverlayItem::Configure(chunk, reload);
    if (reload) {
        return;
    }
    const Vl::Orrel::Rendering::DeviceCaps caps = GetDeviceCaps();
    // Position is a screen fraction: 0.25 across a 1024-pixel back buffer gives x 256.
    mRect.x = static_cast<int>(static_cast<float>(caps.Width) * mPosition.x);
    mRect.y = static_cast<int>(static_cast<float>(caps.Height) * mPosition.y);
    if (GetTexture()) {
        const Vl::Orrel::Rendering::SurfaceDesc& desc = GetTexture()->GetDesc();
        mRect.width = desc.width;
        mRect.height = desc.height;
    }
}

void Control::Draw(IDevice2d* device)
{
    boost::intrusive_ptr<IDevice> rendering = GetRenderingDevice();
    AlphaBlend(IDevice::BlendMode::SrcAlpha, IDevice::BlendMode::InvSrcAlpha, IDevice::BlendOp::Add,
               true, rendering);
    DrawQuad(mPosition, mSize, 0.0f, mColour, Vector2<float>(0, 0), Vector2<float>(1, 1),
             GetTexture(), rendering, true, true);
    // Children are drawn after the control, so they land over it; empty entries are skipped.
    for (const boost::shared_ptr<IControl>& child : mChildren) {
        if (child) {
            child->Draw(device);
        }
    }
}

bool Control::IsParent(IControl* candidate)
{
    return mParent.get() == candidate;
}

void Control::Hide()
{
    mVisible = false;
}

ControlRect Control::ToLocal(const ControlRect& rect)
{
    // The inverse of ToScreen: with the control at (256, 100), screen point (300, 120) becomes
    // (44, 20); width and height pass through unchanged.
    return ControlRect{rect.x - mRect.x, rect.y - mRect.y, rect.width, rect.height};
}

ControlRect Control::ToScreen(const ControlRect& rect)
{
    return ControlRect{rect.x + mRect.x, rect.y + mRect.y, rect.width, rect.height};
}

void Control::OnFocus() {}

void Control::Show()
{
    mVisible = true;
}

ControlRect Control::GetRect()
{
    // The rectangle in the control's own coordinates, so its corner is always (0, 0).
    return ControlRect{0, 0, mRect.width, mRect.height};
}

IControl::ControlList& Control::GetChildren()
{
    return mChildren;
}

void Control::OnKey(int /*key*/) {}

void Control::OnMouse(int /*buttons*/) {}

boost::shared_ptr<IControl> Control::GetParent()
{
    return mParent;
}

void Control::SetParent(IControl* parent)
{
    // The no-op deleter means no copy handed out by GetParent ever deletes the parent.
    mParent = boost::shared_ptr<IControl>(parent, [](IControl*) {});
}

bool Control::IsEnabled()
{
    return mEnabled;
}

void Control::SetEnabled(bool enabled)
{
    mEnabled = enabled;
}

boost::shared_ptr<IFont> Control::GetFont()
{
    return mFont;
}

void Control::SetFont(IFont* font)
{
    // A null font leaves the current one in place.
    if (!font) {
        return;
    }
    // The reference taken here is given back by the deleter when the last copy of mFont goes,
    // which includes replacement by a later SetFont.
    font->AddRef();
    mFont = boost::shared_ptr<IFont>(font, [](IFont* held) { held->Release(); });
}

} // namespace Vl::Orrel::Gui
