#include "D3d9/Raster/Sampler.h"

#include "D3d9/CubeTexture.h"
#include "D3d9/Raster/Log2Wide.h"
#include "D3d9/Raster/Texel.h"
#include "D3d9/Raster/TexelRun.h"
#include "D3d9/Texture.h"

#include "D3d9/Raster/Unaligned.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

namespace D3d9::Raster {
namespace {

// Major axis of a cube direction: the face and the face coordinates in 0..1, as the platform
// lays cube faces out (+X, -X, +Y, -Y, +Z, -Z).
int CubeFace(const float* d, float& u, float& v)
{
    const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    int face;
    float sc, tc, ma;
    if (ax >= ay && ax >= az) {
        face = d[0] >= 0 ? 0 : 1;
        ma = ax;
        sc = d[0] >= 0 ? -d[2] : d[2];
        tc = -d[1];
    } else if (ay >= az) {
        face = d[1] >= 0 ? 2 : 3;
        ma = ay;
        sc = d[0];
        tc = d[1] >= 0 ? d[2] : -d[2];
    } else {
        face = d[2] >= 0 ? 4 : 5;
        ma = az;
        sc = d[2] >= 0 ? d[0] : -d[0];
        tc = -d[1];
    }
    if (ma == 0.0f)
        ma = 1.0f;
    u = 0.5f * (sc / ma + 1.0f);
    v = 0.5f * (tc / ma + 1.0f);
    return face;
}

int Address(DWORD mode, int i, int size)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: {
        const int period = 2 * size;
        int m = ((i % period) + period) % period;
        return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_CLAMP: return std::clamp(i, 0, size - 1);
    case D3DTADDRESS_BORDER: return (i < 0 || i >= size) ? -1 : i;
    case D3DTADDRESS_MIRRORONCE: {
        const int m = i < 0 ? -1 - i : i;
        return std::min(m, size - 1);
    }
    default: return ((i % size) + size) % size;
    }
}

// The byte values as floats, exactly as Texel::Read computes them.
#if !defined(__SSE2__)
struct UnormTable {
    float Value[256];
    UnormTable()
    {
        for (int i = 0; i < 256; ++i)
            Value[i] = BYTE(i) / 255.0f;
    }
};
const UnormTable Unorm8;
#endif

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

float Bits(DWORD value)
{
    float f;
    std::memcpy(&f, &value, sizeof(f));
    return f;
}

} // namespace

Sampler::Sampler(const DeviceState& state, int stageBase)
{
    for (int unit = 0; unit < int(mStages.size()); ++unit) {
        const int slot = stageBase + unit;
        if (slot >= int(SamplerCount))
            break;
        Stage& stage = mStages[size_t(unit)];
        IDirect3DBaseTexture9* texture = state.Textures[size_t(slot)].Get();
        auto add = [&](std::vector<Level>& levels, Surface& surface) {
            const D3DSURFACE_DESC& desc = surface.Desc();
            if (!Texel::CanRead(desc.Format))
                return;
            levels.push_back({surface.Bits(), surface.Pitch(), int(desc.Width), int(desc.Height),
                              desc.Format});
        };
        if (auto* flat = dynamic_cast<Texture*>(texture)) {
            for (UINT level = 0; level < flat->StoredLevels(); ++level)
                add(stage.Faces[0], flat->Level(level));
        } else if (auto* cube = dynamic_cast<CubeTexture*>(texture)) {
            stage.Cube = true;
            for (int face = 0; face < 6; ++face)
                for (UINT level = 0; level < cube->StoredLevels(); ++level)
                    add(stage.Faces[size_t(face)], cube->Level(D3DCUBEMAP_FACES(face), level));
        }
        const auto& s = state.SamplerStates[size_t(slot)];
        // A cube face's filter stops at its edges whatever the address modes: wrapping would
        // blend in the face's far side.
        stage.Address[0] = stage.Cube ? DWORD(D3DTADDRESS_CLAMP) : s[D3DSAMP_ADDRESSU];
        stage.Address[1] = stage.Cube ? DWORD(D3DTADDRESS_CLAMP) : s[D3DSAMP_ADDRESSV];
        stage.Mag = s[D3DSAMP_MAGFILTER];
        stage.Min = s[D3DSAMP_MINFILTER];
        stage.Mip = s[D3DSAMP_MIPFILTER];
        const DWORD border = s[D3DSAMP_BORDERCOLOR];
        stage.Border[0] = float((border >> 16) & 0xFF) / 255.0f;
        stage.Border[1] = float((border >> 8) & 0xFF) / 255.0f;
        stage.Border[2] = float(border & 0xFF) / 255.0f;
        stage.Border[3] = float(border >> 24) / 255.0f;
        stage.Bias = Bits(s[D3DSAMP_MIPMAPLODBIAS]);
        if (!std::isfinite(stage.Bias))
            stage.Bias = 0.0f;
        stage.BaseLevel = int(std::min<DWORD>(s[D3DSAMP_MAXMIPLEVEL], 15));
        const std::vector<Level>& levels = stage.Faces[0];
        stage.Direct = !stage.Cube && !levels.empty() && stage.Address[0] == D3DTADDRESS_WRAP &&
                       stage.Address[1] == D3DTADDRESS_WRAP;
        for (const Level& level : levels)
            stage.Direct = stage.Direct && level.Format == levels[0].Format &&
                           (level.Format == D3DFMT_A8R8G8B8 || level.Format == D3DFMT_X8R8G8B8) &&
                           PowerOfTwo(level.Width) && PowerOfTwo(level.Height) &&
                           std::uint64_t(level.Pitch) * std::uint64_t(level.Height) <
                               std::uint64_t(std::numeric_limits<std::int32_t>::max());
        stage.Alpha = stage.Direct && levels[0].Format == D3DFMT_A8R8G8B8;
        stage.Last = int(levels.size()) - 1;
        stage.Base = std::min(stage.BaseLevel, stage.Last);
    }
}

