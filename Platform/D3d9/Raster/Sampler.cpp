#include "D3d9/Raster/Sampler.h"

#include "D3d9/CubeTexture.h"
#include "D3d9/Raster/Texel.h"
#include "D3d9/Texture.h"

#include "D3d9/Raster/Unaligned.h"
#include "D3d9/Raster/WideKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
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
        stage.Address[0] = s[D3DSAMP_ADDRESSU];
        stage.Address[1] = s[D3DSAMP_ADDRESSV];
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
                           PowerOfTwo(level.Width) && PowerOfTwo(level.Height);
        stage.Alpha = stage.Direct && levels[0].Format == D3DFMT_A8R8G8B8;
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

namespace {

// Eight lanes of floats or 32-bit integers (two vectors of four without wider registers).
using Floats = float __attribute__((vector_size(32)));
using Ints = std::int32_t __attribute__((vector_size(32)));
using Words = std::uint32_t __attribute__((vector_size(32)));
using Floats4 = float __attribute__((vector_size(16)));

} // namespace

VL_WIDE_KERNEL
bool Sampler::Wide(const Stage& stage, const float uv[4][2], const Level& a, const Level& b,
                   float t, float* out, int stride)
{
    // Lanes 0..3 filter the four pixels on level a, lanes 4..7 on level b, the steps of Scaled
    // and DirectBilinear lane by lane, then the levels blend as SampleFace blends them.
    Floats u = {}, v = {}, width = {}, height = {};
    for (int lane = 0; lane < 8; ++lane) {
        u[lane] = uv[lane & 3][0];
        v[lane] = uv[lane & 3][1];
        width[lane] = float(lane < 4 ? a.Width : b.Width);
        height[lane] = float(lane < 4 ? a.Height : b.Height);
    }
    const Floats zero = {};
    u = (u - u) == zero ? u : zero; // non-finite coordinates read 0
    v = (v - v) == zero ? v : zero;
    u = u < -1.0e6f ? -1.0e6f : (1.0e6f < u ? 1.0e6f : u);
    v = v < -1.0e6f ? -1.0e6f : (1.0e6f < v ? 1.0e6f : v);
    const Floats fx = u * width - 0.5f, fy = v * height - 0.5f;
    // Whole numbers below 2^31 convert exactly; larger levels take the lane-by-lane path.
    for (int lane = 0; lane < 8; ++lane)
        if (!(std::fabs(fx[lane]) < 2.0e9f && std::fabs(fy[lane]) < 2.0e9f))
            return false;
    Ints x0 = __builtin_convertvector(fx, Ints), y0 = __builtin_convertvector(fy, Ints);
    x0 += __builtin_convertvector(x0, Floats) > fx; // true is -1: the floor below
    y0 += __builtin_convertvector(y0, Floats) > fy;
    const Floats tx = fx - __builtin_convertvector(x0, Floats);
    const Floats ty = fy - __builtin_convertvector(y0, Floats);
    Ints mx = {}, my = {};
    for (int lane = 0; lane < 8; ++lane) {
        mx[lane] = (lane < 4 ? a.Width : b.Width) - 1;
        my[lane] = (lane < 4 ? a.Height : b.Height) - 1;
    }
    const Ints xa = (x0 & mx) * 4, xb = ((x0 + 1) & mx) * 4;
    const Ints ya = y0 & my, yb = (y0 + 1) & my;
    Words texels[4] = {}; // the corners (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1)
    for (int lane = 0; lane < 8; ++lane) {
        const Level& level = lane < 4 ? a : b;
        const BYTE* row0 = level.Bits + std::size_t(ya[lane]) * level.Pitch;
        const BYTE* row1 = level.Bits + std::size_t(yb[lane]) * level.Pitch;
        texels[0][lane] = Load<std::uint32_t>(row0 + xa[lane]);
        texels[1][lane] = Load<std::uint32_t>(row0 + xb[lane]);
        texels[2][lane] = Load<std::uint32_t>(row1 + xa[lane]);
        texels[3][lane] = Load<std::uint32_t>(row1 + xb[lane]);
    }
    // Channels r, g, b, a at byte 2, 1, 0, 3 of a texel.
    static constexpr int Shift[4] = {16, 8, 0, 24};
    for (int k = 0; k < 4; ++k) {
        if (k == 3 && !stage.Alpha) {
            for (int lane = 0; lane < 4; ++lane)
                out[3 * std::ptrdiff_t(stride) + lane] = 1.0f; // blending opaque texels gives 1
            break;
        }
        const auto shift = std::uint32_t(Shift[k]);
        // n / 255.0f exactly for the bytes n (see Unorm8x4).
        Floats c[4];
        for (int j = 0; j < 4; ++j) {
            const Floats n = __builtin_convertvector(Ints((texels[j] >> shift) & 0xFFu), Floats);
            c[j] = n * 3.9215087890625e-03f + n * 5.98383920194e-08f;
        }
        const Floats &c00 = c[0], &c10 = c[1], &c01 = c[2], &c11 = c[3];
        const Floats top = c00 + (c10 - c00) * tx;
        const Floats bottom = c01 + (c11 - c01) * tx;
        const Floats value = top + (bottom - top) * ty;
        float lanes[8];
        std::memcpy(lanes, &value, sizeof(lanes));
        Floats4 lower, upper;
        std::memcpy(&lower, lanes, sizeof(lower));
        std::memcpy(&upper, lanes + 4, sizeof(upper));
        const Floats4 result = t < 0.0f ? lower : lower + (upper - lower) * t;
        std::memcpy(out + std::ptrdiff_t(k) * stride, &result, sizeof(result));
    }
    return true;
}

