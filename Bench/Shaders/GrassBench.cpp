// Grass generation runs once per bound mesh, on the processor: blades per second for a terrain
// patch of a few thousand triangles at the default density and at a dense setting.

#include "Orrel/Shader/Shaders/GrassGeometry.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <cstdlib>
#include <vector>

namespace {

using Vl::Core::Math::Vector3;
using Vl::Orrel::Shader::Variable;
using Vl::Orrel::Shader::VariableSet;

// A side x side grid of quads (two triangles each) in the xz plane, with a gentle slope.
boost::shared_ptr<VariableSet> Terrain(int side)
{
    std::vector<Vector3<float>> positions;
    for (int z = 0; z <= side; ++z) {
        for (int x = 0; x <= side; ++x) {
            positions.emplace_back(float(x) * 10.0f, float(x + z) * 0.5f, float(z) * 10.0f);
        }
    }
    std::vector<unsigned int> indices;
    const auto row = static_cast<unsigned int>(side + 1);
    for (unsigned int z = 0; z < unsigned(side); ++z) {
        for (unsigned int x = 0; x < unsigned(side); ++x) {
            const unsigned int a = z * row + x;
            indices.insert(indices.end(), {a, a + row, a + 1, a + 1, a + row, a + row + 1});
        }
    }
    auto set = boost::make_shared<VariableSet>();
    auto add = [&set](Vl::Orrel::Shader::VariableDesc desc, auto& values) {
        using T = typename std::decay_t<decltype(values)>::value_type;
        desc.Size = int(values.size());
        boost::intrusive_ptr<Variable<T>> variable(new Variable<T>());
        variable->SetDescription(desc);
        variable->Write(values.data(), desc.Size);
        set->Add(variable);
    };
    add(Vl::Orrel::Shader::VertexPositionDesc(), positions);
    add(Vl::Orrel::Shader::TriangleListDesc(), indices);
    return set;
}

void GenerateGrass(benchmark::State& state)
{
    const auto mesh = Terrain(50); // 5000 triangles
    Vl::Orrel::Shader::Shaders::GrassSettings settings;
    settings.density = static_cast<int>(state.range(0));
    const std::function<int()> random = [] { return std::rand(); };
    for (auto _ : state) {
        benchmark::DoNotOptimize(Vl::Orrel::Shader::Shaders::GenerateGrass(*mesh, settings, random));
    }
    state.SetItemsProcessed(state.iterations() * 5000 * state.range(0));
    state.SetLabel("items = blades");
}
BENCHMARK(GenerateGrass)->Arg(2)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
