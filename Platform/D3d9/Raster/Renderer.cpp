#include "D3d9/Raster/Renderer.h"

#include "D3d9/Device.h"
#include "D3d9/IndexBuffer.h"
#include "D3d9/Raster/DrawRunners.h"
#include "D3d9/Raster/PixelPipeline.h"
#include "D3d9/Raster/Rasterizer.h"
#include "D3d9/Raster/Sampler.h"
#include "D3d9/Raster/Setup.h"
#include "D3d9/Raster/TileScheduler.h"
#include "D3d9/Raster/VertexProcessor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace D3d9::Raster {
namespace {

// Tile list entries of one draw, at most (16 MB of indices).
constexpr std::size_t MaxBinnedEntries = std::size_t(1) << 22;
// The most counters (parts x tiles) binning keeps: large draws on large targets take larger
// parts.
constexpr std::size_t MaxBinCounters = std::size_t(1) << 18;
// Primitives one worker sets up at a time, at least.
constexpr UINT PartPrimitives = 2048;
// Vertex stage output and setup lists a thread keeps between draws, at most.
constexpr std::size_t KeptVertexBytes = std::size_t(16) << 20;
constexpr std::size_t KeptSetupBytes = std::size_t(16) << 20;

// The setup of the calling thread's draws, kept with its memory from draw to draw.
class SetupSpace {
public:
    SetupSpace() = default;
    ~SetupSpace() { Get().Trim(KeptSetupBytes); }
    SetupSpace(const SetupSpace&) = delete;
    SetupSpace& operator=(const SetupSpace&) = delete;

    static Setup& Get()
    {
        thread_local Setup setup;
        return setup;
    }
};

// The tiles a primitive covers, inclusive: columns and rows of the target.
struct TileRect {
    int C0, C1, R0, R1;
};

// The tiles of each part's primitives, noted while counting them so that filling the tile
// lists reads these rather than the primitives again. Kept by the calling thread from draw to
// draw, as the setup is.
class TileRectSpace {
public:
    explicit TileRectSpace(int parts) : mKept(Kept())
    {
        if (int(mKept.size()) < parts)
            mKept.resize(std::size_t(parts));
        for (int part = 0; part < parts; ++part)
            mKept[std::size_t(part)].clear();
    }
    ~TileRectSpace()
    {
        std::size_t bytes = 0;
        for (const std::vector<TileRect>& part : mKept)
            bytes += part.capacity() * sizeof(TileRect);
        if (bytes > KeptSetupBytes)
            mKept = {};
    }
    TileRectSpace(const TileRectSpace&) = delete;
    TileRectSpace& operator=(const TileRectSpace&) = delete;

    // A part's list; workers reach the calling thread's lists through this.
    std::vector<TileRect>& Part(int part) { return mKept[std::size_t(part)]; }

private:
    static std::vector<std::vector<TileRect>>& Kept()
    {
        thread_local std::vector<std::vector<TileRect>> kept;
        return kept;
    }

    std::vector<std::vector<TileRect>>& mKept;
};

// Room for the vertex stage's packed output of one draw. Its memory is the calling thread's and
// stays for its next draw when small enough, so a frame of draws does not fault fresh pages in
// for every one. The vertex stage writes every float that setup and rasterisation read.
class VertexSpace {
public:
    explicit VertexSpace(std::size_t floats)
    {
        Store& store = Kept();
        if (store.Size < floats) {
            store.Data.reset();
            store.Data.reset(new float[floats]);
            store.Size = floats;
        }
    }
    ~VertexSpace()
    {
        Store& store = Kept();
        if (store.Size * sizeof(float) > KeptVertexBytes) {
            store.Data.reset();
            store.Size = 0;
        }
    }
    VertexSpace(const VertexSpace&) = delete;
    VertexSpace& operator=(const VertexSpace&) = delete;