void Sampler::Fetch(int unit, TextureKind kind, const float coords[4][4], int count, bool block,
                    float rgba[4][4])
{
    const Stage* stage = unit >= 0 && unit < int(mStages.size()) ? &mStages[size_t(unit)] : nullptr;
    const bool cube = kind == TextureKind::Cube;
    if (!stage || stage->Faces[0].empty() || stage->Cube != cube || kind == TextureKind::Tex3D) {
        for (int lane = 0; lane < 4; ++lane) {
            rgba[lane][0] = rgba[lane][1] = rgba[lane][2] = 0.0f;
            rgba[lane][3] = 1.0f;
        }
        return;
    }
    float uv[4][2];
    int faces[4] = {0, 0, 0, 0};
    for (int lane = 0; lane < 4; ++lane) {
        if (cube) {
            faces[lane] = CubeFace(coords[lane], uv[lane][0], uv[lane][1]);
        } else {
            uv[lane][0] = coords[lane][0];
            uv[lane][1] = count > 1 ? coords[lane][1] : 0.5f;
        }
    }
    float lod = -1.0f;
    if (block) {
        if (cube) {
            // Differences on the face of the first lane: project every lane onto it.
            float projected[4][2];
            for (int lane = 0; lane < 4; ++lane) {
                float d[3] = {coords[lane][0], coords[lane][1], coords[lane][2]};
                const int axis = faces[0] / 2;
                const float major = std::fabs(coords[0][axis]);
                const float own = std::fabs(d[axis]);
                if (own > 0.0f)
                    for (float& c : d)
                        c *= major / own;
                d[axis] = coords[0][axis];
                CubeFace(d, projected[lane][0], projected[lane][1]);
            }
            lod = LevelOfDetail(*stage, stage->Faces[size_t(faces[0])][0], projected);
        } else {
            lod = LevelOfDetail(*stage, stage->Faces[0][0], uv);
        }
    }
    float lanes[4][4]; // channel by channel
    if (!cube && stage->Direct && FetchDirect(*stage, uv, lod, lanes[0], 4)) {
        for (int lane = 0; lane < 4; ++lane)
            for (int k = 0; k < 4; ++k)
                rgba[lane][k] = lanes[k][lane];
        return;
    }
    for (int lane = 0; lane < 4; ++lane)
        SampleFace(*stage, faces[lane], uv[lane][0], uv[lane][1], lod, rgba[lane]);
}

namespace {

// The coordinates Filter samples at for a level of the given size; non-finite ones read 0, and
// the range keeps the float-to-int conversions defined.
inline void Scaled(float u, float v, int width, int height, float& x, float& y)
{
    if (!std::isfinite(u))
        u = 0.0f;
    if (!std::isfinite(v))
        v = 0.0f;
    u = std::clamp(u, -1.0e6f, 1.0e6f);
    v = std::clamp(v, -1.0e6f, 1.0e6f);
    x = u * float(width);
    y = v * float(height);
}

} // namespace

