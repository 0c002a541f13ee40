#pragma once
// VL_WIDE_KERNEL marks a hot function whose loops vectorise: on x86-64 with GCC it is compiled
// twice, for the baseline and for AVX2, and the copy for the machine is chosen when the library
// loads. AVX2 alone brings no fused multiply-add, so both copies compute the same values. Left out
// under the sanitizers, which do not follow the load-time choice.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
#define VL_WIDE_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define VL_WIDE_KERNEL
#endif
