// One frame of a crate resting on a fine floor mesh (300 x 300 cells over 40 m, 180,000
// triangles) against the same crate on a box slab: a crate of 1 m, and one of 20 m that stands
// over some 45,000 of the mesh's triangles; and the crates on the mesh with its corners raised or
// lowered by up to 2 mm, as a scanned or hand-made floor is. The goal: a large body on the mesh
// costs within a few times what it costs on the slab, not in proportion to the triangles under
// it.

#include "Karma/BenchActors.h"

#include "PhysicsKarma/Body.h"
#include "PhysicsKarma/Material.h"
#include "PhysicsKarma/Universe.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace KarmaBench;
using Vl::Core::Engine::Identifier;

constexpr int Cells = 300;
constexpr float Half = 20.0f;
constexpr float Step = 1.0f / 30.0f;

// A grid of square cells, two triangles each, their fronts up, its top at y = 0; each corner
// raised or lowered by up to `noise` (the same every run).
void Grid(CrateDrawable& floor, float noise)
{
    floor.corners.clear();
    // Each line's place worked out once, so that neighbouring cells share their corners exactly.
    const auto at = [](int line) { return -Half + 2 * Half * float(line) / Cells; };
    const auto height = [noise](int i, int k) {
        const unsigned hash = (static_cast<unsigned>(i) * 73856093U) ^
                              (static_cast<unsigned>(k) * 19349663U);
        return noise * (float(hash % 2001U) / 1000.0f - 1.0f);
    };
    for (int i = 0; i < Cells; ++i) {
        for (int k = 0; k < Cells; ++k) {
            const Vector3<float> near(at(i), height(i, k), at(k));
            const Vector3<float> across(at(i), height(i, k + 1), at(k + 1));
            const Vector3<float> along(at(i + 1), height(i + 1, k), at(k));
            const Vector3<float> far(at(i + 1), height(i + 1, k + 1), at(k + 1));
            floor.corners.insert(floor.corners.end(), {near, across, along, along, across, far});
        }
    }
}

// Frames of a crate of `side` metres resting on the floor: the mesh (its corners `noise` up or
// down) or the slab.
void CrateFrames(benchmark::State& state, float side, bool mesh, float noise)
{
    const auto in = [](const char* universe) { return boost::any(Identifier(universe)); };
    auto universe = Make<Vl::PhysicsKarma::Universe>("RestWorld", {});
    auto material = Make<Vl::PhysicsKarma::Material>("RestStone", {{"Universe", in("RestWorld")}});
    auto floor = Make<CrateDrawable>("RestFloor", {});
    floor->box = Box<float>(-Half, mesh ? 0.0f : -1.0f, -Half, Half, 0.0f, Half);
    if (mesh) {
        Grid(*floor, noise);
    }
    auto floorBody = Make<Vl::PhysicsKarma::Body>(
        "RestFloorBody",
        {{"Universe", in("RestWorld")}, {"Material", boost::any(Identifier("RestStone"))},
         {"Model", boost::any(Identifier("RestFloor"))},
         {"Target", boost::any(Identifier("RestFloor"))}, {"Static", boost::any(true)},
         {"GeometryType", boost::any(std::string(mesh ? "TriangleList" : "Box"))}});
    auto crate = Make<CrateDrawable>("RestCrate", {});
    crate->box = Box<float>(-side / 2, -side / 2, -side / 2, side / 2, side / 2, side / 2);
    crate->transform.SetTranslation(0.0f, side / 2 + noise, 0.0f);
    auto crateBody = Make<Vl::PhysicsKarma::Body>(
        "RestCrateBody",
        {{"Universe", in("RestWorld")}, {"Material", boost::any(Identifier("RestStone"))},
         {"Model", boost::any(Identifier("RestCrate"))},
         {"Target", boost::any(Identifier("RestCrate"))},
         {"GeometryType", boost::any(std::string("Box"))}});
    const auto frame = [&]() {
        universe->Update(Step);
        crateBody->Update(Step);
    };
    // Settled first: the frames measured are those of a body at rest.
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    for (auto _ : state) {
        frame();
    }
    benchmark::DoNotOptimize(crate->transform);
}

// range(0): the crate's side in metres; range(1): 1 for the floor mesh, 0 for the slab.
void BM_CrateRestingOnFloorFrame(benchmark::State& state)
{
    CrateFrames(state, float(state.range(0)), state.range(1) != 0, 0.0f);
}

BENCHMARK(BM_CrateRestingOnFloorFrame)
    ->ArgNames({"side", "mesh"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Unit(benchmark::kMicrosecond);

// range(0): the crate's side in metres; on the mesh with its corners up to 2 mm up or down.
void BM_CrateRestingOnRoughFloorFrame(benchmark::State& state)
{
    CrateFrames(state, float(state.range(0)), true, 0.002f);
}

BENCHMARK(BM_CrateRestingOnRoughFloorFrame)
    ->ArgNames({"side"})
    ->Arg(1)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond);

} // namespace
