// The engine's own work for one universe frame on a device that does nothing: walk, cull, sort,
// the nearest-light search per submission, buckets, and per drawn object the program values and
// the draw call a compiled object makes. 1,000 to 100,000 drawn objects; the rate is drawn
// objects per second on one core.

#include "Dag/BenchScene.h"
#include "Support/NullDevice.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Math/Vector4.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/Universes/Universe.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/IVertexBuffer.h"

#include <benchmark/benchmark.h>

using namespace DagTest;
using BenchScene::BenchDrawable;
using Vl::Orrel::Dag::Universes::Universe;
using namespace Vl::Orrel::Rendering;

namespace {

// Submits like a lit compiled object and draws like one: programs begun with their matrices and
// a colour set, buffers made active, one draw.
class DrawingCompiled : public BenchScene::LitCompiled {
public:
    explicit DrawingCompiled(IDevice& device)
    {
        std::vector<std::string> errors;
        vertexProgram = device.Compile("", "CGVERTEX", errors);
        fragmentProgram = device.Compile("", "CGFRAGMENT", errors);
        const std::vector<VertexElement> elements(1);
        vertices = device.CreateVertexBuffer(device.Compile(elements), 24);
        primitives = device.CreatePrimitiveBuffer(IPrimitiveBuffer::Type::TriangleList, 12, 16,
                                                  false);
        matrixDesc.name = "WorldViewProjectionMatrix";
        matrixDesc.type = ParameterType::Float4x4;
        colorDesc.name = "Color";
        colorDesc.type = ParameterType::Float4;
        colorDesc.index = 1;
    }

    void Draw(boost::intrusive_ptr<IDevice>& device) override
    {
        vertexProgram->Begin(0);
        fragmentProgram->Begin(0);
        boost::any matrix(Matrix4x4<float>{});
        vertexProgram->SetParameter(matrixDesc, matrix);
        boost::any color(Vl::Core::Math::Vector4<float>(1.0f, 0.5f, 0.25f, 1.0f));
        fragmentProgram->SetParameter(colorDesc, color);
        vertices->Activate();
        primitives->Activate();
        device->Draw(0, 12);
        fragmentProgram->End();
        vertexProgram->End();
        ++draws;
    }

    boost::intrusive_ptr<IProgram> vertexProgram, fragmentProgram;
    boost::intrusive_ptr<IVertexBuffer> vertices;
    boost::intrusive_ptr<IPrimitiveBuffer> primitives;
    ParameterDesc matrixDesc, colorDesc;
    long long draws = 0;
};

void FrameOnNullDevice(benchmark::State& state)
{
    const int objects = int(state.range(0));
    Vl::Core::Debug::LogCapture quiet;

    boost::intrusive_ptr<NullDevice> device(new NullDevice());
    device->SetId("Device");
    boost::intrusive_ptr<Universe> universe = BenchScene::MakeUniverse();
    boost::intrusive_ptr<TestGroup> root(new TestGroup("root"));
    boost::intrusive_ptr<DrawingCompiled> compiled(new DrawingCompiled(*device));
    for (int i = 0; i < objects; ++i) {
        auto* group = root->Add(new TestTransformGroup(
            Translation(float(i % 100), float(i / 100 % 100), float(i / 10000)), "place"));
        auto* mesh = group->Add(new BenchDrawable("mesh"));
        mesh->compiledObjects.push_back(compiled);
    }
    root->Add(new BenchDrawable("light", {10.0f, 5.0f, 0.0f}, true));
    boost::intrusive_ptr<INode> node(root);
    universe->AddRoot(node);

    universe->Update(0.016f);
    const long long perFrame = compiled->draws;
    for (auto _ : state) {
        universe->Update(0.016f);
    }
    state.SetItemsProcessed(state.iterations() * perFrame);
    state.counters["drawn"] = double(perFrame);
    state.SetLabel("drawn objects");
    Vl::Orrel::Dag::SetCurrentDevice(nullptr);
}

} // namespace

BENCHMARK(FrameOnNullDevice)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
