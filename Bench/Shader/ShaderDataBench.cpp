// Saving and loading a variable set of 100k vertices, and setting the per-object values of one
// drawn object (run for every object every frame). "allocs" counts heap allocations per
// iteration, through the replaced global operator new of Support/AllocationCount.h.

#include "Orrel/Shader/SetVariableValue.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Data/Chunk.h"

#include "Support/AllocationCount.h"

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <vector>

namespace {

using Vl::Bench::AllocationCount;

using Vl::Core::Data::Chunk;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using namespace Vl::Orrel::Shader;

constexpr int VertexCount = 100000;

template <class T>
boost::intrusive_ptr<IVariable> MakeVertexVariable(VariableDesc desc, int count, T (*make)(int))
{
    desc.Size = count;
    boost::intrusive_ptr<Variable<T>> variable(new Variable<T>());
    variable->SetDescription(desc);
    for (int i = 0; i < count; ++i) {
        variable->GetElements()[i] = make(i);
    }
    return variable;
}

// Positions, normals, texture coordinates and a triangle list of about two triangles per vertex.
VariableSetPtr MakeMeshSet()
{
    auto set = boost::make_shared<VariableSet>();
    set->Add(MakeVertexVariable<Vector3<float>>(VertexPositionDesc(), VertexCount, [](int i) {
        return Vector3<float>(i * 0.001f, i * -0.37f, 1.0f / float(i + 1));
    }));
    set->Add(MakeVertexVariable<Vector3<float>>(VertexNormalDesc(), VertexCount, [](int i) {
        return Vector3<float>(0.577f, 0.577f, float(i % 7) * 0.1f);
    }));
    set->Add(MakeVertexVariable<Vector2<float>>(VertexTexCoordDesc(0), VertexCount, [](int i) {
        return Vector2<float>(float(i % 256) / 255.0f, 0.5f);
    }));
    set->Add(MakeVertexVariable<unsigned int>(TriangleListDesc(), 6 * VertexCount, [](int i) {
        return static_cast<unsigned int>((i * 7) % VertexCount);
    }));
    return set;
}

void SaveMeshSet(benchmark::State& state)
{
    const VariableSetPtr set = MakeMeshSet();
    for (auto _ : state) {
        auto root = Chunk::Create("Asset");
        set->Serialize(root, true);
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations() * VertexCount);
}
BENCHMARK(SaveMeshSet)->Unit(benchmark::kMillisecond);

void LoadMeshSet(benchmark::State& state)
{
    auto root = Chunk::Create("Asset");
    MakeMeshSet()->Serialize(root, true);
    const auto setChunk = root->GetChild("VariableSet");
    for (auto _ : state) {
        VariableSet set;
        set.Serialize(setChunk, false);
        benchmark::DoNotOptimize(set.GetVariableCount());
    }
    state.SetItemsProcessed(state.iterations() * VertexCount);
}
BENCHMARK(LoadMeshSet)->Unit(benchmark::kMillisecond);

// The per-object values of one drawn object lit by one light: eleven matrices, three set
// values, six camera values and eight light values.
struct PerObjectValues {
    std::vector<VariableDesc> matrices = {
        WorldMatrixDesc(), ViewMatrixDesc(), WorldViewMatrixDesc(), ProjectionMatrixDesc(),
        ViewProjectionMatrixDesc(), WorldViewProjectionMatrixDesc(),
        WorldViewProjectionInfMatrixDesc(), WorldMatrixITDesc(), WorldScaleMatrixIDesc(),
        ViewMatrixTDesc(), WorldViewMatrixITDesc(), LightMatrixDesc(0)};
    std::vector<VariableDesc> floats = {SystemTimeDesc(), SystemTime01Desc(), RandomValueDesc()};
    std::vector<VariableDesc> vectors = {
        CameraPositionDesc(), CameraPositionObjSpaceDesc(), CameraDirectionDesc(),
        CameraDirectionObjSpaceDesc(), CameraDirectionIDesc(), CameraDirectionIObjSpaceDesc(),
        LightPositionDesc(0), LightPositionObjSpaceDesc(0), LightDirectionDesc(0),
        LightDirectionObjSpaceDesc(0), LightDirectionIDesc(0), LightDirectionIObjSpaceDesc(0),
        LightColorDesc(0)};

    size_t Count() const { return matrices.size() + floats.size() + vectors.size(); }

    void Set(const VariableSetPtr& set, float t) const
    {
        Matrix4x4<float> m;
        m.SetTranslation(t, 0.0f, 0.0f);
        for (const VariableDesc& desc : matrices) {
            SetVariableValue(desc, m, set);
        }
        for (const VariableDesc& desc : floats) {
            SetVariableValue(desc, t, set);
        }
        const Vector4<float> v(t, 1.0f, 2.0f, 1.0f);
        for (const VariableDesc& desc : vectors) {
            SetVariableValue(desc, v, set);
        }
    }
};

// Descriptions kept by the caller, set already holding every variable: the steady state.
void SetPerObjectValues(benchmark::State& state)
{
    const PerObjectValues values;
    auto set = boost::make_shared<VariableSet>();
    values.Set(set, 0.0f); // first frame adds the variables
    float t = 0.0f;
    const long before = AllocationCount().load();
    for (auto _ : state) {
        values.Set(set, t += 0.01f);
    }
    state.counters["allocs"] = benchmark::Counter(double(AllocationCount().load() - before),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["values"] = double(values.Count());
    state.SetItemsProcessed(state.iterations() * values.Count());
}
BENCHMARK(SetPerObjectValues);

// The same with every description built afresh by its factory on each call.
void SetPerObjectValuesWithFreshDescriptions(benchmark::State& state)
{
    auto set = boost::make_shared<VariableSet>();
    PerObjectValues().Set(set, 0.0f);
    float t = 0.0f;
    const long before = AllocationCount().load();
    for (auto _ : state) {
        const PerObjectValues values;
        values.Set(set, t += 0.01f);
    }
    state.counters["allocs"] = benchmark::Counter(double(AllocationCount().load() - before),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(SetPerObjectValuesWithFreshDescriptions);

} // namespace