#if defined(__SSE2__)
namespace {

// Exactly n / 255.0f for the integers n in 0..255, without a division: 1/255 split in a high part
// of 16 significant bits (so n times it is exact) and the rest; the one rounding of the sum
// gives the correctly rounded quotient (n / 255 never lies within 2^-32 of a rounding midpoint,
// and the split's error is far below that).
inline __m128 Unorm8x4(__m128i bytes)
{
    const __m128 n = _mm_cvtepi32_ps(bytes);
    return _mm_add_ps(_mm_mul_ps(n, _mm_set1_ps(3.9215087890625e-03f)),
                      _mm_mul_ps(n, _mm_set1_ps(5.98383920194e-08f)));
}

// floor for the coordinates Scaled gives (within +-1e6 times a side, so within 64 bits).
inline std::int64_t Floor(float value)
{
    const auto i = std::int64_t(value);
    return float(i) > value ? i - 1 : i;
}

// The bilinear filter of the general path for one lane of a wrapped power-of-two 8-bit level,
// channels in memory order (b, g, r, a).
inline __m128 Bilinear(const BYTE* bits, std::size_t pitch, int mx, int my, float x, float y)
{
    const float fx = x - 0.5f, fy = y - 0.5f;
    const std::int64_t x0 = Floor(fx), y0 = Floor(fy);
    const float tx = fx - float(x0), ty = fy - float(y0);
    const std::size_t xa = std::size_t(x0 & mx) * 4, xb = std::size_t((x0 + 1) & mx) * 4;
    const BYTE* row0 = bits + std::size_t(y0 & my) * pitch;
    const BYTE* row1 = bits + std::size_t((y0 + 1) & my) * pitch;
    const __m128i texels = _mm_set_epi32(Load<int>(row1 + xb), Load<int>(row1 + xa),
                                         Load<int>(row0 + xb), Load<int>(row0 + xa));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(texels, zero), high = _mm_unpackhi_epi8(texels, zero);
    const __m128 t00 = Unorm8x4(_mm_unpacklo_epi16(low, zero));
    const __m128 t10 = Unorm8x4(_mm_unpackhi_epi16(low, zero));
    const __m128 t01 = Unorm8x4(_mm_unpacklo_epi16(high, zero));
    const __m128 t11 = Unorm8x4(_mm_unpackhi_epi16(high, zero));
    const __m128 vx = _mm_set1_ps(tx), vy = _mm_set1_ps(ty);
    const __m128 top = _mm_add_ps(t00, _mm_mul_ps(_mm_sub_ps(t10, t00), vx));
    const __m128 bottom = _mm_add_ps(t01, _mm_mul_ps(_mm_sub_ps(t11, t01), vx));
    return _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), vy));
}

} // namespace
#endif

bool Sampler::Choose(const Stage& stage, float lod, int& lower, int& upper, float& t)
{
    // The choices of SampleFace, made once for a block: they depend on the level of detail only.
    const int last = stage.Last, base = stage.Base;
    const bool magnify = lod <= 0.0f;
    if ((magnify ? stage.Mag : stage.Min) < D3DTEXF_LINEAR)
        return false;
    lower = upper = base;
    t = 0.0f;
    if (magnify || stage.Mip == D3DTEXF_NONE)
        return true;
    // Between base and last, both whole numbers from 0: the truncation is the floor, within
    // base and last.
    const float level = std::clamp(lod, float(base), float(last));
    if (stage.Mip == D3DTEXF_POINT) {
        lower = upper = int(level + 0.5f);
        return true;
    }
    lower = int(level);
    upper = std::min(lower + 1, last);
    if (upper != lower)
        t = level - float(lower); // exact, within 0..1
    return true;
}

void Sampler::FilterDirect(const Stage& stage, int lower, int upper, const float* t,
                           const float* u, const float* v, int lanes, float* out, int stride)
{
    const std::vector<Level>& levels = stage.Faces[0];
    auto run = [](const Level& level) {
        return TexelRun::Level{level.Bits, std::int32_t(level.Pitch), level.Width, level.Height};
    };
    const TexelRun::Level a = run(levels[size_t(lower)]), b = run(levels[size_t(upper)]);
    const int done = TexelRun::Filter(a, upper != lower ? &b : nullptr, t, u, v, lanes,
                                      stage.Alpha, out, stride);
    // Coordinates beyond the fast steps' range: the lanes left, one by one, the same steps.
    for (int lane = done; lane < lanes; ++lane) {
        const Level& la = levels[size_t(lower)];
        float x, y, rgba[4];
        Scaled(u[lane], v[lane], la.Width, la.Height, x, y);
        DirectBilinear(stage, la, x, y, rgba);
        if (upper != lower && t[lane] != 0.0f) {
            const Level& lb = levels[size_t(upper)];
            float other[4];
            Scaled(u[lane], v[lane], lb.Width, lb.Height, x, y);
            DirectBilinear(stage, lb, x, y, other);
            for (int k = 0; k < 4; ++k)
                rgba[k] = rgba[k] + (other[k] - rgba[k]) * t[lane];
        }
        for (int k = 0; k < 4; ++k)
            out[std::ptrdiff_t(k) * stride + lane] = rgba[k];
    }
}

