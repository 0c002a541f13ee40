#pragma once
// Hot functions whose loops vectorise are compiled three times on x86-64 with GCC: for AVX-512
// (x86-64-v4), for AVX2 and portably, and each call runs the copy InstructionPath chooses. The
// files holding such functions are compiled without fused multiply-adds (-ffp-contract=off), so
// every copy computes the same values. A kernel's body is a function marked VL_WIDE_INLINE; the
// kernel itself runs it through Wide::Run:
//
//     VL_WIDE_INLINE int Foo::LoopBody(int n) { ... }
//     int Foo::Loop(int n) { return Wide::Run([&]() VL_WIDE_LAMBDA { return LoopBody(n); }); }

#include "D3d9/Raster/InstructionPath.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VL_WIDE_COPIES 1
#else
#define VL_WIDE_COPIES 0
#endif

#if defined(__GNUC__)
#define VL_WIDE_INLINE __attribute__((always_inline)) inline
#define VL_WIDE_LAMBDA __attribute__((always_inline))
#else
#define VL_WIDE_INLINE inline
#define VL_WIDE_LAMBDA
#endif

namespace D3d9::Raster::Wide {

#if VL_WIDE_COPIES
template <class Body>
__attribute__((target("arch=x86-64-v4"), noinline)) auto Avx512(const Body& body)
{
    return body();
}

template <class Body>
__attribute__((target("avx2"), noinline)) auto Avx2(const Body& body)
{
    return body();
}
#endif

template <class Body>
auto Portable(const Body& body)
{
    return body();
}

// body() in the copy of the path in use.
template <class Body>
auto Run(const Body& body)
{
#if VL_WIDE_COPIES
    switch (InstructionPath::Current()) {
    case InstructionPath::Path::Avx512: return Avx512(body);
    case InstructionPath::Path::Avx2: return Avx2(body);
    case InstructionPath::Path::Portable: break;
    }
#endif
    return Portable(body);
}

} // namespace D3d9::Raster::Wide
