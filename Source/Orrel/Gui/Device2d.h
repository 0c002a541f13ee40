#pragma once
// The 2D overlay device actor: keeps the registered overlay items and the quads queued for this
// frame, and draws both over the scene when the universe calls Render.

#include "Orrel/Gui/IDevice2d.h"
#include "Orrel/Gui/IDrawItem2d.h"
#include "Orrel/Gui/QueuedQuad.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <map>
#include <vector>

namespace Vl::Orrel::Gui {

// Configuration key: "Device", the identifier of the rendering-device actor, bound in the first
// Configure (a missing actor leaves the 2D device without a device, which then draws nothing).
class VL_DAG_API Device2d : public IDevice2d, public Vl::Core::Engine::Actor {
    VL_TYPE_DECLARATION(Device2d)
public:
    // Quads of one layer, grouped by texture identity; equal textures keep their queue order.
    using Batch = std::multimap<const Vl::Orrel::Rendering::ITexture*, QueuedQuad>;

    Device2d() = default;
    Device2d(const Device2d&) = delete;
    Device2d& operator=(const Device2d&) = delete;
    ~Device2d() override;

    const Vl::Core::Reflection::IType& GetType() const override;
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // --- IDevice2d
    void AddItem(const boost::intrusive_ptr<IDrawItem2d>& item) override;
    // Overlay states on, every item drawn (items appended meanwhile too), then the queue in
    // ascending layer order, one FlushBatch per layer (and one for an empty queue), then the
    // scene states back: CullMode CounterClockwise, DepthWrite on, DepthMode ZBuffer. An item that
    // drew a standalone quad ended the screen programs and restored the scene states; both are
    // set up again before the queue is drawn, so queued quads are never depth-tested or culled.
    void Render() override;
    void QueueQuad(const Vl::Core::Math::Vector2<float>& position,
                   const Vl::Core::Math::Vector2<float>& size, float rotation,
                   const Vl::Core::Math::Vector4<float>& colour,
                   const Vl::Core::Math::Vector2<float>& uvMin,
                   const Vl::Core::Math::Vector2<float>& uvMax, int layer,
                   const boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>& texture) override;
    void SetAlphaTestDefaults(unsigned char reference, bool enable) override;
    void SetBlendDefaults(Vl::Orrel::Rendering::IDevice::BlendMode source,
                          Vl::Orrel::Rendering::IDevice::BlendMode destination,
                          Vl::Orrel::Rendering::IDevice::BlendOp operation, bool enable) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> GetDevice() override;

    // Draws every quad of the batch in order with its own alpha-test and blend settings, then
    // switches alpha test and blending off.
    virtual void FlushBatch(Batch& batch);

    // The quads queued since the last Render (for tests and diagnostics).
    const std::multimap<int, QueuedQuad>& GetQueue() const { return mQueue; }
    const std::vector<boost::intrusive_ptr<IDrawItem2d>>& GetItems() const { return mItems; }

private:
    std::vector<boost::intrusive_ptr<IDrawItem2d>> mItems;
    Vl::Core::Engine::Identifier mDeviceId;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> mDevice;
    std::multimap<int, QueuedQuad> mQueue;
};

class Device2d::Device2dType
    : public Vl::Core::Reflection::ClassType<Device2d, Vl::Core::Engine::Actor> {
public:
    Device2dType()
    {
        AddProperty("Device", &Device2d::mDeviceId);
        AddInterface<IDevice2d>();
    }
};

} // namespace Vl::Orrel::Gui
