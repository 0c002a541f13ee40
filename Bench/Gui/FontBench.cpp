// Cost of preparing a font item (measuring the glyphs, rendering them into the atlas, making its
// texture) by "Height" in pixels, on an 800 x 600 recording device: a mistyped height of
// thousands of pixels must cost about what the screen can show, not what the height asks.

#include "Orrel/Gui/Device2d.h"
#include "Orrel/Gui/Font.h"
#include "Orrel/Gui/ScreenQuad.h"
#include "Support/RecordingDevice.h"

#include "Core/Data/Chunk.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

template <class T>
void Set(T& object, const std::string& key, const boost::any& value)
{
    object.GetType().SetProperty(boost::any(static_cast<Vl::Core::Reflection::IObject*>(&object)),
                                 key, value);
}

void FontPrepare(benchmark::State& state)
{
    boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
    device->SetId("FontBenchDevice");
    Vl::Orrel::Rendering::SurfaceDesc backBuffer;
    backBuffer.width = 800;
    backBuffer.height = 600;
    device->Initialize(backBuffer, 60, nullptr, true);
    device->Begin();
    boost::intrusive_ptr<Vl::Orrel::Gui::Device2d> overlay(new Vl::Orrel::Gui::Device2d());
    overlay->SetId("FontBench2d");
    Set(*overlay, "Device", boost::any(Vl::Core::Engine::Identifier("FontBenchDevice")));
    auto chunk = Vl::Core::Data::Chunk::Create("Device2d");
    overlay->Configure(chunk, false);

    for (auto _ : state) {
        boost::intrusive_ptr<Vl::Orrel::Gui::Font> font(new Vl::Orrel::Gui::Font());
        Set(*font, "Font", boost::any(std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
        Set(*font, "Device2d", boost::any(Vl::Core::Engine::Identifier("FontBench2d")));
        Set(*font, "Height", boost::any(int(state.range(0))));
        auto fontChunk = Vl::Core::Data::Chunk::Create("Font");
        font->Configure(fontChunk, false);
        benchmark::DoNotOptimize(font->GetAtlasSide());
        device->ClearCalls();
    }
    Vl::Orrel::Gui::ReleaseScreenQuadResources();
}

BENCHMARK(FontPrepare)->Arg(100)->Arg(1000)->Arg(14000)->Unit(benchmark::kMillisecond);

} // namespace
