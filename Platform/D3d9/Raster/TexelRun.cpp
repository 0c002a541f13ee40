/*
 * Compiles the shared filtering loop of TexelRun.inc up to three times, each in its own namespace
 * with its own gather and lane width, and picks one of them at run time. The plain copy is always
 * built. The AVX2 and AVX-512 copies are built only by GCC for x86-64, each under its own target
 * options, so the rest of the file keeps the baseline instruction set. Best maps the current
 * instruction path to a copy, and Filter drops to a narrower copy when the processor cannot run
 * the one asked for.
 */
#include "D3d9/Raster/TexelRun.h"

#include "D3d9/Raster/InstructionPath.h"
#include "D3d9/Raster/Unaligned.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VL_TEXEL_AVX2 1
#include <immintrin.h>
#else
#define VL_TEXEL_AVX2 0
#endif

namespace D3d9::Raster {

namespace plain {
#define VL_TEXEL_GATHER 0
#define VL_TEXEL_WIDTH 8
#include "D3d9/Raster/TexelRun.inc"
#undef VL_TEXEL_WIDTH
#undef VL_TEXEL_GATHER
} // namespace plain

#if VL_TEXEL_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
namespace gather {
#define VL_TEXEL_GATHER 8
#define VL_TEXEL_WIDTH 8
#include "D3d9/Raster/TexelRun.inc"
#undef VL_TEXEL_WIDTH
#undef VL_TEXEL_GATHER
} // namespace gather
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512dq,avx512vl")
namespace gather16 {
#define VL_TEXEL_GATHER 16
#define VL_TEXEL_WIDTH 16
#include "D3d9/Raster/TexelRun.inc"
#undef VL_TEXEL_WIDTH
#undef VL_TEXEL_GATHER
} // namespace gather16
#pragma GCC pop_options
#endif

TexelRun::Path TexelRun::Best()
{
#if VL_TEXEL_AVX2
    switch (InstructionPath::Current()) {
    case InstructionPath::Path::Avx512: return Path::Gather16;
    case InstructionPath::Path::Avx2: return Path::Gather;
    case InstructionPath::Path::Portable: break;
    }
    return Path::Plain;
#else
    return Path::Plain;
#endif
}

int TexelRun::Filter(Path path, const Level& a, const Level* b, const float* t, const float* u,
                     const float* v, int lanes, bool alpha, float* out, int stride)
{
    // Rounds down to a multiple of four, then bounds the count: 70 becomes 68 and then 64, and -5
    // becomes -8 and then 0.
    lanes = std::clamp(lanes & ~3, 0, MaxLanes);
#if VL_TEXEL_AVX2
    // The path asked for is checked against the widest path this processor runs, so Gather16 on an
    // AVX2-only machine takes the eight-wide copy, and any copy on a portable machine takes the
    // plain one.
    const InstructionPath::Path widest = InstructionPath::Widest();
    if (path == Path::Gather16 && widest == InstructionPath::Path::Avx512)
        return gather16::Run(a, b, t, u, v, lanes, alpha, out, stride);
    if (path != Path::Plain && widest != InstructionPath::Path::Portable)
        return gather::Run(a, b, t, u, v, lanes, alpha, out, stride);
#else
    (void)path;
#endif
    return plain::Run(a, b, t, u, v, lanes, alpha, out, stride);
}

} // namespace D3d9::Raster
