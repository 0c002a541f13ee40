// The device's program runner over a full run of lanes: the per-pixel lighting program of the
// scene-rate bench (fill and geometry scenes) on pixel blocks, and its vertex program, with a
// texture fetch that costs next to nothing, so the figures are the interpreter's own.

#include "Cg/Executor.h"
#include "Cg/Program.h"
#include "Support/LitScenePrograms.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

class FlatFetch final : public D3d9::TextureFetch {
public:
    void Fetch(int, D3d9::TextureKind, const float[4][4], int, bool, float rgba[4][4]) override
    {
        for (int lane = 0; lane < 4; ++lane)
            for (int k = 0; k < 4; ++k)
                rgba[lane][k] = 0.5f;
    }
    void FetchLanes(int, D3d9::TextureKind, const float*, int, int lanes, int stride, bool,
                    float* rgba) override
    {
        for (int k = 0; k < 4; ++k)
            for (int lane = 0; lane < lanes; ++lane)
                rgba[k * stride + lane] = 0.5f;
    }
};

// Lane i of input binding takes values from f(i, component).
template <class F>
void FillInput(Cg::BlockExecutor& runner, int binding, F f)
{
    int components = 0;
    float* lanes = runner.InputLanes(binding, components);
    for (int k = 0; k < components; ++k)
        for (int i = 0; i < runner.Width(); ++i)
            lanes[k * runner.Width() + i] = f(i, k);
}

void SetRegisters(Cg::BlockExecutor& runner, const Cg::Executable& code,
                  const std::vector<float>& values)
{
    std::vector<float> registers(size_t(code.constantRegisters) * 4, 0.0f);
    for (size_t i = 0; i < registers.size(); ++i)
        registers[i] = values[i % values.size()];
    runner.SetConstants(registers.data(), code.constantRegisters);
}

void RunLitPixelsWide(benchmark::State& state)
{
    Cg::Program program(Vl::Bench::LitFragmentSource, "main", false);
    const Cg::Executable& code = *program.GetExecutable();
    Cg::BlockExecutor runner(code);
    FlatFetch fetch;
    runner.SetFetch(&fetch);
    // Light, colour, attenuation, eye, ambient and a shininess of 32 where the program reads
    // them; the other registers repeat the list.
    SetRegisters(runner, code, {0.5f, 1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.9f, 0.0f, 1.0f, 0.1f,
                                0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.12f, 0.0f,
                                32.0f, 0.0f, 0.0f, 0.0f});
    FillInput(runner, code.FindInput(Cg::UsageTexCoord, 0),
              [](int i, int k) { return 0.01f * float(i + k); });
    FillInput(runner, code.FindInput(Cg::UsageTexCoord, 1),
              [](int i, int k) { return float(k == 2 ? -3 : i % 8 - 4) * 0.25f; });
    FillInput(runner, code.FindInput(Cg::UsageTexCoord, 2), [](int i, int k) {
        return k == 2 ? 1.0f : std::sin(float(i * 3 + k));
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(runner.RunLanes(runner.Width(), true));
    state.SetItemsProcessed(state.iterations() * runner.Width());
}
BENCHMARK(RunLitPixelsWide);

void RunLitVerticesWide(benchmark::State& state)
{
    Cg::Program program(Vl::Bench::LitVertexSource, "main", true);
    const Cg::Executable& code = *program.GetExecutable();
    Cg::BlockExecutor runner(code);
    SetRegisters(runner, code, {0.9f, 0.1f, 0.0f, 0.0f, 0.0f, 1.1f, 0.2f, 0.0f, 0.1f, 0.0f,
                                0.8f, -1.0f, 0.0f, 0.0f, -2.0f, 1.0f});
    FillInput(runner, code.FindInput(Cg::UsagePosition, 0),
              [](int i, int k) { return k == 3 ? 1.0f : std::cos(float(i + k)); });
    FillInput(runner, code.FindInput(Cg::UsageNormal, 0),
              [](int i, int k) { return std::sin(float(i * 2 + k)); });
    FillInput(runner, code.FindInput(Cg::UsageTexCoord, 0),
              [](int i, int k) { return 0.03f * float(i * (k + 1)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(runner.RunLanes(runner.Width(), false));
    state.SetItemsProcessed(state.iterations() * runner.Width());
}
BENCHMARK(RunLitVerticesWide);

} // namespace
