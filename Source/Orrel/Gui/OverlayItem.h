#pragma once
// The common base of overlay items: binds a texture provider and a 2D device in its first
// Configure, registers with that device and, by itself, queues its texture as one quad.

#include "Orrel/Gui/IDevice2d.h"
#include "Orrel/Gui/IDrawItem2d.h"
#include "Orrel/Rendering/ITexture.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Gui {

// Configuration keys: "Texture" (an actor offering ITextureProvider) and "Device2d" (the 2D device
// actor). Missing actors, or actors without the interface, leave the texture or the 2D device
// null silently; an item without a 2D device is never drawn.
//
// The 2D device holds its items for its whole life, so an item does not hold its 2D device in
// turn (that cycle would keep both alive for ever): it keeps the identifier it bound and finds the
// device again when it needs it, which also answers null once the device is gone.
class VL_DAG_API OverlayItem : public IDrawItem2d, public Vl::Core::Engine::Actor {
    VL_TYPE_DECLARATION(OverlayItem)
public:
    OverlayItem() = default;
    OverlayItem(const OverlayItem&) = delete;
    OverlayItem& operator=(const OverlayItem&) = delete;
    ~OverlayItem() override;

    const Vl::Core::Reflection::IType& GetType() const override;
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // --- IDrawItem2d
    // Queues the texture in the top-left quarter of the screen, layer 0.
    void Draw(IDevice2d* device) override;
    // The rendering device's capabilities; an empty record without a 2D device or device.
    Vl::Orrel::Rendering::DeviceCaps GetDeviceCaps() override;

    const boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>& GetTexture() const { return mTexture; }
    // The 2D device the item registered with, while it lives; null otherwise.
    boost::intrusive_ptr<IDevice2d> GetDevice2d() const;

protected:
    // The rendering device of the item's own 2D device (null when either is missing).
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> GetRenderingDevice() const;
    void SetTexture(const boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>& texture)
    {
        mTexture = texture;
    }

private:
    Vl::Core::Engine::Identifier mTextureId;
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> mTexture;
    Vl::Core::Engine::Identifier mDevice2dId;
    Vl::Core::Engine::Identifier mBoundDevice2dId; // the "Device2d" found in the first Configure
    bool mRegistered = false;
};

class OverlayItem::OverlayItemType
    : public Vl::Core::Reflection::ClassType<OverlayItem, Vl::Core::Engine::Actor> {
public:
    OverlayItemType()
    {
        AddProperty("Texture", &OverlayItem::mTextureId);
        AddProperty("Device2d", &OverlayItem::mDevice2dId);
        AddInterface<IDrawItem2d>();
    }
};

} // namespace Vl::Orrel::Gui
