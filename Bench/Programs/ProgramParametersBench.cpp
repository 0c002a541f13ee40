// Cost of handing per-object values and fixed parameters to a program, which happens for every
// applied compiled object every frame.

#include "Orrel/Shader/ProgramUtility.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector4.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

using namespace Vl::Orrel::Shader;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::IProgram;
using Vl::Orrel::Rendering::ParameterDesc;
using Vl::Orrel::Rendering::ParameterType;
using Vl::Orrel::Rendering::VertexElement;

namespace {

// A program that takes every value and does nothing with it, so only the caller's work counts.
class NullProgram : public IProgram {
public:
    // Declares 14 parameters, numbered 0 to 13 in the order they are added.
    NullProgram()
    {
        Add("WorldViewProjectionMatrix", ParameterType::Float4x4);
        Add("WorldMatrix", ParameterType::Float4x4);
        Add("CameraPosition", ParameterType::Float4);
        Add("SystemTime", ParameterType::Float);
        for (int i = 0; i < 4; ++i) {
            Add("LightPosition" + std::to_string(i), ParameterType::Float4);
            Add("LightColor" + std::to_string(i), ParameterType::Float4);
        }
        Add("Shine", ParameterType::Float);
        Add("Tint", ParameterType::Float4);
    }
    // A single vertex pass with no vertex elements; only the parameter calls matter here.
    Type GetType() const override { return Type::Vertex; }
    const std::vector<VertexElement>& GetVertexElements() const override { return mElements; }
    int GetPassCount() const override { return 1; }
    void Begin(int) override {}
    void End() override {}
    const std::map<std::string, ParameterDesc>& GetParameters() const override { return mParameters; }
    void SetParameter(const std::string& name, boost::any& value) override
    {
        // Both overloads only pass their arguments' addresses to DoNotOptimize, so the calls
        // survive optimisation while costing almost nothing.
        benchmark::DoNotOptimize(name.data());
        benchmark::DoNotOptimize(&value);
    }
    void SetParameter(const ParameterDesc& desc, boost::any& value) override
    {
        benchmark::DoNotOptimize(&desc);
        benchmark::DoNotOptimize(&value);
    }
    void SetTextureFilter(const ParameterDesc&, Filter, bool) override {}
    void SetTextureFilter(const std::string&, Filter, bool) override {}

private:
    void Add(const std::string& name, int type)
    {
        ParameterDesc desc;
        desc.name = name;
        desc.type = type;
        // The index is the map's size before insertion, so it counts the parameters added so far.
        desc.index = static_cast<int>(mParameters.size());
        mParameters[name] = desc;
    }

    // Never filled; GetVertexElements always returns an empty list.
    std::vector<VertexElement> mElements;
    std::map<std::string, ParameterDesc> mParameters;
};

template <class T>
boost::intrusive_ptr<IVariable> MakeVariable(VariableDesc desc)
{
    // Default-constructed; desc is taken by value, so forcing Size to 1 makes every variable a
    // single value without touching the caller's description.
    boost::intrusive_ptr<IVariable> variable(new Variable<T>());
    desc.Size = 1;
    variable->SetDescription(desc);
    return variable;
}

// The per-object set a drawn object hands over: matrices, camera, time and four lights.
VariableSetPtr MakeInstanceSet()
{
    // Built once, outside the timed loop, so only the handing over is measured.
    auto set = boost::make_shared<VariableSet>();
    set->Add(MakeVariable<Matrix4x4<float>>(WorldViewProjectionMatrixDesc()));
    set->Add(MakeVariable<Matrix4x4<float>>(WorldMatrixDesc()));
    // NullProgram declares no view matrix and no light matrices, so the set holds variables the
    // program has no parameter for.
    set->Add(MakeVariable<Matrix4x4<float>>(ViewMatrixDesc()));
    set->Add(MakeVariable<Vector4<float>>(CameraPositionDesc()));
    set->Add(MakeVariable<float>(SystemTimeDesc()));
    // Three variables per light: together with the five above, the set holds 17 variables.
    for (int i = 0; i < 4; ++i) {
        set->Add(MakeVariable<Vector4<float>>(LightPositionDesc(i)));
        set->Add(MakeVariable<Vector4<float>>(LightColorDesc(i)));
        set->Add(MakeVariable<Matrix4x4<float>>(LightMatrixDesc(i)));
    }
    return set;
}

void BM_SetProgramParametersFromSet(benchmark::State& state)
{
    boost::intrusive_ptr<IProgram> program(new NullProgram());
    VariableSetPtr set = MakeInstanceSet();
    for (auto _ : state) {
        SetProgramParameters(set, program);
    }
    // Items are the 17 variables, counting those the program lacks, so the rate is variables
    // handed over per second.
    state.SetItemsProcessed(state.iterations() * set->GetVariableCount());
}
BENCHMARK(BM_SetProgramParametersFromSet);

void BM_SetProgramParametersFromRecord(benchmark::State& state)
{
    boost::intrusive_ptr<IProgram> program(new NullProgram());
    ProgramParams params;
    // The record holds only Shine and Tint, both of which NullProgram declares.
    params.Floats["Shine"] = 8.0f;
    params.Vectors["Tint"] = Vector4<float>(1, 1, 1, 1);
    for (auto _ : state) {
        // No item count is reported for this benchmark, only the time per call.
        SetProgramParameters(program, params);
    }
}
BENCHMARK(BM_SetProgramParametersFromRecord);

} // namespace
