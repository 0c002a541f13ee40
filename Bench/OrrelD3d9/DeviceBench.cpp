/*
 * Times a Direct3D 9 device's per-frame paths: clearing and presenting a frame, the overlay's
 * render-state switches, the supported texture-format query and pixel-format conversion.
 * BenchDevice creates a window through the window registry and a device initialised on it with a
 * 32-bit format, 24-bit depth and 8-bit stencil, and tears them down in the reverse order. Each
 * benchmark that needs a device builds it before its timed loop, so creation and release are never
 * measured. BM_ConvertPixelFormat uses no device at all.
 */
#include "OrrelD3d9/Device.h"
#include "OrrelD3d9/FormatChecks.h"
#include "OrrelD3d9/Formats.h"

#include "Orrel/Rendering/SurfaceDesc.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Drawing/PixelFormat.h"
#include "Core/Math/Vector4.h"

#include "D3d9/Adapter.h"
#include "Win32/WindowRegistry.h"

#include <benchmark/benchmark.h>

#include <boost/intrusive_ptr.hpp>

namespace {

using Vl::Orrel::Rendering::IDevice;
using State = IDevice::State;

// A windowed device of the given back-buffer size, its log kept quiet.
struct BenchDevice {
    explicit BenchDevice(int width, int height)
        : window(Win32::WindowRegistry::Create(width, height)), device(new Vl::OrrelD3d9::Device())
    {
        Vl::Orrel::Rendering::SurfaceDesc desc;
        desc.format = Vl::Core::Drawing::PixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000,
                                                     0x80000000);
        desc.width = width;
        desc.height = height;
        desc.depthBits = 24;
        desc.stencilBits = 8;
        device->Initialize(desc, 60, window, true);
    }
    ~BenchDevice()
    {
        // The device is released before the window it was initialised on is destroyed.
        device.reset();
        Win32::WindowRegistry::Destroy(window);
    }

    // Declared first, the capture is constructed before the device and destroyed after it, so it
    // covers messages from both initialisation and teardown.
    Vl::Core::Debug::LogCapture log;
    HWND window;
    boost::intrusive_ptr<Vl::OrrelD3d9::Device> device;
};

// Wraps each argument in a boost::any, so the measured cost includes building that value on every
// call.
void SetState(IDevice& device, State state, boost::any value) { device.SetState(state, value); }

// One universe frame without drawing: begin, the three clear states, clear, end, present.
void BM_ClearFrame(benchmark::State& state)
{
    // The height is three quarters of the width: 64 gives 64 x 48, 640 gives 640 x 480.
    BenchDevice bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) * 3 / 4);
    IDevice& device = *bench.device;
    for (auto _ : state) {
        device.Begin();
        SetState(device, State::ClearColor, Vl::Core::Math::Vector4<float>(0.2f, 0.4f, 0.6f, 1.0f));
        SetState(device, State::ClearDepth, 1.0f);
        SetState(device, State::ClearStencil, 0);
        device.Clear(true, true, true);
        device.End();
        device.Flip(false);
    }
    // One item per frame, so the reported items per second are frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClearFrame)->Arg(64)->Arg(640);

// The six render states the overlay sets around its drawing every frame.
void BM_OverlayStates(benchmark::State& state)
{
    BenchDevice bench(64, 48);
    IDevice& device = *bench.device;
    for (auto _ : state) {
        SetState(device, State::DepthWrite, false);
        SetState(device, State::DepthMode, IDevice::DepthMode::Off);
        SetState(device, State::CullMode, IDevice::CullMode::None);
        // Each state is switched away and then back, so every iteration starts from the same
        // states and each call is a real change.
        SetState(device, State::CullMode, IDevice::CullMode::CounterClockwise);
        SetState(device, State::DepthWrite, true);
        SetState(device, State::DepthMode, IDevice::DepthMode::ZBuffer);
    }
    // Six SetState calls per iteration.
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_OverlayStates);

// The texture-format list a texture creation walks: 55 format checks.
void BM_SupportedTextureFormats(benchmark::State& state)
{
    BenchDevice bench(64, 48);
    IDirect3D9& direct3d = *bench.device->GetDirect3D();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Vl::OrrelD3d9::GetSupportedFormats(
            1, direct3d, 0, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true, 1));
    }
}
BENCHMARK(BM_SupportedTextureFormats);

void BM_ConvertPixelFormat(benchmark::State& state)
{
    // The same 32-bit layout that BenchDevice puts in its surface description.
    const Vl::Core::Drawing::PixelFormat argb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x80000000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Vl::OrrelD3d9::ConvertPixelFormat(1, argb));
    }
}
BENCHMARK(BM_ConvertPixelFormat);

} // namespace
