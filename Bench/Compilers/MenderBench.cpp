// Mending cost on a grid mesh: positions, texture coordinates and triangles in, normals,
// tangents and binormals out, with the settings of the mender compiler.

#include "Orrel/Shader/Compilers/TangentMender.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using Attribute = TangentMender::Attribute;

// A side x side grid of vertices on a gently curved sheet, mapped once over its extent.
std::vector<Attribute> Grid(unsigned int side)
{
    Attribute position{"position", {}, {}};
    Attribute tex{"tex0", {}, {}};
    Attribute indices{"indices", {}, {}};
    for (unsigned int y = 0; y < side; ++y) {
        for (unsigned int x = 0; x < side; ++x) {
            // Dividing by side - 1 maps the last column and row to exactly 1.
            const float fx = float(x) / float(side - 1);
            const float fy = float(y) / float(side - 1);
            position.data.insert(position.data.end(), {fx, fy, 0.1f * std::sin(6.0f * fx)});
            tex.data.insert(tex.data.end(), {fx, fy, 0.0f});
        }
    }
    // (side - 1)^2 cells, two triangles each. v + side is the vertex one row further on; for 317,
    // that is 199,712 triangles.
    for (unsigned int y = 0; y + 1 < side; ++y) {
        for (unsigned int x = 0; x + 1 < side; ++x) {
            const unsigned int v = y * side + x;
            indices.indices.insert(indices.indices.end(),
                                   {v, v + 1, v + side, v + 1, v + side + 1, v + side});
        }
    }
    // The order is position, tex0, indices. Mend removes element 1 to drop the texture
    // coordinates.
    return {position, tex, indices};
}

std::vector<Attribute> Wanted()
{
    std::vector<Attribute> outputs;
    for (const char* name : {"position", "normal", "tex0", "tangent", "binormal", "indices"}) {
        outputs.push_back(Attribute{name, {}, {}});
    }
    return outputs;
}

void Mend(benchmark::State& state, bool withTex)
{
    std::vector<Attribute> inputs = Grid(static_cast<unsigned int>(state.range(0)));
    if (!withTex) {
        // Removes tex0, leaving position and indices.
        inputs.erase(inputs.begin() + 1);
    }
    for (auto _ : state) {
        TangentMender mender;
        // The output list is rebuilt every pass, so Mend always starts from empty attributes.
        std::vector<Attribute> outputs = Wanted();
        const bool mended = mender.Mend(inputs, outputs, 1.0471976f, nullptr, true,
                                        TangentMender::WrapNone,
                                        TangentMender::NormalUnitFaces);
        benchmark::DoNotOptimize(mended);
        benchmark::DoNotOptimize(outputs.data());
    }
    // Items are vertices: for 317, each iteration counts 100,489.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

// 317 x 317 is just over 100,000 vertices.
void MendWithTextureCoordinates(benchmark::State& state) { Mend(state, true); }
void MendGeneratingTextureCoordinates(benchmark::State& state) { Mend(state, false); }

} // namespace

// Registered outside the anonymous namespace, but the functions named here are still visible in
// this file.
BENCHMARK(MendWithTextureCoordinates)->Arg(317)->Unit(benchmark::kMillisecond);
BENCHMARK(MendGeneratingTextureCoordinates)->Arg(317)->Unit(benchmark::kMillisecond);
