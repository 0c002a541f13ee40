#pragma once
// VL_WIDE_KERNEL marks a hot function whose loops vectorise: on x86-64 with GCC it is compiled
// three times, for the baseline, for AVX2 and for AVX-512 (x86-64-v4), and the copy for the
// machine is chosen when the library loads. The files holding such functions are compiled without
// fused multiply-adds (-ffp-contract=off), so every copy computes the same values. Left out
// under the sanitizers, which do not follow the load-time choice.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
#define VL_WIDE_KERNEL __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define VL_WIDE_KERNEL
#endif
