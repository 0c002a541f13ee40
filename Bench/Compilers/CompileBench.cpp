// The edge compiler on a 20k-triangle mesh and buffer creation for 100k vertices.
#include "Orrel/Shader/Compilers/EdgeCompiler.h"
#include "Orrel/Shader/CreatePrimitiveBuffer.h"
#include "Orrel/Shader/CreateVertexBuffer.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Support/RecordingDevice.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Math/Vector3.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Vec3 = Vl::Core::Math::Vector3<float>;
namespace S = Vl::Orrel::Shader;

// The description is taken by value, so the caller's copy keeps its Size. Size is set from the
// vector first, because Write copies exactly desc.Size elements.
template <class T>
boost::intrusive_ptr<S::Variable<T>> MakeVariable(S::VariableDesc desc, const std::vector<T>& values)
{
    desc.Size = int(values.size());
    boost::intrusive_ptr<S::Variable<T>> variable(new S::Variable<T>());
    variable->SetDescription(desc);
    variable->Write(values.data(), desc.Size);
    return variable;
}

// Positions plus a flat index list, three indices per triangle.
struct GridMesh {
    std::vector<Vec3> positions;
    std::vector<unsigned int> triangles;
};

// A height-field grid of side x side quads, two triangles each, with shared vertices.
GridMesh MakeGrid(int side)
{
    GridMesh mesh;
    for (int y = 0; y <= side; ++y) {
        for (int x = 0; x <= side; ++x) {
            // Height is ((x * 7 + y * 13) % 5) * 0.1, so it stays between 0 and 0.4; for example,
            // x = 1, y = 1 gives 20 % 5 = 0.
            mesh.positions.push_back({float(x), float(y), float((x * 7 + y * 13) % 5) * 0.1f});
        }
    }
    // Row-major index over (side + 1) columns; for side 100, at(1, 1) is 102.
    const auto at = [side](int x, int y) { return unsigned(y * (side + 1) + x); };
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Two triangles per quad, sharing the diagonal from (x + 1, y) to (x, y + 1).
            mesh.triangles.insert(mesh.triangles.end(), {at(x, y), at(x + 1, y), at(x, y + 1),
                                                         at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    return mesh;
}

boost::shared_ptr<S::VariableSet> MeshSet(const GridMesh& mesh)
{
    auto set = boost::shared_ptr<S::VariableSet>(new S::VariableSet());
    // Positions are added first. CreateBuffers100kVertices reads variable 0 for the vertex count,
    // so this order matters.
    set->Add(MakeVariable(S::VertexPositionDesc(), mesh.positions));
    set->Add(MakeVariable(S::TriangleListDesc(), mesh.triangles));
    return set;
}

boost::shared_ptr<S::VariableSet> Grid(int side)
{
    return MeshSet(MakeGrid(side));
}

void EdgeCompiler20kTriangles(benchmark::State& state)
{
    Vl::Core::Debug::LogCapture quiet; // the grid's border edges are logged
    // 101 x 101 = 10,201 vertices.
    const auto mesh = Grid(100);        // 20000 triangles
    for (auto _ : state) {
        // Each pass works on a fresh clone, so Process never sees an earlier result; the clone's
        // cost is timed too.
        auto set = mesh->Clone(false);
        EdgeCompiler compiler;
        benchmark::DoNotOptimize(compiler.Process(set, {}));
        // Clearing keeps the captured log from growing over the iterations.
        quiet.Clear();
    }
}
BENCHMARK(EdgeCompiler20kTriangles)->Unit(benchmark::kMillisecond);

// 80,000 triangles, alone and with one more triangle reaching to x = 1e6: the far vertex must not
// change the cost of finding the other edges.
void EdgeCompiler80k(benchmark::State& state, bool farVertex)
{
    Vl::Core::Debug::LogCapture quiet;
    // 201 x 201 = 40,401 vertices and 200 x 200 x 2 = 80,000 triangles.
    GridMesh grid = MakeGrid(200);
    if (farVertex) {
        // The third index is positions.size() taken before the push_back, i.e. 40,401, which is
        // the index the far vertex gets. This insert must therefore come first.
        grid.triangles.insert(grid.triangles.end(), {0u, 1u, unsigned(grid.positions.size())});
        grid.positions.push_back({1e6f, 0.0f, 0.0f});
    }
    const auto mesh = MeshSet(grid);
    for (auto _ : state) {
        auto set = mesh->Clone(false);
        EdgeCompiler compiler;
        benchmark::DoNotOptimize(compiler.Process(set, {}));
        quiet.Clear();
    }
}

void EdgeCompiler80kTriangles(benchmark::State& state)
{
    EdgeCompiler80k(state, false);
}
BENCHMARK(EdgeCompiler80kTriangles)->Unit(benchmark::kMillisecond);

void EdgeCompiler80kTrianglesOneFarVertex(benchmark::State& state)
{
    EdgeCompiler80k(state, true);
}
BENCHMARK(EdgeCompiler80kTrianglesOneFarVertex)->Unit(benchmark::kMillisecond);

void CreateBuffers100kVertices(benchmark::State& state)
{
    // 316 x 316 = 99,856 vertices.
    const auto grid = Grid(315); // 99856 vertices
    // One normal per position, taken from the size of variable 0.
    std::vector<Vec3> normals(std::size_t(grid->GetVariable(0u)->GetDescription().Size), Vec3(0, 0, 1));
    grid->Add(MakeVariable(S::VertexNormalDesc(), normals));
    boost::intrusive_ptr<RecordingDevice> recording(new RecordingDevice());
    // Both pointers hold the same object: the buffers are made through the interface, and calls
    // are cleared through the concrete type.
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device(recording.get());
    auto set = grid;
    for (auto _ : state) {
        auto vertices = S::CreateVertexBuffer(set, device);
        auto primitives = S::CreatePrimitiveBuffer(set, device, vertices);
        benchmark::DoNotOptimize(primitives);
        // Dropping the recorded calls keeps the device's memory flat across iterations.
        recording->ClearCalls();
    }
}
BENCHMARK(CreateBuffers100kVertices)->Unit(benchmark::kMillisecond);

} // namespace
