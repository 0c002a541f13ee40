// Compiling the engine's built-in programs, and running a lit skinning vertex program per vertex.

#include "Cg/Executor.h"
#include "Cg/Program.h"
#include "Cg/Programs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each iteration constructs and destroys one Program per listed source, so the whole compile cost
// of all of them is timed again every time.
void CompileBuiltInPrograms(benchmark::State& state)
{
    using namespace CgTestPrograms;
    // Each entry pairs a source with the flag passed as Program's third argument.
    const struct { const char* source; bool vertex; } Programs[] = {
        {BoxVertex, true}, {BoxFragment, false}, {OccluderVertex, true},
        {OccluderFragment, false}, {DirectionalExtrusion, true}, {PointExtrusion, true},
        {VolumeFragment, false}, {SkyVertex, true}, {SkyFragment, false}, {ScreenVertex, true},
        {ScreenTexturedFragment, false}, {ScreenFlatFragment, false}};
    for (auto _ : state) {
        for (const auto& p : Programs) {
            Cg::Program program(p.source, "main", p.vertex);
            benchmark::DoNotOptimize(program.GetExecutable());
        }
    }
    // Twelve programs per iteration, so the reported rate is programs compiled per second.
    state.SetItemsProcessed(state.iterations() * int64_t(std::size(Programs)));
}
BENCHMARK(CompileBuiltInPrograms);

void RunLitSkinningVertex(benchmark::State& state)
{
    Cg::Program program(CgTestPrograms::Skinning, "main", true);
    Cg::Executor executor(program.GetExecutable());
    // One float per component: constantRegisters times 4, all zero before the ones are set.
    std::vector<float> registers(size_t(program.GetExecutable()->constantRegisters) * 4, 0.0f);
    // A stride of 5 floats puts ones at components 0, 1, 2, 3 of registers 0 to 3, leaves register
    // 4 zero, and repeats the pattern from register 5.
    for (size_t i = 0; i < registers.size(); i += 5) {
        registers[i] = 1.0f;
    }
    // registers.size() / 4 equals constantRegisters, so every register is loaded.
    executor.SetConstants(registers.data(), int(registers.size() / 4));
    const Cg::Executable& exe = *program.GetExecutable();
    const int position = exe.FindInput(Cg::UsagePosition, 0);
    const int normal = exe.FindInput(Cg::UsageNormal, 0);
    const int weights = exe.FindInput(Cg::UsageBlendWeight, 0);
    const int indices = exe.FindInput(Cg::UsageBlendIndices, 0);
    const int outPosition = exe.FindOutput(Cg::UsagePosition, 0);
    const float w[4] = {0.5f, 0.5f, 0, 0};
    const float n[4] = {0, 0, 1, 0};
    float out[4];
    float x = 0.0f;
    for (auto _ : state) {
        const float p[4] = {x, 1, 2, 1};
        // The first index cycles through 0 to 19 as x grows; for example, x = 23 gives 3. The
        // second index stays 3, and the weights give each index 0.5.
        const float idx[4] = {float(int(x) % 20), 3, 0, 0};
        executor.SetInput(position, p, 4);
        executor.SetInput(normal, n, 4);
        executor.SetInput(weights, w, 4);
        executor.SetInput(indices, idx, 4);
        executor.Run();
        executor.GetOutput(outPosition, out);
        benchmark::DoNotOptimize(out);
        // Advancing x changes the position and the first index on every call.
        x += 1.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RunLitSkinningVertex);

} // namespace
