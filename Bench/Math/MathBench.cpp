// Per-frame maths of the engine: matrix products and inverses, box transforms and frustum
// extraction. Each benchmark also reports the heap allocations made while it ran, which must
// be 0.
#include "Core/Math/Box.h"
#include "Core/Math/Frustum.h"
#include "Core/Math/Matrix4x4.h"

#include "Support/AllocationCount.h"

#include <benchmark/benchmark.h>

namespace {

using Vl::Bench::AllocationCount;

using namespace Vl::Core::Math;
using Mat = Matrix4x4<float>;

// A rotation about the non-unit axis (0.3, 1, 0.2) times a translation, so the matrix has both a
// rotational part and a translation rather than any special form.
Mat SampleMatrix()
{
    Mat rotation;
    rotation.FromAxisAngle(0.7f, Vector3<float>(0.3f, 1.0f, 0.2f));
    Mat move;
    move.SetTranslation(1.0f, -2.0f, 3.0f);
    return rotation * move;
}

// Runs body for every iteration and reports the allocations it made.
template <typename Body>
void Measure(benchmark::State& state, Body body)
{
    // Read before the loop, so the count leaves out all setup done before Measure is called.
    const long before = AllocationCount().load();
    for (auto _ : state) {
        body();
    }
    // The total over all iterations, not a per-iteration figure; any value above 0 means the
    // measured body allocates.
    state.counters["Allocations"] = static_cast<double>(AllocationCount().load() - before);
}

void MatrixProduct(benchmark::State& state)
{
    Mat a = SampleMatrix();
    Mat b = SampleMatrix();
    Measure(state, [&] {
        // Hides a's value from the compiler so the product cannot be computed once and hoisted out
        // of the loop.
        benchmark::DoNotOptimize(a);
        Mat r = a * b;
        benchmark::DoNotOptimize(r);
    });
}
BENCHMARK(MatrixProduct);

void MatrixInverseFull(benchmark::State& state)
{
    Mat a = SampleMatrix();
    Measure(state, [&] {
        // A fresh copy each iteration, so Inverse always starts from the same matrix instead of
        // alternately inverting its own result.
        Mat r = a;
        benchmark::DoNotOptimize(r);
        r.Inverse(false);
        benchmark::DoNotOptimize(r);
    });
}
BENCHMARK(MatrixInverseFull);

void MatrixInverseAffine(benchmark::State& state)
{
    Mat a = SampleMatrix();
    Measure(state, [&] {
        Mat r = a;
        benchmark::DoNotOptimize(r);
        // The only difference from MatrixInverseFull is this flag.
        r.Inverse(true);
        benchmark::DoNotOptimize(r);
    });
}
BENCHMARK(MatrixInverseAffine);

void BoxTransform(benchmark::State& state)
{
    const Box<float> box(-1, -2, -3, 4, 5, 6);
    Mat m = SampleMatrix();
    Measure(state, [&] {
        benchmark::DoNotOptimize(m);
        Box<float> r = box.Transform(m);
        benchmark::DoNotOptimize(r);
    });
}
BENCHMARK(BoxTransform);

void FrustumExtractPlanes(benchmark::State& state)
{
    Frustum<float> frustum;
    frustum.SetPerspective(0.1f, 1000.0f, 1.0f, SampleMatrix(), 1280, 720);
    // The projection is built once outside the loop; only ExtractPlanes is timed.
    const Mat m = SampleMatrix() * frustum.projection;
    Measure(state, [&] {
        frustum.ExtractPlanes(m);
        // Keeps the plane writes, which repeat the same values each iteration, from being
        // discarded.
        benchmark::DoNotOptimize(frustum);
    });
}
BENCHMARK(FrustumExtractPlanes);

} // namespace
