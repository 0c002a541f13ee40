#pragma once
// Bilinear and trilinear filtering of many lanes at once on textures whose levels are 8-bit
// (A|X)RGB with sides a power of two, wrapped on both axes: the Sampler's common case. The
// texels of a level are read in place (4 bytes each, the wrap a mask); the copy of the loop is
// the one of the device's instruction path (InstructionPath: AVX-512 or AVX2 gathers, plain
// loads on the portable path). Every copy computes the same values as the Sampler's general
// filter, bit for bit.

#include "Win32/windows.h"

#include <cstdint>

namespace D3d9::Raster {

class TexelRun {
public:
    // One level: rows Pitch bytes apart, Width and Height powers of two, and Pitch * Height
    // below 2^31 (texel offsets are 32-bit).
    struct Level {
        const BYTE* Bits = nullptr;
        std::int32_t Pitch = 0;
        std::int32_t Width = 0;
        std::int32_t Height = 0;
    };

    static constexpr int MaxLanes = 64;

    // Filters lanes [0, lanes) (lanes a multiple of four, at most MaxLanes) at coordinates
    // (u[l], v[l]) on level a and, where b is given and t[l] is not 0, on level b too, blended
    // as a + (b - a) * t[l]. Channel k (r, g, b, a) of lane l is written at out[k * stride + l]
    // (out may share slots with u, v and t: a lane's inputs are read before its results are
    // written); alpha reads 1 unless alpha is true. Answers the number of lanes written, all of
    // them unless a coordinate lies beyond the range of the fast steps: the lanes from the
    // answer on are left as they were, for the caller to filter lane by lane.
    static int Filter(const Level& a, const Level* b, const float* t, const float* u,
                      const float* v, int lanes, bool alpha, float* out, int stride)
    {
        return Filter(Best(), a, b, t, u, v, lanes, alpha, out, stride);
    }

    // The copies of the loop: texels read one by one, eight at once with AVX2 gathers, or
    // sixteen at once with AVX-512 ones.
    enum class Path { Plain, Gather, Gather16 };
    // The copy of the instruction path in use.
    static Path Best();
    // Filter with the given copy, or the widest this processor runs if narrower.
    static int Filter(Path path, const Level& a, const Level* b, const float* t, const float* u,
                      const float* v, int lanes, bool alpha, float* out, int stride);
};

} // namespace D3d9::Raster