bool Sampler::FetchDirect(const Stage& stage, const float uv[4][2], float lod, float* out,
                          int stride) const
{
    int lower, upper;
    float t;
    if (!Choose(stage, lod, lower, upper, t))
        return false;
    const float u[4] = {uv[0][0], uv[1][0], uv[2][0], uv[3][0]};
    const float v[4] = {uv[0][1], uv[1][1], uv[2][1], uv[3][1]};
    const float weights[4] = {t, t, t, t};
    FilterDirect(stage, lower, upper, weights, u, v, 4, out, stride);
    return true;
}

void Sampler::FetchLanes(int unit, TextureKind kind, const float* coords, int count, int lanes,
                         int stride, bool block, float* rgba)
{
    const Stage* stage = unit >= 0 && unit < int(mStages.size()) ? &mStages[size_t(unit)] : nullptr;
    if (!stage || !stage->Direct || kind == TextureKind::Cube || kind == TextureKind::Tex3D) {
        TextureFetch::FetchLanes(unit, kind, coords, count, lanes, stride, block, rgba);
        return;
    }
    // Fetch's steps for a Direct stage over many blocks: first every block's level of detail
    // and level choice, then each run of neighbouring blocks on the same levels (or on the first
    // of them alone) filtered at once. The results may be written over the coordinates: every
    // step reads a lane's coordinates before it writes the lane's results.
    static_assert(4 * MaxBlocks == TexelRun::MaxLanes, "a batch of blocks is one run of lanes");
    float half[TexelRun::MaxLanes]; // v of one-coordinate lookups
    if (count <= 1)
        std::fill(half, half + TexelRun::MaxLanes, 0.5f);
    for (int first = 0; first + 4 <= lanes; first += 4 * MaxBlocks) {
        const int blocks = std::min(MaxBlocks, (lanes - first) / 4);
        const float* u = coords + first;
        const float* v = count > 1 ? coords + stride + first : half;
        float t[TexelRun::MaxLanes];
        float lod[MaxBlocks];
        int lower[MaxBlocks], upper[MaxBlocks];
        bool direct[MaxBlocks];
        if (!PlanWide(*stage, u, v, blocks, block, lod, direct, lower, upper, t))
            Plan(*stage, u, v, blocks, block, lod, direct, lower, upper, t);
        for (int b = 0; b < blocks;) {
            const int at = first + 4 * b;
            if (!direct[b]) {
                for (int lane = 0; lane < 4; ++lane) {
                    float texel[4];
                    SampleFace(*stage, 0, u[4 * b + lane], v[4 * b + lane], lod[b], texel);
                    for (int k = 0; k < 4; ++k)
                        rgba[std::ptrdiff_t(k) * stride + at + lane] = texel[k];
                }
                ++b;
                continue;
            }
            // A block on one level (weights 0) joins a run blending that level with the next:
            // lanes of weight 0 read the first level only, so its results stay the same.
            int end = b + 1, second = upper[b];
            for (; end < blocks && direct[end] && lower[end] == lower[b]; ++end) {
                if (upper[end] == lower[end] || upper[end] == second)
                    continue;
                if (second != lower[b])
                    break;
                second = upper[end];
            }
            FilterDirect(*stage, lower[b], second, t + 4 * b, u + 4 * b, v + 4 * b,
                         4 * (end - b), rgba + at, stride);
            b = end;
        }
    }
}

