// The cost of the physics layer: one falling stack of crates stepped through the plug-in (the
// universe actor, body actors copying their poses to drawables, the kit over ODE) and the same
// stack stepped by ODE directly with the same solver settings and contact surfaces. Reports the
// milliseconds of each and their ratio (the goal: the layer costs at most 10 % over raw ODE).

#include "Karma/BenchActors.h"

#include "PhysicsKarma/Body.h"
#include "PhysicsKarma/Material.h"
#include "PhysicsKarma/Universe.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace KarmaBench;
using Vl::Core::Engine::Identifier;

constexpr int Crates = 30;
constexpr int Frames = 240;
constexpr float Step = 1.0f / 60.0f;

// Where crate i starts: columns of five, 1.05 m apart, each crate 1.2 m above the last.
Vector3<float> Start(int i)
{
    return Vector3<float>(1.5f * float(i % 6), 0.6f + 1.2f * float(i / 6), 0.0f);
}

// The stack through the plug-in.
struct PluginScene {
    PluginScene()
    {
        using Vl::Core::Engine::Identifier;
        universe = Make<Vl::PhysicsKarma::Universe>("BenchWorld", {});
        material = Make<Vl::PhysicsKarma::Material>(
            "BenchStone", {{"Universe", boost::any(Identifier("BenchWorld"))}});
        for (int i = 0; i <= Crates; ++i) {
            const bool floor = i == Crates;
            const std::string id = "Crate" + std::to_string(i);
            auto drawable = Make<CrateDrawable>(id, {});
            drawable->box = floor ? Box<float>(-50, -1, -50, 50, 0, 50)
                                  : Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
            if (!floor) {
                const Vector3<float> at = Start(i);
                drawable->transform.SetTranslation(at.x, at.y, at.z);
            }
            drawables.push_back(drawable);
            bodies.push_back(Make<Vl::PhysicsKarma::Body>(
                id + "Body", {{"Universe", boost::any(Identifier("BenchWorld"))},
                              {"Material", boost::any(Identifier("BenchStone"))},
                              {"Model", boost::any(Identifier(id))},
                              {"Target", boost::any(Identifier(id))},
                              {"Static", boost::any(floor)},
                              {"GeometryType", boost::any(std::string("Box"))}}));
        }
    }
    void Frame()
    {
        universe->Update(Step);
        for (auto& body : bodies) {
            body->Update(Step);
        }
    }
    boost::intrusive_ptr<Vl::PhysicsKarma::Universe> universe;
    boost::intrusive_ptr<Vl::PhysicsKarma::Material> material;
    std::vector<boost::intrusive_ptr<CrateDrawable>> drawables;
    std::vector<boost::intrusive_ptr<Vl::PhysicsKarma::Body>> bodies;
};

// The same stack in ODE alone: the kit's world settings and its default contact surface.
struct OdeScene {
    OdeScene()
    {
        dGeomSetPosition(dCreateBox(ode.space, 100, 1, 100), 0, -0.5, 0);
        for (int i = 0; i < Crates; ++i) {
            const Vector3<float> at = Start(i);
            ode.AddBox(1, at.x, at.y, -at.z);
        }
    }
    void Frame()
    {
        ode.Frame(Step);
        // What the bodies' pose copy stands for: read every pose.
        for (dBodyID body : ode.bodies) {
            benchmark::DoNotOptimize(dBodyGetPosition(body)[1]);
            benchmark::DoNotOptimize(dBodyGetRotation(body)[0]);
        }
    }
    OdeWorld ode;
};

// Each iteration steps the falling stack through both for the same frames.
void BM_FallingStackPluginOverOde(benchmark::State& state)
{
    PluginBesideOde<PluginScene, OdeScene>(state, Frames);
}

BENCHMARK(BM_FallingStackPluginOverOde)->Unit(benchmark::kMillisecond)->Iterations(10);

// A static triangle-list floor of the given number of triangles that nothing touches: the cost
// of one frame of its universe and its body (the goal: under 0.05 ms at 180k triangles).
void BM_StaticMeshUnchangedFrame(benchmark::State& state)
{
    const int triangles = int(state.range(0));
    auto universe = Make<Vl::PhysicsKarma::Universe>("MeshWorld", {});
    auto material = Make<Vl::PhysicsKarma::Material>(
        "MeshStone", {{"Universe", boost::any(Identifier("MeshWorld"))}});
    auto floor = Make<CrateDrawable>("MeshFloor", {});
    floor->box = Box<float>(-50, -1, -50, 50, 0, 50);
    floor->corners.clear();
    for (int i = 0; i < triangles; ++i) {
        const float x = float(i % 100);
        const float z = float(i / 100);
        floor->corners.insert(floor->corners.end(),
                              {Vector3<float>(x, 0, z), Vector3<float>(x, 0, z + 1),
                               Vector3<float>(x + 1, 0, z)});
    }
    auto body = Make<Vl::PhysicsKarma::Body>(
        "MeshFloorBody", {{"Universe", boost::any(Identifier("MeshWorld"))},
                          {"Material", boost::any(Identifier("MeshStone"))},
                          {"Model", boost::any(Identifier("MeshFloor"))},
                          {"Static", boost::any(true)}});
    for (auto _ : state) {
        universe->Update(Step);
        body->Update(Step);
    }
    state.SetItemsProcessed(state.iterations() * triangles);
}

BENCHMARK(BM_StaticMeshUnchangedFrame)->Arg(1000)->Arg(180000)->Unit(benchmark::kMicrosecond);

} // namespace
