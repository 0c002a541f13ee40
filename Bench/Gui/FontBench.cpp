// Cost of preparing a font item (measuring the glyphs, rendering them into the atlas, making its
// texture) by "Height" in pixels, on an 800 x 600 back buffer: a large or mistyped height must
// cost about what the screen can show, not what the height asks. Once on the recording device
// (the font's own work) and once on the software Direct3D 9 device (with the texture upload and
// its mip chain, as the host pays it).

#include "Orrel/Gui/Device2d.h"
#include "Orrel/Gui/Font.h"
#include "Orrel/Gui/ScreenQuad.h"
#include "Orrel/Rendering/SurfaceDesc.h"
#include "OrrelD3d9/Device.h"
#include "Support/RecordingDevice.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/LogCapture.h"

#include "Win32/WindowRegistry.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

template <class T>
void Set(T& object, const std::string& key, const boost::any& value)
{
    object.GetType().SetProperty(boost::any(static_cast<Vl::Core::Reflection::IObject*>(&object)),
                                 key, value);
}

Vl::Orrel::Rendering::SurfaceDesc BackBuffer()
{
    Vl::Orrel::Rendering::SurfaceDesc backBuffer;
    backBuffer.format = Vl::Core::Drawing::PixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000,
                                                       0x80000000);
    backBuffer.width = 800;
    backBuffer.height = 600;
    backBuffer.depthBits = 24;
    backBuffer.stencilBits = 8;
    return backBuffer;
}

// Prepares one font item per iteration on the overlay of the device named deviceId.
void PrepareFonts(benchmark::State& state, const std::string& deviceId)
{
    boost::intrusive_ptr<Vl::Orrel::Gui::Device2d> overlay(new Vl::Orrel::Gui::Device2d());
    overlay->SetId("FontBench2d");
    Set(*overlay, "Device", boost::any(Vl::Core::Engine::Identifier(deviceId)));
    auto chunk = Vl::Core::Data::Chunk::Create("Device2d");
    overlay->Configure(chunk, false);

    for (auto _ : state) {
        boost::intrusive_ptr<Vl::Orrel::Gui::Font> font(new Vl::Orrel::Gui::Font());
        Set(*font, "Font", boost::any(std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
        Set(*font, "Device2d", boost::any(Vl::Core::Engine::Identifier("FontBench2d")));
        Set(*font, "Height", boost::any(int(state.range(0))));
        Set(*font, "Text", boost::any(std::string("Hello")));
        auto fontChunk = Vl::Core::Data::Chunk::Create("Font");
        font->Configure(fontChunk, false);
        benchmark::DoNotOptimize(font->GetAtlasSide());
        state.counters["atlas"] = font->GetAtlasSide();
    }
    Vl::Orrel::Gui::ReleaseScreenQuadResources();
}

void FontPrepare(benchmark::State& state)
{
    Vl::Core::Debug::LogCapture log;
    boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
    device->SetId("FontBenchDevice");
    Vl::Orrel::Rendering::SurfaceDesc backBuffer = BackBuffer();
    device->Initialize(backBuffer, 60, nullptr, true);
    device->Begin();
    PrepareFonts(state, "FontBenchDevice");
}

void FontPrepareOnDevice(benchmark::State& state)
{
    Vl::Core::Debug::LogCapture log;
    HWND window = Win32::WindowRegistry::Create(800, 600);
    {
        boost::intrusive_ptr<Vl::OrrelD3d9::Device> device(new Vl::OrrelD3d9::Device());
        device->SetId("FontBenchD3d9");
        Vl::Orrel::Rendering::SurfaceDesc backBuffer = BackBuffer();
        device->Initialize(backBuffer, 60, window, true);
        PrepareFonts(state, "FontBenchD3d9");
    }
    Win32::WindowRegistry::Destroy(window);
}

BENCHMARK(FontPrepare)->Arg(16)->Arg(50)->Arg(100)->Arg(200)->Arg(300)->Arg(500)->Arg(1000)->Arg(14000)->Unit(benchmark::kMillisecond);
BENCHMARK(FontPrepareOnDevice)->Arg(100)->Arg(200)->Arg(300)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