void Sampler::Plan(const Stage& stage, const float* u, const float* v, int blocks, bool block,
                   float* lod, bool* direct, int* lower, int* upper, float* t)
{
    float lastRho = -1.0f, lastLog = 0.0f;
    float weight = 0.0f;
    float rho[MaxBlocks];
    if (block)
        Footprints(stage.Faces[0][0], u, v, blocks, rho);
    for (int b = 0; b < blocks; ++b) {
        lod[b] = block ? LevelOfDetail(stage, rho[b], lastRho, lastLog) : -1.0f;
        // Neighbouring blocks often share the level of detail, and so the choice.
        if (b > 0 && lod[b] == lod[b - 1]) {
            direct[b] = direct[b - 1];
            lower[b] = lower[b - 1];
            upper[b] = upper[b - 1];
        } else {
            direct[b] = Choose(stage, lod[b], lower[b], upper[b], weight);
        }
        std::fill(t + 4 * b, t + 4 * b + 4, weight);
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512dq,avx512vl")
namespace {

// Lane j of each of the sixteen blocks in lanes[0, 64) held by four vectors of sixteen.
inline __m512 BlockLane(const __m512 (&lanes)[4], int j)
{
    const __m512i index = _mm512_add_epi32(
        _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 0, 4, 8, 12, 16, 20, 24, 28),
        _mm512_set1_epi32(j));
    const __m512 low = _mm512_permutex2var_ps(lanes[0], index, lanes[1]);
    const __m512 high = _mm512_permutex2var_ps(lanes[2], index, lanes[3]);
    return _mm512_maskz_shuffle_f32x4(__mmask16(0xFFFF), low, high,
                                      _MM_SHUFFLE(1, 0, 1, 0)); // the low halves of each
}

} // namespace
#endif

bool Sampler::PlanWide(const Stage& stage, const float* u, const float* v, int blocks,
                       bool block, float* lod, bool* direct, int* lower, int* upper, float* t)
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    if (TexelRun::Best() != TexelRun::Path::Gather16)
        return false;
    blocks = std::clamp(blocks, 0, MaxBlocks);
    const __mmask16 all = 0xFFFF; // the masked forms: the plain ones leave sources undefined
    const __mmask16 valid = __mmask16((1u << blocks) - 1u);
    __m512 levels = _mm512_set1_ps(-1.0f);
    if (block) {
        // Footprints' steps, every block at once.
        __m512 us[4], vs[4];
        for (int q = 0; q < 4; ++q) {
            const int left = std::clamp(4 * blocks - 16 * q, 0, 16);
            const __mmask16 in = __mmask16((1u << left) - 1u);
            us[q] = _mm512_maskz_loadu_ps(in, u + 16 * q);
            vs[q] = _mm512_maskz_loadu_ps(in, v + 16 * q);
        }
        const Level& top = stage.Faces[0][0];
        const __m512 w = _mm512_set1_ps(float(top.Width)), h = _mm512_set1_ps(float(top.Height));
        const __m512 u0 = BlockLane(us, 0), v0 = BlockLane(vs, 0);
        const __m512 dudx = _mm512_mul_ps(_mm512_sub_ps(BlockLane(us, 1), u0), w);
        const __m512 dvdx = _mm512_mul_ps(_mm512_sub_ps(BlockLane(vs, 1), v0), h);
        const __m512 dudy = _mm512_mul_ps(_mm512_sub_ps(BlockLane(us, 2), u0), w);
        const __m512 dvdy = _mm512_mul_ps(_mm512_sub_ps(BlockLane(vs, 2), v0), h);
        const __m512 x = _mm512_add_ps(_mm512_mul_ps(dudx, dudx), _mm512_mul_ps(dvdx, dvdx));
        const __m512 y = _mm512_add_ps(_mm512_mul_ps(dudy, dudy), _mm512_mul_ps(dvdy, dvdy));
        const __m512 rho = _mm512_maskz_sqrt_ps(all, 
            _mm512_mask_blend_ps(_mm512_cmp_ps_mask(x, y, _CMP_LT_OQ), x, y)); // x < y ? y : x
        // LevelOfDetail's steps: the logarithms in one vector step where it gives the C library's
        // bits, else taken once for each size the blocks share.
        const __mmask16 positive = _mm512_cmp_ps_mask(rho, _mm512_setzero_ps(), _CMP_GT_OQ);
        levels = _mm512_mask_blend_ps(positive, _mm512_set1_ps(-1000.0f),
                                      _mm512_set1_ps(1000.0f));
        alignas(64) float sizes[MaxBlocks];
        _mm512_store_ps(sizes, rho);
        __mmask16 pending =
            positive & valid &
            _mm512_cmp_ps_mask(rho, _mm512_set1_ps(std::numeric_limits<float>::infinity()),
                               _CMP_LT_OQ);
        if (stage.Bias <= 0.0f && stage.Mag >= D3DTEXF_LINEAR) {
            // A footprint of at most one texel has a logarithm of at most 0, and so a level of
            // detail of at most 0 with the bias: magnified, filtered on the base level whatever
            // the level's value (0 stands for it).
            const __mmask16 small = _mm512_cmp_ps_mask(rho, _mm512_set1_ps(1.0f), _CMP_LE_OQ);
            levels = _mm512_mask_mov_ps(levels, pending & small, _mm512_setzero_ps());
            pending &= __mmask16(~small);
        }
        if (pending != 0 && Log2Wide::Usable()) {
            // Every footprint's logarithm in one step (the lanes not pending are ignored).
            static_assert(Log2Wide::Lanes == MaxBlocks, "a logarithm a block");
            alignas(64) float wide[MaxBlocks];
            Log2Wide::Run(sizes, wide);
            levels = _mm512_mask_mov_ps(
                levels, pending,
                _mm512_maskz_add_ps(all, _mm512_load_ps(wide), _mm512_set1_ps(stage.Bias)));
            pending = 0;
        }
        float distinct[MaxBlocks], logs[MaxBlocks];
        int n = 0;
        while (pending != 0) {
            const float size = sizes[__builtin_ctz(pending)];
            distinct[n] = size;
            logs[n++] = std::log2(size) + stage.Bias;
            pending &= __mmask16(
                ~_mm512_cmp_ps_mask(_mm512_load_ps(sizes), _mm512_set1_ps(size), _CMP_EQ_OQ));
        }
        for (int i = 0; i < n; ++i)
            levels = _mm512_mask_mov_ps(
                levels, _mm512_cmp_ps_mask(rho, _mm512_set1_ps(distinct[i]), _CMP_EQ_OQ),
                _mm512_set1_ps(logs[i]));
    }
    // Choose's steps, every block at once.
    const int last = stage.Last, base = stage.Base;
    const __mmask16 magnify = _mm512_cmp_ps_mask(levels, _mm512_setzero_ps(), _CMP_LE_OQ);
    const __mmask16 linear = __mmask16((stage.Mag >= D3DTEXF_LINEAR ? magnify : 0) |
                                       (stage.Min >= D3DTEXF_LINEAR ? ~magnify : 0));
    // std::clamp(lod, base, last): lod < base ? base : (last < lod ? last : lod).
    const __m512 low = _mm512_set1_ps(float(base)), high = _mm512_set1_ps(float(last));
    __m512 level = _mm512_mask_mov_ps(levels, _mm512_cmp_ps_mask(high, levels, _CMP_LT_OQ), high);
    level = _mm512_mask_mov_ps(level, _mm512_cmp_ps_mask(levels, low, _CMP_LT_OQ), low);
    const __m512i baseLevel = _mm512_set1_epi32(base);
    __m512i l = baseLevel, up = baseLevel;
    __m512 weight = _mm512_setzero_ps();
    if (stage.Mip == D3DTEXF_POINT) {
        l = up = _mm512_maskz_cvttps_epi32(all, _mm512_add_ps(level, _mm512_set1_ps(0.5f)));
    } else if (stage.Mip != D3DTEXF_NONE) {
        l = _mm512_maskz_cvttps_epi32(all, level);
        up = _mm512_maskz_min_epi32(all, _mm512_add_epi32(l, _mm512_set1_epi32(1)), _mm512_set1_epi32(last));
        // level - lower where the levels differ: exact, within 0..1.
        weight = _mm512_maskz_sub_ps(_mm512_cmp_epi32_mask(up, l, _MM_CMPINT_NE), level,
                                     _mm512_maskz_cvtepi32_ps(all, l));
    }
    l = _mm512_mask_mov_epi32(l, magnify, baseLevel);
    up = _mm512_mask_mov_epi32(up, magnify, baseLevel);
    weight = _mm512_maskz_mov_ps(__mmask16(~magnify), weight);
    _mm512_mask_storeu_ps(lod, valid, levels);
    _mm512_mask_storeu_epi32(lower, valid, l);
    _mm512_mask_storeu_epi32(upper, valid, up);
    for (int b = 0; b < blocks; ++b)
        direct[b] = (linear >> b) & 1;
    // Each block's weight to its four lanes.
    for (int q = 0; 16 * q < 4 * blocks; ++q) {
        const __m512i index = _mm512_add_epi32(
            _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
            _mm512_set1_epi32(4 * q));
        const int left = std::min(4 * blocks - 16 * q, 16);
        _mm512_mask_storeu_ps(t + 16 * q, __mmask16((1u << left) - 1u),
                              _mm512_maskz_permutexvar_ps(all, index, weight));
    }
    return true;
#else
    (void)stage, (void)u, (void)v, (void)blocks, (void)block, (void)lod, (void)direct;
    (void)lower, (void)upper, (void)t;
    return false;
#endif
}
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