bool Sampler::FetchDirect(const Stage& stage, const float uv[4][2], float lod, float* out,
                          int stride) const
{
    // The choices of SampleFace, made once: they depend on the level of detail only.
    const std::vector<Level>& levels = stage.Faces[0];
    const int last = int(levels.size()) - 1;
    const int base = std::min(stage.BaseLevel, last);
    const bool magnify = lod <= 0.0f;
    const bool linear = (magnify ? stage.Mag : stage.Min) >= D3DTEXF_LINEAR;
    if (!linear || (!magnify && stage.Mip == D3DTEXF_POINT))
        return false;
    int lower = base, upper = base;
    float t = 0.0f;
    if (!magnify && stage.Mip != D3DTEXF_NONE) {
        const float level = std::clamp(lod, float(base), float(last));
        lower = std::clamp(int(std::floor(level)), base, last);
        upper = std::min(lower + 1, last);
        t = std::clamp(level - float(lower), 0.0f, 1.0f);
    }
    const Level& a = levels[size_t(lower)];
    const bool second = upper != lower && t != 0.0f;
    if (Wide(stage, uv, a, levels[size_t(upper)], second ? t : -1.0f, out, stride))
        return true;
    // Coordinates beyond the fast steps' range: lane by lane.
    const Level& b = levels[size_t(upper)];
    for (int lane = 0; lane < 4; ++lane) {
        float x, y, rgba[4];
        Scaled(uv[lane][0], uv[lane][1], a.Width, a.Height, x, y);
        DirectBilinear(stage, a, x, y, rgba);
        if (second) {
            float other[4];
            Scaled(uv[lane][0], uv[lane][1], b.Width, b.Height, x, y);
            DirectBilinear(stage, b, x, y, other);
            for (int k = 0; k < 4; ++k)
                rgba[k] = rgba[k] + (other[k] - rgba[k]) * t;
        }
        for (int k = 0; k < 4; ++k)
            out[std::ptrdiff_t(k) * stride + lane] = rgba[k];
    }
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
    // Fetch's steps for a Direct stage, four lanes at a time, the results left lane by lane:
    // first every block's coordinates and level of detail (independent of one another, so the
    // processor overlaps them), then the filtering.
    constexpr int MaxBlocks = 16;
    float uv[MaxBlocks][4][2], lod[MaxBlocks];
    for (int first = 0; first + 4 <= lanes; first += 4 * MaxBlocks) {
        const int blocks = std::min(MaxBlocks, (lanes - first) / 4);
        for (int b = 0; b < blocks; ++b)
            for (int lane = 0; lane < 4; ++lane) {
                uv[b][lane][0] = coords[first + 4 * b + lane];
                uv[b][lane][1] = count > 1 ? coords[stride + first + 4 * b + lane] : 0.5f;
            }
        for (int b = 0; b < blocks; ++b)
            lod[b] = block ? LevelOfDetail(*stage, stage->Faces[0][0], uv[b]) : -1.0f;
        for (int b = 0; b < blocks; ++b) {
            const int base = first + 4 * b;
            if (FetchDirect(*stage, uv[b], lod[b], rgba + base, stride))
                continue;
            for (int lane = 0; lane < 4; ++lane) {
                float texel[4];
                SampleFace(*stage, 0, uv[b][lane][0], uv[b][lane][1], lod[b], texel);
                for (int k = 0; k < 4; ++k)
                    rgba[std::ptrdiff_t(k) * stride + base + lane] = texel[k];
            }
        }
    }
}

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
