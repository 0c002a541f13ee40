// Cost of one overlay frame: sorting and batching queued quads by layer and texture and sending
// them to the device, which happens every frame for every overlay quad. The recording device
// keeps a copy of every call, so the figures include that recording.

#include "Orrel/Gui/Device2d.h"
#include "Orrel/Gui/ScreenQuad.h"
#include "Support/RecordingDevice.h"

#include "Core/Data/Chunk.h"
#include "Core/Drawing/PixelFormat.h"

#include <benchmark/benchmark.h>

#include <vector>

using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector4;

namespace {

void QueuedQuadFrame(benchmark::State& state)
{
    const int quads = static_cast<int>(state.range(0));
    boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
    device->SetId("BenchDevice");
    Vl::Orrel::Rendering::SurfaceDesc backBuffer;
    backBuffer.width = 800;
    backBuffer.height = 600;
    device->Initialize(backBuffer, 60, nullptr, true);
    // The device is initialized and begun before textures are created from it.
    device->Begin();

    std::vector<boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>> textures;
    Vl::Orrel::Rendering::SurfaceDesc desc;
    desc.type = Vl::Orrel::Rendering::SurfaceType::Texture;
    desc.width = desc.height = 4;
    desc.format = Vl::Core::Drawing::PixelFormat(32, 0xff0000, 0xff00, 0xff, 0xff000000,
                                                 Vl::Core::Drawing::PixelFormat::IntegerFlag);
    // Eight 4 x 4 textures are made, one for each value of i % 8 below.
    for (int i = 0; i < 8; ++i) {
        textures.push_back(device->CreateTexture(desc, 1, false));
    }

    boost::intrusive_ptr<Vl::Orrel::Gui::Device2d> overlay(new Vl::Orrel::Gui::Device2d());
    overlay->GetType().SetProperty(boost::any(static_cast<Vl::Core::Reflection::IObject*>(overlay.get())),
                                   "Device", boost::any(Vl::Core::Engine::Identifier("BenchDevice")));
    auto chunk = Vl::Core::Data::Chunk::Create("Device2d");
    overlay->Configure(chunk, false);

    for (auto _ : state) {
        for (int i = 0; i < quads; ++i) {
            // x steps by 0.01 and wraps every 100 quads. For example, i = 250 gives x = 0.5.
            const float x = static_cast<float>(i % 100) / 100.0f;
            // The layer is i % 4 and the texture is i % 8. Because 8 is a multiple of 4, the
            // texture decides the layer, so only 8 layer/texture pairs occur. For example, i = 13
            // gives layer 1 and texture 5.
            overlay->QueueQuad(Vector2<float>(x, x), Vector2<float>(0.01f, 0.01f), 0,
                               Vector4<float>(1, 1, 1, 1), Vector2<float>(0, 0),
                               Vector2<float>(1, 1), i % 4, textures[static_cast<std::size_t>(i % 8)]);
        }
        // Each iteration queues the full set of quads before one Render, so every measured frame
        // sorts and sends the same load.
        overlay->Render();
        // The recorded calls are cleared so the copies the device keeps do not pile up between
        // frames.
        device->ClearCalls();
    }
    // Items are quads, so the rate reads as quads per second.
    state.SetItemsProcessed(state.iterations() * quads);
    Vl::Orrel::Gui::ReleaseScreenQuadResources();
}

} // namespace

BENCHMARK(QueuedQuadFrame)->Arg(100)->Arg(1000);