void Sampler::FetchLevel(int unit, TextureKind kind, const float coords[4][4], int count,
                         const float lod[4], float rgba[4][4])
{
    const Stage* stage = unit >= 0 && unit < int(mStages.size()) ? &mStages[size_t(unit)] : nullptr;
    const bool cube = kind == TextureKind::Cube;
    for (int lane = 0; lane < 4; ++lane) {
        if (!stage || stage->Faces[0].empty() || stage->Cube != cube || kind == TextureKind::Tex3D) {
            rgba[lane][0] = rgba[lane][1] = rgba[lane][2] = 0.0f;
            rgba[lane][3] = 1.0f;
            continue;
        }
        float u = coords[lane][0];
        float v = count > 1 ? coords[lane][1] : 0.5f;
        int face = 0;
        if (cube)
            face = CubeFace(coords[lane], u, v);
        // A NaN level counts as 0; the range keeps the level conversions defined.
        const float level = std::isnan(lod[lane]) ? 0.0f : lod[lane];
        SampleFace(*stage, face, u, v, std::clamp(level + stage->Bias, -1000.0f, 1000.0f),
                   rgba[lane]);
    }
}

float Sampler::LevelOfDetail(const Stage& stage, const Level& top, const float uv[4][2]) const
{
    const float w = float(top.Width), h = float(top.Height);
    const float dudx = (uv[1][0] - uv[0][0]) * w, dvdx = (uv[1][1] - uv[0][1]) * h;
    const float dudy = (uv[2][0] - uv[0][0]) * w, dvdy = (uv[2][1] - uv[0][1]) * h;
    const float rho = std::max(std::sqrt(dudx * dudx + dvdx * dvdx),
                               std::sqrt(dudy * dudy + dvdy * dvdy));
    if (!(rho > 0.0f) || !std::isfinite(rho))
        return rho > 0.0f ? 1000.0f : -1000.0f;
    return std::log2(rho) + stage.Bias;
}

