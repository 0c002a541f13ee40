#include "D3d9/Raster/Log2Wide.h"

#include "D3d9/Raster/InstructionPath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VL_LOG2_WIDE 1
#include <immintrin.h>
#else
#define VL_LOG2_WIDE 0
#endif

namespace D3d9::Raster {
namespace {

float FloatOf(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Inputs where two ways of rounding the logarithm would part: the results near 0 (arguments near
// 1, where the C library's steps leave the largest error before rounding and so round
// differently from the exact value most often), a sweep of the whole positive range, and
// subnormals.
bool AgreesWithTheLibrary()
{
    constexpr int Count = 3 * 4096;
    std::vector<float> in(Count);
    for (std::uint32_t i = 0; i < 4096; ++i) {
        in[i] = FloatOf(0x3F800000u + 37 * i);
        in[4096 + i] = FloatOf(0x3F7FFFFFu - 19 * i);
        // Odd steps over all positive finite floats, subnormals among them.
        in[8192 + i] = FloatOf(1u + i * (0x7F7FFFFFu / 4095));
    }
    for (int first = 0; first < Count; first += Log2Wide::Lanes) {
        float out[Log2Wide::Lanes];
        Log2Wide::Run(in.data() + first, out);
        for (int lane = 0; lane < Log2Wide::Lanes; ++lane) {
            const float expected = std::log2(in[first + lane]);
            if (std::memcmp(&expected, &out[lane], sizeof(float)) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

bool Log2Wide::Usable()
{
#if VL_LOG2_WIDE
    // Checked once, and only where the AVX-512 path may run.
    static const bool agrees = InstructionPath::Widest() == InstructionPath::Path::Avx512 &&
                               AgreesWithTheLibrary();
    return agrees && InstructionPath::Current() == InstructionPath::Path::Avx512;
#else
    return false;
#endif
}

#if VL_LOG2_WIDE
#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f,avx512dq")
namespace {

// The mantissa's range [0x1.66p-1, 0x1.66p0) in sixteen subintervals: for a point c near the
// middle of each, 1 / c and log2(c) (the C library's values, so that the results match it).
alignas(64) const double InverseCentre[16] = {
    0x1.661ec79f8f3bep+0,  0x1.571ed4aaf883dp+0,  0x1.49539f0f010bp+0,   0x1.3c995b0b80385p+0,
    0x1.30d190c8864a5p+0,  0x1.25e227b0b8eap+0,   0x1.1bb4a4a1a343fp+0,  0x1.12358f08ae5bap+0,
    0x1.0953f419900a7p+0,  0x1p+0,                0x1.e608cfd9a47acp-1,  0x1.ca4b31f026aap-1,
    0x1.b2036576afce6p-1,  0x1.9c2d163a1aa2dp-1,  0x1.886e6037841edp-1,  0x1.767dcf5534862p-1,
};
alignas(64) const double LogCentre[16] = {
    -0x1.efec65b963019p-2, -0x1.b0b6832d4fca4p-2, -0x1.7418b0a1fb77bp-2, -0x1.39de91a6dcf7bp-2,
    -0x1.01d9bf3f2b631p-2, -0x1.97c1d1b3b7afp-3,  -0x1.2f9e393af3c9fp-3, -0x1.960cbbf788d5cp-4,
    -0x1.a6f9db6475fcep-5, 0x0p+0,                0x1.338ca9f24f53dp-4,  0x1.476a9543891bap-3,
    0x1.e840b4ac4e4d2p-3,  0x1.40645f0c6651cp-2,  0x1.88e9c2c1b9ff8p-2,  0x1.ce0a44eb17bccp-2,
};
// log2(1 + r) ~ r * (A3 + r * A2 + r^2 * A1 + r^3 * A0) on the subintervals.
constexpr double A0 = -0x1.712b6f70a7e4dp-2, A1 = 0x1.ecabf496832ep-2;
constexpr double A2 = -0x1.715479ffae3dep-1, A3 = 0x1.715475f35c8b8p+0;

// The masked forms with every lane: the plain ones leave sources undefined.
constexpr __mmask8 All8 = 0xFF;
constexpr __mmask16 All16 = 0xFFFF;

// The logarithms of eight lanes: z the mantissa, k the exponent, index the subinterval.
inline __m256 Half(__m256 z, __m256i k, __m256i index)
{
    const __m512i at = _mm512_maskz_cvtepu32_epi64(All8, index);
    const __m512d invc = _mm512_maskz_permutex2var_pd(All8, _mm512_load_pd(InverseCentre), at,
                                                      _mm512_load_pd(InverseCentre + 8));
    const __m512d logc = _mm512_maskz_permutex2var_pd(All8, _mm512_load_pd(LogCentre), at,
                                                      _mm512_load_pd(LogCentre + 8));
    // log2(x) = log2(z / c) + log2(c) + k, log2(z / c) = log2(1 + r) for r = z / c - 1.
    const __m512d y0 = _mm512_maskz_add_pd(All8, _mm512_maskz_cvtepi32_pd(All8, k), logc);
    const __m512d r = _mm512_maskz_fmadd_pd(All8, _mm512_maskz_cvtps_pd(All8, z), invc,
                                            _mm512_set1_pd(-1.0));
    const __m512d r2 = _mm512_maskz_mul_pd(All8, r, r);
    __m512d y = _mm512_maskz_fmadd_pd(All8, r, _mm512_set1_pd(A1), _mm512_set1_pd(A2));
    const __m512d p = _mm512_maskz_fmadd_pd(All8, r, _mm512_set1_pd(A3), y0);
    y = _mm512_maskz_fmadd_pd(All8, r2, _mm512_set1_pd(A0), y);
    return _mm512_maskz_cvtpd_ps(All8, _mm512_maskz_fmadd_pd(All8, r2, y, p));
}

// The lower or upper eight lanes.
inline __m256i Lower(__m512i v) { return _mm512_maskz_extracti64x4_epi64(All8, v, 0); }
inline __m256i Upper(__m512i v) { return _mm512_maskz_extracti64x4_epi64(All8, v, 1); }

} // namespace

void Log2Wide::Run(const float* in, float* out)
{
    __m512i ix = _mm512_loadu_si512(in);
    // Subnormals scaled by 2^23 (exact), the exponent taken back by 23.
    const __mmask16 subnormal = _mm512_cmplt_epu32_mask(ix, _mm512_set1_epi32(0x00800000));
    const __m512i scaled = _mm512_castps_si512(
        _mm512_maskz_mul_ps(All16, _mm512_castsi512_ps(ix), _mm512_set1_ps(0x1p23f)));
    ix = _mm512_mask_sub_epi32(ix, subnormal, scaled, _mm512_set1_epi32(23 << 23));
    // x = 2^k z with z in [0x1.66p-1, 0x1.66p0); the subinterval from z's leading mantissa bits.
    const __m512i tmp = _mm512_maskz_sub_epi32(All16, ix, _mm512_set1_epi32(0x3F330000));
    const __m512i index = _mm512_maskz_and_epi32(All16, _mm512_maskz_srli_epi32(All16, tmp, 19),
                                                 _mm512_set1_epi32(15));
    const __m512i z = _mm512_maskz_sub_epi32(
        All16, ix,
        _mm512_maskz_and_epi32(All16, tmp, _mm512_set1_epi32(std::int32_t(0xFF800000u))));
    const __m512i k = _mm512_maskz_srai_epi32(All16, tmp, 23);
    const __m256 low = Half(_mm256_castsi256_ps(Lower(z)), Lower(k), Lower(index));
    const __m256 high = Half(_mm256_castsi256_ps(Upper(z)), Upper(k), Upper(index));
    _mm512_storeu_ps(out,
                     _mm512_maskz_insertf32x8(All16, _mm512_castps256_ps512(low), high, 1));
}

#pragma GCC pop_options
#else
void Log2Wide::Run(const float* in, float* out)
{
    for (int lane = 0; lane < Lanes; ++lane)
        out[lane] = std::log2(in[lane]);
}
#endif

} // namespace D3d9::Raster
