#pragma once
// Texture fetches of one draw: 2D and cube textures bound to the device's sampler stages,
// wrap / mirror / clamp / border addressing, point and bilinear filtering, point and linear mip
// selection (anisotropic filtering runs as trilinear), level of detail from the coordinate
// differences across a 2 x 2 pixel block. The textures are resolved when the draw starts and
// only read afterwards, so one Sampler serves every worker thread at once.

#include "D3d9/DeviceState.h"
#include "D3d9/ShaderCode.h"

#include <array>
#include <vector>

namespace D3d9::Raster {

class Sampler final : public TextureFetch {
public:
    // The most blocks FetchLanes plans at once (a run of TexelRun lanes).
    static constexpr int MaxBlocks = 16;

    // stageBase: 0 for pixel programs, 16 for vertex programs (the vertex texture samplers).
    Sampler(const DeviceState& state, int stageBase);

    void Fetch(int unit, TextureKind kind, const float coords[4][4], int count, bool block,
               float rgba[4][4]) override;
    void FetchLevel(int unit, TextureKind kind, const float coords[4][4], int count,
                    const float lod[4], float rgba[4][4]) override;
    void FetchLanes(int unit, TextureKind kind, const float* coords, int count, int lanes,
                    int stride, bool block, float* rgba) override;

private:
    struct Level {
        const BYTE* Bits = nullptr;
        UINT Pitch = 0;
        int Width = 0;
        int Height = 0;
        D3DFORMAT Format = D3DFMT_UNKNOWN;
    };
    struct Stage {
        bool Cube = false;
        std::array<std::vector<Level>, 6> Faces; // only Faces[0] for a 2D texture
        DWORD Address[2] = {};
        DWORD Mag = 0, Min = 0, Mip = 0;
        float Border[4] = {};
        float Bias = 0.0f;
        int BaseLevel = 0;
        // Every level 8-bit ARGB or XRGB with sides a power of two (and below 2 GB), wrapped on
        // both axes: texels are read straight from memory, many lanes at once (TexelRun), the
        // wrap is a mask.
        bool Direct = false;
        bool Alpha = false;
        // The last level of Faces[0] and the most detailed one allowed.
        int Last = 0, Base = 0;
    };

    float LevelOfDetail(const Stage& stage, const Level& top, const float uv[4][2]) const;
    // The size of the footprint on the level (the larger of the two steps) of each of the
    // blocks whose coordinates are u[4 * b + lane], v[4 * b + lane].
    static void Footprints(const Level& top, const float* u, const float* v, int blocks,
                           float* rho);
    // LevelOfDetail from the footprint's size; the logarithm of the last size is kept in
    // lastRho / lastLog (a surface facing the viewer repeats it).
    static float LevelOfDetail(const Stage& stage, float rho, float& lastRho, float& lastLog);
    void SampleFace(const Stage& stage, int face, float u, float v, float lod,
                    float rgba[4]) const;
    void Filter(const Stage& stage, const Level& level, float u, float v, bool linear,
                float rgba[4]) const;
    void Texel(const Stage& stage, const Level& level, int x, int y, float rgba[4]) const;
    static void DirectBilinear(const Stage& stage, const Level& level, float x, float y,
                               float rgba[4]);
    // SampleFace's choice for a Direct stage with linear filtering at the level of detail: the
    // level filtered, the one blended in (upper == lower for none) and the blend's weight.
    // False when the stage's filters need the general path (point filtering).
    static bool Choose(const Stage& stage, float lod, int& lower, int& upper, float& t);
    // FetchLanes' first steps for the blocks (at most MaxBlocks) whose coordinates are
    // u[4 * b + lane], v[4 * b + lane] on a Direct stage: each block's level of detail lod[b]
    // from its footprint (block true) or -1, Choose's answers for it, and the blend weight of
    // each of its lanes in t[4 * b + lane].
    static void Plan(const Stage& stage, const float* u, const float* v, int blocks, bool block,
                     float* lod, bool* direct, int* lower, int* upper, float* t);
    // Plan in AVX-512 steps, the blocks side by side; false (nothing written) where the
    // processor lacks them. A block magnified whatever its footprint's logarithm (at most one
    // texel, no positive bias, linear magnification: filtered directly on the base level) gets
    // lod 0 without the logarithm: nothing reads its level of detail.
    static bool PlanWide(const Stage& stage, const float* u, const float* v, int blocks,
                         bool block, float* lod, bool* direct, int* lower, int* upper, float* t);
    // Filters a Direct stage's lanes [0, lanes) (whole blocks) on the chosen levels: channel k
    // of lane l written at out[k * stride + l], t[l] the blend weight of lane l.
    static void FilterDirect(const Stage& stage, int lower, int upper, const float* t,
                             const float* u, const float* v, int lanes, float* out, int stride);
    // Fetch for a Direct stage at the level of detail, channel k of lane l written at
    // out[k * stride + l]. False when the stage's filters need the general path.
    bool FetchDirect(const Stage& stage, const float uv[4][2], float lod, float* out,
                     int stride) const;

    std::array<Stage, 16> mStages;
};

} // namespace D3d9::Raster
