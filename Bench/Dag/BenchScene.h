#pragma once
// What the scene-graph benches share: a compiled object that submits like the lit ones, a
// drawable that submits its compiled objects without recording anything, and a universe bound
// to the device actor "Device" with one camera.

#include "Dag/SceneNodes.h"

#include "Core/Data/Chunk.h"
#include "Orrel/Dag/Universes/Universe.h"

#include <benchmark/benchmark.h>

namespace BenchScene {

using namespace DagTest;

// Submits like the lit compiled objects: asks for the nearest light, then enters the bucket.
// Draws nothing; a bench that draws overrides Draw.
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

// A drawable that submits its compiled objects and keeps no record of its calls.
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

// The lights of the bench scenes: the drawables made with the light flag, which they answer as
// IsAuxiliary. A virtual call, about what the engine's own light-leaf test costs (one lookup by
// type address); the tests' rule casts to the test class, which costs more than the rest of
// the submission.
inline bool IsBenchLight(IDrawable& drawable)
{
    return drawable.IsAuxiliary();
}

// A configured universe on the device actor named "Device" (which must exist), with the bench
// light rule and one camera 50 units back.
inline boost::intrusive_ptr<Vl::Orrel::Dag::Universes::Universe> MakeUniverse()
{
    using Vl::Orrel::Dag::Universes::Universe;
    boost::intrusive_ptr<Universe> universe(new Universe());
    universe->GetType().SetProperty(
        boost::any(static_cast<Vl::Core::Reflection::IObject*>(universe.get())), "Device",
        boost::any(Vl::Core::Engine::Identifier("Device")));
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk = Vl::Core::Data::Chunk::Create("Universe");
    universe->Configure(chunk, false);
    universe->GetSorter()->SetLightTest(&IsBenchLight);
    boost::intrusive_ptr<ICamera> camera(new TestCamera({0.0f, 0.0f, -50.0f}));
    universe->AddCamera(camera);
    return universe;
}

} // namespace BenchScene