void Sampler::Footprints(const Level& top, const float* u, const float* v, int blocks,
                         float* rho)
{
    // The steps of LevelOfDetail up to the footprint's size, block by block (the loop
    // vectorises); the larger of two square roots is the root of the larger square (the root
    // rounds correctly and keeps the order), NaN included.
    const float w = float(top.Width), h = float(top.Height);
    for (int b = 0; b < blocks; ++b) {
        const float* bu = u + 4 * b;
        const float* bv = v + 4 * b;
        const float dudx = (bu[1] - bu[0]) * w, dvdx = (bv[1] - bv[0]) * h;
        const float dudy = (bu[2] - bu[0]) * w, dvdy = (bv[2] - bv[0]) * h;
        const float x = dudx * dudx + dvdx * dvdx, y = dudy * dudy + dvdy * dvdy;
        rho[b] = std::sqrt(x < y ? y : x);
    }
}

float Sampler::LevelOfDetail(const Stage& stage, float rho, float& lastRho, float& lastLog)
{
    if (!(rho > 0.0f) || !std::isfinite(rho))
        return rho > 0.0f ? 1000.0f : -1000.0f;
    if (rho != lastRho) {
        lastRho = rho;
        lastLog = std::log2(rho);
    }
    return lastLog + stage.Bias;
}

