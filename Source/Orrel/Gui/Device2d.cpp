/*
 * Collects overlay items and per-frame quads and draws them in Render. The items draw first,
 * possibly through standalone quads, and then the queued quads, sorted by layer, are flushed batch
 * by batch. QueueQuad stamps each quad with the blend and alpha-test settings current at that
 * moment, and the two Set...Defaults calls change those settings for later quads. The queue is
 * emptied at the end of every Render, whether or not anything was drawn.
 */
#include "Orrel/Gui/Device2d.h"

#include "Orrel/Gui/QuadSettings.h"
#include "Orrel/Gui/ScreenQuad.h"

#include "Core/Debug/Log.h"
#include "Core/Reflection/QueryInterfaceOf.h"

namespace Vl::Orrel::Gui {

using Vl::Orrel::Rendering::IDevice;

Device2d::Device2dType Device2d::sDevice2dType;

const Vl::Core::Reflection::IType& Device2d::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sDevice2dType;
}

Device2d::~Device2d() = default;

void Device2d::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    mDevice = Vl::Core::Reflection::QueryInterfaceOf<IDevice>(
        Vl::Core::Engine::FindActor(mDeviceId));
    // An unset Device identifier stays silent; only one that names no rendering device is
    // reported.
    if (!mDevice && !mDeviceId.IsNull()) {
        // Without a device the whole overlay is lost.
        VL_LOG(2, "Warning: 2D device '" + GetId().GetText() + "': \"Device\" '" +
                      mDeviceId.GetText() + "' names no rendering device, so the overlay is "
                      "not drawn");
    }
}

void Device2d::AddItem(const boost::intrusive_ptr<IDrawItem2d>& item)
{
    mItems.push_back(item);
}

void Device2d::Render()
{
    if (!BeginScreenQuads(mDevice)) {
        // Nothing can be drawn; the frame's quads are dropped all the same.
        mQueue.clear();
        return;
    }
    // By index up to the current length: an item added while drawing is drawn this frame.
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        // The copy keeps the item alive while it draws.
        boost::intrusive_ptr<IDrawItem2d> item = mItems[i];
        if (item) {
            item->Draw(this);
        }
    }

    ResumeScreenQuads(mDevice);

    Batch batch;
    // first keeps an empty batch from being flushed before the first quad, and each layer change
    // flushes the layer just gathered. Queued layers 2, 0, 2 draw layer 0 first and then both
    // layer-2 quads.
    bool first = true;
    int layer = 0;
    for (auto& [quadLayer, quad] : mQueue) {
        if (!first && quadLayer != layer) {
            FlushBatch(batch);
            batch.clear();
        }
        first = false;
        layer = quadLayer;
        // Within a layer the batch orders quads by texture address, so quads of different textures
        // need not keep their queue order.
        batch.emplace(quad.texture.get(), quad);
    }
    FlushBatch(batch);
    mQueue.clear();

    EndScreenQuads(mDevice);
}

void Device2d::QueueQuad(const Vl::Core::Math::Vector2<float>& position,
                         const Vl::Core::Math::Vector2<float>& size, float rotation,
                         const Vl::Core::Math::Vector4<float>& colour,
                         const Vl::Core::Math::Vector2<float>& uvMin,
                         const Vl::Core::Math::Vector2<float>& uvMax, int layer,
                         const boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>& texture)
{
    const QuadSettings& settings = CurrentQuadSettings();
    QueuedQuad quad;
    quad.texture = texture;
    quad.uvMin = uvMin;
    quad.uvMax = uvMax;
    quad.colour = colour;
    quad.position = position;
    quad.size = size;
    quad.rotation = rotation;
    // The settings are copied, so changing the defaults afterwards does not touch quads already
    // queued.
    quad.blend = settings.blend;
    quad.alphaTest = settings.alphaTest;
    quad.alphaReference = settings.alphaReference;
    quad.blendSource = settings.blendSource;
    quad.blendDestination = settings.blendDestination;
    quad.blendOperation = settings.blendOperation;
    // multimap::emplace puts equal keys after those already present.
    mQueue.emplace(layer, quad);
}

void Device2d::SetAlphaTestDefaults(unsigned char reference, bool enable)
{
    QuadSettings& settings = CurrentQuadSettings();
    settings.alphaReference = reference;
    settings.alphaTest = enable;
}

void Device2d::SetBlendDefaults(IDevice::BlendMode source, IDevice::BlendMode destination,
                                IDevice::BlendOp operation, bool enable)
{
    QuadSettings& settings = CurrentQuadSettings();
    settings.blendSource = source;
    settings.blendDestination = destination;
    settings.blendOperation = operation;
    settings.blend = enable;
}

boost::intrusive_ptr<IDevice> Device2d::GetDevice()
{
    return mDevice;
}

void Device2d::FlushBatch(Batch& batch)
{
    for (auto& entry : batch) {
        const QueuedQuad& quad = entry.second;
        // Each quad sets its own state before drawing, since neighbours in a batch may differ.
        AlphaTest(quad.alphaReference, quad.alphaTest, mDevice);
        AlphaBlend(quad.blendSource, quad.blendDestination, quad.blendOperation, quad.blend,
                   mDevice);
        DrawQuad(quad.position, quad.size, quad.rotation, quad.colour, quad.uvMin, quad.uvMax,
                 quad.texture, mDevice, false, true);
    }
    if (!mDevice) {
        return;
    }
    boost::any off(false);
    mDevice->SetState(IDevice::State::AlphaTest, off);
    boost::any blendOff(false);
    mDevice->SetState(IDevice::State::AlphaBlend, blendOff);
}

} // namespace Vl::Orrel::Gui
