// Cost of preparing one texture image for the device at a level of detail: past the halvings
// that bring both sides to nothing, a larger level must cost no more.

#include "Orrel/Rendering/RenderingUtility.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/PixelFormat.h"
#include "Support/NullDevice.h"

#include <benchmark/benchmark.h>

namespace {

void ResizeTextureAtLevelOfDetail(benchmark::State& state)
{
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device(new NullDevice());
    const Vl::Core::Drawing::PixelFormat argb(32, 0xff0000u, 0xff00u, 0xffu, 0xff000000u,
                                              Vl::Core::Drawing::PixelFormat::IntegerFlag);
    Vl::Orrel::Rendering::SetTextureLod(int(state.range(0)));
    for (auto _ : state) {
        Vl::Core::Drawing::Bitmap bitmap(64, 64, argb);
        Vl::Orrel::Rendering::ResizeTexture(bitmap, device);
        benchmark::DoNotOptimize(bitmap.GetWidth());
    }
    Vl::Orrel::Rendering::SetTextureLod(0);
}

} // namespace

BENCHMARK(ResizeTextureAtLevelOfDetail)->Arg(0)->Arg(31)->Arg(2147483647);
