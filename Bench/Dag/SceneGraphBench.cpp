// One universe frame on the recording device: walk, sort, nearest-light search per submission,
// bucket and draw, for scenes of 100 to 5,000 drawables and 1 to 8 lights.

#include "Dag/BenchScene.h"

#include "Core/Debug/LogCapture.h"
#include "Orrel/Dag/ProcessObjects.h"
#include "Orrel/Dag/Universes/Universe.h"
#include "Support/RecordingDevice.h"

#include <benchmark/benchmark.h>

using namespace DagTest;
using BenchScene::BenchDrawable;
using BenchScene::LitCompiled;
using Vl::Orrel::Dag::Universes::Universe;

namespace {

void UniverseUpdate(benchmark::State& state)
{
    const int drawables = int(state.range(0));
    const int lights = int(state.range(1));
    Vl::Core::Debug::LogCapture quiet;

    boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
    device->SetId("Device");
    boost::intrusive_ptr<Universe> universe = BenchScene::MakeUniverse();
    boost::intrusive_ptr<TestGroup> root(new TestGroup("root"));
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> compiled(new LitCompiled());
    for (int i = 0; i < drawables; ++i) {
        // Drawables sit in rows of 100 along x, with the row index on y and i % 7 on z. For
        // example, i = 1234 is placed at (34, 12, 2).
        auto* group = root->Add(new TestTransformGroup(
            Translation(float(i % 100), float(i / 100), float(i % 7)), "place"));
        auto* mesh = group->Add(new BenchDrawable("mesh"));
        // Every mesh holds the same LitCompiled instance.
        mesh->compiledObjects.push_back(compiled);
    }
    for (int i = 0; i < lights; ++i) {
        // Lights are spaced 10 apart along x at height 5, so 8 lights span x = 0 to 70.
        root->Add(new BenchDrawable("light", {float(i * 10), 5.0f, 0.0f}, true));
    }
    boost::intrusive_ptr<INode> node(root);
    universe->AddRoot(node);

    for (auto _ : state) {
        universe->Update(0.016f);
        // The recording device's calls are cleared each frame, so its call list does not grow
        // across iterations.
        device->ClearCalls();
    }
    // Each frame counts its drawables as items, so the reported rate is in drawables per second.
    state.SetItemsProcessed(state.iterations() * drawables);
    Vl::Orrel::Dag::ReleaseProcessObjects();
}

} // namespace

BENCHMARK(UniverseUpdate)
    ->ArgsProduct({{100, 1000, 5000}, {1, 8}})
    ->Unit(benchmark::kMicrosecond);
