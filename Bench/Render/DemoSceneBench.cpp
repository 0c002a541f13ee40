// Frames per second of the demo scene at 640 x 480, as vlhost runs it (the engine libraries
// loaded at run time, the scene document configured, every actor updated each frame), on one
// rasteriser thread (argument 1) and on every core (argument 0).

#include "Host/LibraryLoader.h"
#include "Host/Scene.h"

#include "Core/Data/ResourceManager.h"
#include "Core/Engine/Framework.h"
#include "Core/Gui/Window.h"
#include "Core/Io/Files.h"
#include "D3d9/Raster/TileScheduler.h"
#include "Win32/WindowRegistry.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;

// The demo loaded once per process; the scene goes before the libraries, as in vlhost.
struct Demo {
    Vl::Host::LibraryLoader libraries;
    Vl::Host::Scene scene;

    Demo()
    {
        std::vector<char> path(PATH_MAX + 1, '\0');
        ssize_t length = readlink("/proc/self/exe", path.data(), PATH_MAX);
        libraries.LoadEngineLibraries(
            Vl::Core::Io::GetFilenamePath(std::string(path.data(), size_t(length > 0 ? length : 0))));
        Vl::Core::Gui::Window& window = Vl::Core::Engine::GetFramework().GetMainWindow();
        window.SetSize(Width, Height);
        Win32::WindowRegistry::Register(static_cast<HWND>(window.GetHandle().hwnd), Width, Height);
        // The scene's art paths lead from the demo's folder.
        if (chdir(VL_DEMO_DIR) != 0) {
            throw std::runtime_error("no demo folder " VL_DEMO_DIR);
        }
        scene.Load("demo.xml");
    }

    ~Demo()
    {
        scene.Release();
        Vl::Core::Data::GetResourceManager().Clear();
        libraries.UnloadAll();
    }
};

Demo& GetDemo()
{
    static Demo demo;
    return demo;
}

void DemoSceneFrames(benchmark::State& state)
{
    Demo& demo = GetDemo();
    D3d9::Raster::TileScheduler::SetThreads(int(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        demo.scene.Update(1.0f / 30.0f, frame++);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) == 0 ? "all cores" : "1 thread");
}

BENCHMARK(DemoSceneFrames)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
