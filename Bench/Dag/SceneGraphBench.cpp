// One universe frame on the recording device: walk, sort, nearest-light search per submission,
// bucket and draw, for scenes of 100 to 5,000 drawables and 1 to 8 lights.

#include "Dag/SceneNodes.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/LogCapture.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/Universes/Universe.h"
#include "Support/RecordingDevice.h"

#include <benchmark/benchmark.h>

using namespace DagTest;
using Vl::Orrel::Dag::Universes::Universe;

namespace {

// Submits like the lit compiled objects: asks for the nearest light, then enters the bucket.
class LitCompiled : public Vl::Orrel::Shader::ICompiled {
public:
    int GetSortKey() const override { return 0; }
    void Apply(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>&) override {}
    void Submit(boost::intrusive_ptr<Bucket>& bucket, boost::intrusive_ptr<IDrawable>& drawable,
                boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>& sorter,
                boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set) override
    {
        benchmark::DoNotOptimize(sorter->GetNearestLights(drawable, 1));
        boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> self(this);
        bucket->Add(self, set);
    }
    void Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>&) override {}
};

// A drawable that keeps no record of its calls.
class BenchDrawable : public TestDrawable {
public:
    using TestDrawable::TestDrawable;
    void Render(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                boost::intrusive_ptr<Bucket>& bucket, const Matrix4x4<float>&) override
    {
        boost::intrusive_ptr<IDrawable> self(this);
        for (auto& compiled : compiledObjects) {
            compiled->Submit(bucket, self, camera, sorter, set);
        }
    }
    void AddToSorter(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>& sorter,
                     const Matrix4x4<float>& world) override
    {
        boost::intrusive_ptr<IDrawable> self(this);
        sorter->Add(self, world);
    }
    boost::shared_ptr<Vl::Orrel::Shader::VariableSet> set{new Vl::Orrel::Shader::VariableSet()};
};

void UniverseUpdate(benchmark::State& state)
{
    const int drawables = int(state.range(0));
    const int lights = int(state.range(1));
    Vl::Core::Debug::LogCapture quiet;

    boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
    device->SetId("Device");
    boost::intrusive_ptr<Universe> universe(new Universe());
    universe->GetType().SetProperty(
        boost::any(static_cast<Vl::Core::Reflection::IObject*>(universe.get())), "Device",
        boost::any(Vl::Core::Engine::Identifier("Device")));
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk = Vl::Core::Data::Chunk::Create("Universe");
    universe->Configure(chunk, false);
    universe->GetSorter()->SetLightTest(&IsTestLight);

    boost::intrusive_ptr<ICamera> camera(new TestCamera({0.0f, 0.0f, -50.0f}));
    universe->AddCamera(camera);
    boost::intrusive_ptr<TestGroup> root(new TestGroup("root"));
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> compiled(new LitCompiled());
    for (int i = 0; i < drawables; ++i) {
        auto* group = root->Add(new TestTransformGroup(
            Translation(float(i % 100), float(i / 100), float(i % 7)), "place"));
        auto* mesh = group->Add(new BenchDrawable("mesh"));
        mesh->compiledObjects.push_back(compiled);
    }
    for (int i = 0; i < lights; ++i) {
        root->Add(new BenchDrawable("light", {float(i * 10), 5.0f, 0.0f}, true));
    }
    boost::intrusive_ptr<INode> node(root);
    universe->AddRoot(node);

    for (auto _ : state) {
        universe->Update(0.016f);
        device->ClearCalls();
    }
    state.SetItemsProcessed(state.iterations() * drawables);
    Vl::Orrel::Dag::SetCurrentDevice(nullptr);
}

} // namespace

BENCHMARK(UniverseUpdate)
    ->ArgsProduct({{100, 1000, 5000}, {1, 8}})
    ->Unit(benchmark::kMicrosecond);
