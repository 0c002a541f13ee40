/*
 * Weighs vertex values into the pixel program's per-lane inputs in two forms that must agree bit
 * for bit. Lanes does one component over a run of lanes, and Blocks does every input of
 * consecutive 2 x 2 blocks. Blocks has an AVX-512 body built only for x86-64 GCC and a portable
 * body that calls Lanes, and it is meant only where HasBlocks is true.
 */
#include "D3d9/Raster/InputMix.h"

#include "D3d9/Raster/WideKernel.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VL_INPUT_MIX_AVX512 1
#include <immintrin.h>
#else
#define VL_INPUT_MIX_AVX512 0
#endif

namespace D3d9::Raster {

VL_WIDE_INLINE
void InputMix::LanesWide(const float* w0, const float* w1, const float* w2, float a, float b,
                         float c, int vertices, int n, float* out)
{
    // Each sum starts from 0.0f so that a -0 product turns into +0, as the vector sum in Blocks
    // does. A vertices value other than 3 or 2 takes one vertex.
    if (vertices == 3) {
        for (int l = 0; l < n; ++l)
            out[l] = ((0.0f + w0[l] * a) + w1[l] * b) + w2[l] * c;
    } else if (vertices == 2) {
        for (int l = 0; l < n; ++l)
            out[l] = (0.0f + w0[l] * a) + w1[l] * b;
    } else {
        for (int l = 0; l < n; ++l)
            out[l] = 0.0f + w0[l] * a;
    }
}

void InputMix::Lanes(const float* w0, const float* w1, const float* w2, float a, float b,
                     float c, int vertices, int n, float* out)
{
    Wide::Run([&]() VL_WIDE_LAMBDA { LanesWide(w0, w1, w2, a, b, c, vertices, n, out); });
}

#if VL_INPUT_MIX_AVX512
bool InputMix::HasBlocks()
{
    return InstructionPath::Current() == InstructionPath::Path::Avx512;
}

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512dq,avx512vl")
// The four components of an input for a block's four lanes in one vector of sixteen (component
// k of lane l at 4 * k + l). (The zero-masked forms of the intrinsics, every lane kept, leave
// nothing undefined.)
void InputMix::Blocks(const float* const weights[3], const float* const* vertex, int first,
                      int end, const Input* inputs, int count, int width)
{
    // Each vertex value of a component over the four lanes of its block.
    const __m512i spread = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m512 zero = _mm512_setzero_ps();
    const __mmask16 all = 0xFFFF;
    for (int b = first; b < end; ++b) {
        // A block's four weights of vertex k fill every 128-bit part, so position 4 * c + l holds
        // lane l's weight for each component c.
        auto lanes = [&](int k) {
            return _mm512_maskz_broadcast_f32x4(all, _mm_loadu_ps(weights[k] + 4 * b));
        };
        const __m512 w0 = lanes(0), w1 = lanes(1), w2 = lanes(2);
        const float* const* v = vertex + 3 * b;
        for (int i = 0; i < count; ++i) {
            const Input& input = inputs[i];
            auto values = [&](int k) {
                // The loaded components are spread so that position 4 * c + l holds component c;
                // the sum at 4 * c + l is then component c of lane l.
                return _mm512_maskz_permutexvar_ps(
                    all, spread, _mm512_zextps128_ps512(_mm_loadu_ps(v[k] + input.Offset)));
            };
            const __m512 mixed = _mm512_add_ps(
                _mm512_add_ps(_mm512_add_ps(zero, _mm512_mul_ps(w0, values(0))),
                              _mm512_mul_ps(w1, values(1))),
                _mm512_mul_ps(w2, values(2)));
            float* target = input.Target + 4 * b;
            // Part c of the sum goes to Target + c * width + 4 * b. Only the Components parts are
            // stored, though four floats were read from each vertex.
            _mm_storeu_ps(target, _mm512_maskz_extractf32x4_ps(__mmask8(0xF), mixed, 0));
            if (input.Components > 1)
                _mm_storeu_ps(target + width,
                              _mm512_maskz_extractf32x4_ps(__mmask8(0xF), mixed, 1));
            if (input.Components > 2)
                _mm_storeu_ps(target + 2 * width,
                              _mm512_maskz_extractf32x4_ps(__mmask8(0xF), mixed, 2));
            if (input.Components > 3)
                _mm_storeu_ps(target + 3 * width,
                              _mm512_maskz_extractf32x4_ps(__mmask8(0xF), mixed, 3));
        }
    }
}
#pragma GCC pop_options
#else
bool InputMix::HasBlocks() { return false; }

// Not called where HasBlocks is false; the same values through Lanes.
void InputMix::Blocks(const float* const weights[3], const float* const* vertex, int first,
                      int end, const Input* inputs, int count, int width)
{
    for (int b = first; b < end; ++b)
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < inputs[i].Components; ++k) {
                const int at = inputs[i].Offset + k;
                // Three vertices over the block's four lanes, in the same sum order as the AVX-512
                // body.
                Lanes(weights[0] + 4 * b, weights[1] + 4 * b, weights[2] + 4 * b,
                      vertex[3 * b][at], vertex[3 * b + 1][at], vertex[3 * b + 2][at], 3, 4,
                      inputs[i].Target + k * width + 4 * b);
            }
}
#endif

} // namespace D3d9::Raster
