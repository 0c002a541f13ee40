/*
 * Serves as the base of overlay items. Configure binds the item's texture and registers the item
 * with the named 2D device. Later lookups of that device, of its rendering device and of the
 * device caps all go through the identifier saved at registration, so an item that never
 * registered reports no device.
 */
#include "Orrel/Gui/OverlayItem.h"

#include "Orrel/Shader/ITextureProvider.h"

#include "Core/Debug/Log.h"
#include "Core/Reflection/QueryInterfaceOf.h"

namespace Vl::Orrel::Gui {

using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector4;

OverlayItem::OverlayItemType OverlayItem::sOverlayItemType;

const Vl::Core::Reflection::IType& OverlayItem::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sOverlayItemType;
}

OverlayItem::~OverlayItem() = default;

void OverlayItem::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    // On reload, the texture and registration from the first pass are kept. Registering again
    // would add the item a second time, because AddItem accepts duplicates.
    if (reload) {
        return;
    }
    auto provider = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Shader::ITextureProvider>(
        Vl::Core::Engine::FindActor(mTextureId));
    if (provider) {
        mTexture = provider->GetTexture();
    }
    auto device2d =
        Vl::Core::Reflection::QueryInterfaceOf<IDevice2d>(Vl::Core::Engine::FindActor(mDevice2dId));
    if (device2d) {
        // This is saved apart from mDevice2dId, so device lookups follow the device the item was
        // actually added to.
        mBoundDevice2dId = mDevice2dId;
        mRegistered = true;
        device2d->AddItem(boost::intrusive_ptr<IDrawItem2d>(this));
    } else if (!mDevice2dId.IsNull()) {
        // Never registered, the item is never drawn.
        VL_LOG(2, "Warning: overlay item '" + GetId().GetText() + "': \"Device2d\" '" +
                      mDevice2dId.GetText() + "' names no 2D device, so the item is not drawn");
    }
}

void OverlayItem::Draw(IDevice2d* device)
{
    if (!device) {
        return;
    }
    // Default drawing: the item's texture covers the top-left quarter of the screen (0 to 0.5 on
    // both axes) on layer 0.
    device->QueueQuad(Vector2<float>(0, 0), Vector2<float>(0.5f, 0.5f), 0.0f,
                      Vector4<float>(1, 1, 1, 1), Vector2<float>(0, 0), Vector2<float>(1, 1), 0,
                      mTexture);
}

Vl::Orrel::Rendering::DeviceCaps OverlayItem::GetDeviceCaps()
{
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device = GetRenderingDevice();
    // Without a rendering device, default-constructed caps are returned.
    return device ? device->GetCaps() : Vl::Orrel::Rendering::DeviceCaps();
}

boost::intrusive_ptr<IDevice2d> OverlayItem::GetDevice2d() const
{
    if (!mRegistered) {
        // Unregistered items have no 2D device, so GetRenderingDevice and GetDeviceCaps fall back
        // too.
        return nullptr;
    }
    return Vl::Core::Reflection::QueryInterfaceOf<IDevice2d>(
        Vl::Core::Engine::FindActor(mBoundDevice2dId));
}

boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> OverlayItem::GetRenderingDevice() const
{
    boost::intrusive_ptr<IDevice2d> device2d = GetDevice2d();
    return device2d ? device2d->GetDevice() : nullptr;
}

} // namespace Vl::Orrel::Gui