    float* Get() { return Kept().Data.get(); }

private:
    struct Store {
        std::unique_ptr<float[]> Data;
        std::size_t Size = 0;
    };
    static Store& Kept()
    {
        thread_local Store store;
        return store;
    }
};

// The code a bound shader runs (null without a shader: the fixed-function fallback); false when
// the bound shader has no code the device can run.
template <class Shader>
bool CodeOf(Shader* shader, std::shared_ptr<const ShaderCode>& code)
{
    code = shader ? shader->GetCode() : nullptr;
    return !shader || code;
}

bool Same(const ShaderSemantic& s, int usage, int index)
{
    return s.Usage == usage && s.UsageIndex == index;
}

std::atomic<bool> EarlyDepth{true};

float FloatOf(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Primitives assembled at a time: their triangles go to setup together, and the primitives
// they make are counted into tiles while still in the cache.
constexpr UINT AssemblyBatch = 64;

// Adds primitives [begin, end) of a draw of type to a part of the setup, vertex(i) giving the
// vertex of the draw's vertex i; calls made() after each batch of them.
template <class VertexOf, class Made>
void Assemble(Setup& setup, int part, D3DPRIMITIVETYPE type, UINT begin, UINT end,
              VertexOf vertex, const Made& made)
{
    int corners[3 * AssemblyBatch];
    for (UINT from = begin; from < end; from += AssemblyBatch) {
        const UINT to = std::min(end, from + AssemblyBatch);
        int* corner = corners;
        // One loop a type, so the primitives of a batch follow each other without a choice.
        switch (type) {
        case D3DPT_POINTLIST:
            for (UINT p = from; p < to; ++p)
                setup.AddPoint(part, vertex(p));
            break;
        case D3DPT_LINELIST:
            for (UINT p = from; p < to; ++p)
                setup.AddLine(part, vertex(2 * p), vertex(2 * p + 1));
            break;
        case D3DPT_LINESTRIP:
            for (UINT p = from; p < to; ++p)
                setup.AddLine(part, vertex(p), vertex(p + 1));
            break;
        case D3DPT_TRIANGLELIST:
            for (UINT p = from; p < to; ++p, corner += 3) {
                corner[0] = vertex(3 * p);
                corner[1] = vertex(3 * p + 1);
                corner[2] = vertex(3 * p + 2);
            }
            break;
        case D3DPT_TRIANGLESTRIP:
            // Every other triangle of a strip is listed in reverse to keep one winding.
            for (UINT p = from; p < to; ++p, corner += 3) {
                corner[0] = vertex(p % 2 == 0 ? p : p + 1);
                corner[1] = vertex(p % 2 == 0 ? p + 1 : p);
                corner[2] = vertex(p + 2);
            }
            break;
        case D3DPT_TRIANGLEFAN:
            for (UINT p = from; p < to; ++p, corner += 3) {
                corner[0] = vertex(0);
                corner[1] = vertex(p + 1);
                corner[2] = vertex(p + 2);
            }
            break;
        default: break;
        }
        setup.AddTriangles(part, corners, int((corner - corners) / 3));
        made();
    }
}

// The index at position i of count indices of type T (little-endian, any alignment) at.
template <class T>
T IndexAt(const BYTE* at, UINT i)
{
    T index;
    std::memcpy(&index, at + std::size_t(i) * sizeof(T), sizeof(T));
    return index;
}

} // namespace

void Renderer::SetEarlyDepth(bool on) { EarlyDepth = on; }

DWORD Renderer::Draw(const DeviceState& state, const DrawCall& call)
{
    PixelPipeline pipeline(state);
    if (!pipeline.CanDraw())
        return 0;
    TileScheduler& scheduler = TileScheduler::Shared();
    const int workers = scheduler.Workers();
    std::shared_ptr<const ShaderCode> vertexCode, pixelCode;
    if (!CodeOf(state.VertexShader.Get(), vertexCode) || !CodeOf(state.PixelShader.Get(), pixelCode))
        return 0;

    Sampler vertexTextures(state, 16);
    Sampler pixelTextures(state, 0);
    DrawRunners vertexRunners(vertexCode, true, state.VertexConstants, vertexTextures, workers);
    DrawRunners pixelRunners(pixelCode, false, state.PixelConstants, pixelTextures, workers);
    if (!vertexRunners.Ready() || !pixelRunners.Ready())
        return 0;

    // Varyings: every vertex output but the position and the point size.
    const ShaderRunner& vs = vertexRunners.First();
    VaryingLayout layout;
    for (int i = 0; i < vs.OutputCount() && int(layout.size()) < MaxVaryings; ++i) {
        const ShaderSemantic s = vs.Output(i);
        if (!Same(s, D3DDECLUSAGE_POSITION, 0) && !Same(s, D3DDECLUSAGE_POSITIONT, 0) &&
            !Same(s, D3DDECLUSAGE_PSIZE, 0))
            layout.push_back(s);
    }
    PixelProgram program;
    program.Runners = &pixelRunners.All();
    const ShaderRunner& ps = pixelRunners.First();
    for (int i = 0; i < ps.InputCount(); ++i) {
        const ShaderSemantic s = ps.Input(i);
        int offset = -1;
        for (size_t k = 0; k < layout.size(); ++k)
            if (Same(s, layout[k].Usage, layout[k].UsageIndex))
                offset = int(4 * (k + 1));
        if (offset < 0 && Same(s, D3DDECLUSAGE_POSITION, 0))
            offset = 0;
        program.InputOffsets.push_back(offset);
        if (offset < 0)
            pixelRunners.LeaveUnfed(i);
    }
    for (int i = 0; i < ps.OutputCount(); ++i) {
        if (Same(ps.Output(i), D3DDECLUSAGE_COLOR, 0))
            program.ColorOutput = i;
        if (Same(ps.Output(i), D3DDECLUSAGE_DEPTH, 0))
            program.DepthOutput = i;
    }
    program.EarlyDepth = EarlyDepth && program.DepthOutput < 0 && !pipeline.AlphaTests() &&
                         !ps.MayDropLanes();

    // The vertices the draw reads, and the position of each of its vertices among them.
    const UINT used = VertexCountOf(call.Type, call.PrimitiveCount);
    const UINT first = call.Indexed ? UINT(std::int64_t(call.BaseVertexIndex) + call.MinVertexIndex)
                                    : call.Start;
    const UINT count = call.Indexed ? call.NumVertices : used;
    const float pointSize = FloatOf(state.RenderStates[D3DRS_POINTSIZE]);
    VertexProcessor processor(state, vertexRunners, layout, pointSize);
    VertexSpace space(std::size_t(count) * std::size_t(processor.Stride()));
    float* vertices = space.Get();
    SetupSpace kept;
    Setup& setup = kept.Get();
    auto* indices = static_cast<IndexBuffer*>(state.Indices.Get());
    const int last = int(count) - 1;
    // Vertex i of the draw among the vertices read, through the index buffer's indices of its
    // size when indexed.
    const BYTE* const indexBase =
        call.Indexed ? indices->Memory().data() + std::size_t(call.Start) * indices->IndexSize()
                     : nullptr;
    // The lambdas hold their values: read through references, each corner stored could change
    // them.
    auto indexed = [base = indexBase, low = call.MinVertexIndex, last](auto size) {
        return [=](UINT i) {
            using Index = decltype(size);
            // The device checked the indices against the vertices the call announced; one
            // outside them all the same reads the last vertex.
            const UINT at = UINT(IndexAt<Index>(base, i)) - low;
            return int(std::min(at, UINT(last)));
        };
    };
    auto assemble = [&](int part, UINT begin, UINT end, const auto& made) {
        if (!call.Indexed)
            Assemble(setup, part, call.Type, begin, end,
                     [last](UINT i) { return std::min(int(i), last); }, made);
        else if (indices->IndexSize() == 4)
            Assemble(setup, part, call.Type, begin, end, indexed(DWORD{}), made);
        else
            Assemble(setup, part, call.Type, begin, end, indexed(WORD{}), made);
    };

    // Each vertex is projected on the worker that shaded it. Then the primitives are set up in
    // parts of consecutive primitives spread over the workers, and each part counts its
    // primitives per tile of the target. The counts give each part its places in every tile's
    // list (draw order); the parts are joined into one list and fill in their places, again on
    // the workers. A tile then walks only its own primitives.
    const int columns = (pipeline.TargetWidth() + TileSize - 1) / TileSize;
    const int rows = (pipeline.TargetHeight() + TileSize - 1) / TileSize;
    const int tiles = columns * rows;
    const UINT mostParts = UINT(std::max<std::size_t>(1, MaxBinCounters / std::size_t(tiles)));
    const UINT partSize =
        std::max(PartPrimitives, (call.PrimitiveCount + mostParts - 1) / mostParts);
    const int parts = int((call.PrimitiveCount + partSize - 1) / partSize);
    auto tileRange = [&](const ScreenPrimitive& p) {
        return TileRect{std::clamp(p.MinX / TileSize, 0, columns - 1),
                        std::clamp(p.MaxX / TileSize, 0, columns - 1),
                        std::clamp(p.MinY / TileSize, 0, rows - 1),
                        std::clamp(p.MaxY / TileSize, 0, rows - 1)};
    };
    // Per part and tile: the part's primitives in the tile, then the place of its first one.
    std::vector<std::size_t> places(std::size_t(parts) * std::size_t(tiles), 0);
    TileRectSpace rects(parts);

    setup.Begin(vertices, int(count), state.Viewport, state.RenderStates[D3DRS_CULLMODE],
                state.RenderStates[D3DRS_FILLMODE], int(4 * (1 + layout.size())),
                pipeline.TargetWidth(), pipeline.TargetHeight(), parts);
    processor.Process(first, count, vertices, scheduler,
                      [&](int begin, int end) { setup.ProjectRange(begin, end); });
    scheduler.Run(parts, [&](int part, int) {
        const UINT begin = UINT(part) * partSize;
        const UINT end = std::min(call.PrimitiveCount, begin + partSize);
        std::size_t* counts = places.data() + std::size_t(part) * std::size_t(tiles);
        std::vector<TileRect>& covered = rects.Part(part);
        assemble(part, begin, end, [&] {
            const std::vector<ScreenPrimitive>& made = setup.PartPrimitives(part);
            for (std::size_t k = covered.size(); k < made.size(); ++k) {
                const TileRect t = tileRange(made[k]);
                covered.push_back(t);
                for (int r = t.R0; r <= t.R1; ++r)
                    for (int c = t.C0; c <= t.C1; ++c)
                        ++counts[r * columns + c];
            }
        });
    });
    setup.PrepareJoin();
    if (setup.PrimitiveCount() == 0)
        return 0;
    std::vector<std::size_t> binStart(size_t(tiles) + 1, 0);
    std::size_t entries = 0;
    for (int tile = 0; tile < tiles; ++tile) {
        binStart[size_t(tile)] = entries;
        for (int part = 0; part < parts; ++part) {
            std::size_t& place = places[std::size_t(part) * std::size_t(tiles) + std::size_t(tile)];
            const std::size_t n = place;
            place = entries;
            entries += n;
        }
    }
    binStart[size_t(tiles)] = entries;
    // Many large primitives would make the lists large: then every tile walks every primitive.
    // Every place of the lists is filled below, so they start unset.
    const bool binned = entries <= MaxBinnedEntries;
    std::unique_ptr<const ScreenPrimitive*[]> bins(
        binned ? new const ScreenPrimitive*[std::max<std::size_t>(entries, 1)] : nullptr);
    scheduler.Run(parts, [&](int part, int) {
        setup.Join(part);
        if (!binned)
            return;
        std::size_t* place = places.data() + std::size_t(part) * std::size_t(tiles);
        const ScreenPrimitive* primitives = setup.PartPrimitives(part).data();
        const std::vector<TileRect>& covered = rects.Part(part);
        for (std::size_t k = 0; k < covered.size(); ++k) {
            const TileRect t = covered[k];
            for (int r = t.R0; r <= t.R1; ++r)
                for (int c = t.C0; c <= t.C1; ++c)
                    bins[place[r * columns + c]++] = primitives + k;
        }
    });

    std::vector<std::array<float, 4>> planes;
    const DWORD enabled = state.RenderStates[D3DRS_CLIPPLANEENABLE];
    for (size_t i = 0; i < state.ClipPlanes.size() && i < 32; ++i)
        if (enabled & (1u << i))
            planes.push_back(state.ClipPlanes[i]);
    Rasterizer rasterizer(setup, pipeline, program, std::move(planes));

    std::vector<DWORD> passed(size_t(tiles), 0);
    scheduler.Run(tiles, [&](int tile, int worker) {
        const int x = (tile % columns) * TileSize, y = (tile / columns) * TileSize;
        const std::size_t first = binStart[size_t(tile)];
        const int count = int(binStart[size_t(tile) + 1] - first);
        if (count == 0 || !pixelRunners.For(worker))
            return;
        passed[size_t(tile)] = rasterizer.DrawTile(
            x, y, std::min(x + TileSize, pipeline.TargetWidth()),
            std::min(y + TileSize, pipeline.TargetHeight()), worker,
            binned ? bins.get() + first : nullptr, binned ? count : 0);
    });
    DWORD total = 0;
    for (DWORD n : passed)
        total += n;
    return total;
}

} // namespace D3d9::Raster
