// Mesh preparation of a grid of 64,800 triangles lying in a plane of constant x (a wall) and in
// z = 0 (a floor): welding must cost the same whatever plane a mesh lies in. Particle meshes of
// 1,000 to 30,000 triangles with every corner at the emitter, told apart by their texture
// coordinates: welding must grow with the count, not its square. And a file texture
// of a 16384 x 16384 PNG layer on a device whose largest texture is 4096: its peak memory is
// measured with /usr/bin/time -v on that benchmark alone (the image is written once, row by row).
#include "Orrel/Art/Builder.h"
#include "Orrel/Art/Textures/FileTexture.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Support/EngineState.h"
#include "Support/RecordingDevice.h"

#include "Core/Data/Chunk.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Vl::Core::Math::Vector3;

// Quads per side of the grid: 180 x 180 x 2 = 64,800 triangles.
constexpr int GridSide = 180;

void Grid(bool wall)
{
    const auto corner = [wall](int i, int j) {
        return wall ? Vector3<float>(0.0f, float(i), float(j))
                    : Vector3<float>(float(i), float(j), 0.0f);
    };
    const int triangles[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};
    Vl::Orrel::Art::BeginMesh("grid", Vl::Core::Math::Matrix4x4<float>(), 0);
    for (int i = 0; i < GridSide; ++i) {
        for (int j = 0; j < GridSide; ++j) {
            for (const auto& triangle : triangles) {
                Vl::Orrel::Art::BeginPrimitive();
                for (const auto& offset : triangle) {
                    Vl::Orrel::Art::VertexPosition(corner(i + offset[0], j + offset[1]));
                }
                Vl::Orrel::Art::EndPrimitive();
            }
        }
    }
}

void Prepare(benchmark::State& state, bool wall)
{
    for (auto _ : state) {
        state.PauseTiming();
        Grid(wall);
        state.ResumeTiming();
        Vl::Orrel::Art::ProgressFunction progress;
        benchmark::DoNotOptimize(Vl::Orrel::Art::EndMesh(progress));
    }
}

void PrepareWall64800Triangles(benchmark::State& state)
{
    Prepare(state, true);
}
BENCHMARK(PrepareWall64800Triangles)->Unit(benchmark::kMillisecond);

void PrepareFloor64800Triangles(benchmark::State& state)
{
    Prepare(state, false);
}
BENCHMARK(PrepareFloor64800Triangles)->Unit(benchmark::kMillisecond);

// state.range(0) triangles, every corner at the origin with a texture coordinate of its own.
void PrepareParticlesAtOnePoint(benchmark::State& state)
{
    const int triangles = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Vl::Orrel::Art::BeginMesh("particles", Vl::Core::Math::Matrix4x4<float>(), 0);
        for (int t = 0; t < triangles; ++t) {
            Vl::Orrel::Art::BeginPrimitive();
            for (int corner = 0; corner < 3; ++corner) {
                Vl::Orrel::Art::VertexPosition(Vector3<float>(0.0f, 0.0f, 0.0f));
                Vl::Orrel::Art::VertexUv(Vector3<float>(float(t) / float(triangles),
                                                        float(corner) / 3.0f, 0.0f));
            }
            Vl::Orrel::Art::EndPrimitive();
        }
        state.ResumeTiming();
        Vl::Orrel::Art::ProgressFunction progress;
        benchmark::DoNotOptimize(Vl::Orrel::Art::EndMesh(progress));
    }
    state.SetComplexityN(triangles);
}
BENCHMARK(PrepareParticlesAtOnePoint)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void AppendBytes(png_structp png, png_bytep data, png_size_t size)
{
    std::fwrite(data, 1, size, static_cast<std::FILE*>(png_get_io_ptr(png)));
}

void FlushNothing(png_structp) {}

// A side x side RGBA picture of soft gradients, written row by row.
void WriteLargePng(const std::string& fileName, int side)
{
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, file, AppendBytes, FlushNothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(std::size_t(side) * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            png_byte* pixel = &row[std::size_t(x) * 4];
            pixel[0] = png_byte(x >> 6);
            pixel[1] = png_byte(y >> 6);
            pixel[2] = png_byte((x + y) >> 7);
            pixel[3] = 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void FileTexture16384Layer(benchmark::State& state)
{
    const std::string fileName =
        (std::filesystem::temp_directory_path() / "ArtBench_layer16384.png").string();
    if (!std::filesystem::exists(fileName)) {
        WriteLargePng(fileName, 16384);
    }
    boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
    for (auto _ : state) {
        Vl::TestSupport::ResetEngineState(); // the layer is read again every time
        Vl::Orrel::Dag::SetCurrentDevice(device);
        auto chunk = Vl::Core::Data::Chunk::Create("FileTexture");
        chunk->Add(Vl::Core::Data::Chunk::Create("Layer", fileName));
        boost::intrusive_ptr<Vl::Orrel::Art::Textures::FileTexture> texture(
            new Vl::Orrel::Art::Textures::FileTexture());
        texture->Configure(chunk, false);
        benchmark::DoNotOptimize(texture->GetTexture());
        device->ClearCalls();
    }
    Vl::TestSupport::ResetEngineState();
}
BENCHMARK(FileTexture16384Layer)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