void Sampler::SampleFace(const Stage& stage, int face, float u, float v, float lod,
                         float rgba[4]) const
{
    const std::vector<Level>& levels = stage.Faces[size_t(face)];
    if (levels.empty()) {
        rgba[0] = rgba[1] = rgba[2] = 0.0f;
        rgba[3] = 1.0f;
        return;
    }
    const int last = int(levels.size()) - 1;
    const int base = std::min(stage.BaseLevel, last);
    const bool magnify = lod <= 0.0f;
    const bool linear = (magnify ? stage.Mag : stage.Min) >= D3DTEXF_LINEAR;
    if (magnify || stage.Mip == D3DTEXF_NONE) {
        Filter(stage, levels[size_t(base)], u, v, linear, rgba);
        return;
    }
    // The most detailed level allowed clamps the level of detail; it does not offset it.
    const float level = std::clamp(lod, float(base), float(last));
    if (stage.Mip == D3DTEXF_POINT) {
        Filter(stage, levels[size_t(std::clamp(int(std::floor(level + 0.5f)), base, last))], u, v,
               linear, rgba);
        return;
    }
    const int lower = std::clamp(int(std::floor(level)), base, last);
    const int upper = std::min(lower + 1, last);
    const float t = std::clamp(level - float(lower), 0.0f, 1.0f);
    float a[4], b[4];
    Filter(stage, levels[size_t(lower)], u, v, linear, a);
    if (upper == lower || t == 0.0f) {
        std::copy(a, a + 4, rgba);
        return;
    }
    Filter(stage, levels[size_t(upper)], u, v, linear, b);
    for (int k = 0; k < 4; ++k)
        rgba[k] = a[k] + (b[k] - a[k]) * t;
}

void Sampler::Filter(const Stage& stage, const Level& level, float u, float v, bool linear,
                     float rgba[4]) const
{
    float x, y;
    Scaled(u, v, level.Width, level.Height, x, y);
    if (linear && stage.Direct) {
        DirectBilinear(stage, level, x, y, rgba);
        return;
    }
    if (!linear) {
        Texel(stage, level, int(std::floor(x)), int(std::floor(y)), rgba);
        return;
    }
    const float fx = x - 0.5f, fy = y - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float tx = fx - float(x0), ty = fy - float(y0);
    float t00[4], t10[4], t01[4], t11[4];
    Texel(stage, level, x0, y0, t00);
    Texel(stage, level, x0 + 1, y0, t10);
    Texel(stage, level, x0, y0 + 1, t01);
    Texel(stage, level, x0 + 1, y0 + 1, t11);
    for (int k = 0; k < 4; ++k) {
        const float top = t00[k] + (t10[k] - t00[k]) * tx;
        const float bottom = t01[k] + (t11[k] - t01[k]) * tx;
        rgba[k] = top + (bottom - top) * ty;
    }
}

void Sampler::DirectBilinear(const Stage& stage, const Level& level, float x, float y,
                             float rgba[4])
{
    // The same steps as the general filter, with the wrap as a mask and the texels read in place.
#if defined(__SSE2__)
    const __m128 value = Bilinear(level.Bits, level.Pitch, level.Width - 1, level.Height - 1, x, y);
    _mm_storeu_ps(rgba, _mm_shuffle_ps(value, value, _MM_SHUFFLE(3, 0, 1, 2)));
    if (!stage.Alpha)
        rgba[3] = 1.0f; // what blending four opaque texels gives for finite weights
#else
    const float fx = x - 0.5f, fy = y - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float tx = fx - float(x0), ty = fy - float(y0);
    const int mx = level.Width - 1, my = level.Height - 1;
    const std::size_t xa = std::size_t(x0 & mx) * 4, xb = std::size_t((x0 + 1) & mx) * 4;
    const BYTE* row0 = level.Bits + std::size_t(y0 & my) * level.Pitch;
    const BYTE* row1 = level.Bits + std::size_t((y0 + 1) & my) * level.Pitch;
    const BYTE* p[4] = {row0 + xa, row0 + xb, row1 + xa, row1 + xb};
    static constexpr int Byte[4] = {2, 1, 0, 3}; // r, g, b, a in memory order b, g, r, a
    for (int k = 0; k < 4; ++k) {
        const float t00 = Unorm8.Value[p[0][Byte[k]]], t10 = Unorm8.Value[p[1][Byte[k]]];
        const float t01 = Unorm8.Value[p[2][Byte[k]]], t11 = Unorm8.Value[p[3][Byte[k]]];
        const float top = t00 + (t10 - t00) * tx;
        const float bottom = t01 + (t11 - t01) * tx;
        rgba[k] = top + (bottom - top) * ty;
    }
    if (!stage.Alpha)
        rgba[3] = 1.0f;
#endif
}

void Sampler::Texel(const Stage& stage, const Level& level, int x, int y, float rgba[4]) const
{
    x = Address(stage.Address[0], x, level.Width);
    y = Address(stage.Address[1], y, level.Height);
    if (x < 0 || y < 0) {
        std::copy(stage.Border, stage.Border + 4, rgba);
        return;
    }
    Raster::Texel::Read(level.Bits, level.Pitch, level.Format, x, y, rgba);
}

} // namespace D3d9::Raster
