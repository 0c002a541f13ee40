#pragma once
// Scalar functions of the instructions that need more than one library call; both executors use
// them so the two agree.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Cg::OpMath {

// x * 2^n; exact (no overflow of 2^n on the way) when n is a whole number.
inline float Ldexp(float x, float n)
{
    if (std::trunc(n) == n && std::fabs(n) < 1024.0f) {
        return std::ldexp(x, int(n));
    }
    return x * std::exp2(n);
}

// The exponent e of x = m * 2^e with 0.5 <= |m| < 1; 0 for zero, infinities and NaN.
inline float FrexpExponent(float x)
{
    if (!std::isfinite(x) || x == 0.0f) {
        return 0.0f;
    }
    int e = 0;
    std::frexp(x, &e);
    return float(e);
}

// pow(x, y) for the lanes of a run: worked out in double precision (log2 and exp2 by series,
// relative error below 2^-45) without library calls, so a loop over lanes vectorises. Writes the
// float nearest that value to out and answers true where it is std::pow's own result: x and y
// finite, x a positive normal number, the result within the floats' range (subnormal and zero
// results included), and no rounding boundary of float within 2^-27 of the value (the library's
// pow is correct to far better than that, so the two round to the same float). Elsewhere (about
// one lane in six, and every special case) it answers false and the caller asks std::pow.
inline bool PowClose(float x, float y, float& out)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof(bits));
    // x = 2^e * m with m in [sqrt(1/2), sqrt(2)).
    std::int32_t e = std::int32_t((bits >> 23) & 0xFFu) - 127;
    const std::uint32_t mantissa = (bits & 0x7FFFFFu) | 0x3F800000u;
    float mf = 0.0f;
    std::memcpy(&mf, &mantissa, sizeof(mf));
    const bool above = mf > 1.41421356f;
    mf = above ? mf * 0.5f : mf;
    e = above ? e + 1 : e;
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172: the series to s^21.
    const double f = double(mf) - 1.0;
    const double s = f / (2.0 + f);
    const double s2 = s * s;
    double series = 1.0 / 21.0;
    series = series * s2 + 1.0 / 19.0;
    series = series * s2 + 1.0 / 17.0;
    series = series * s2 + 1.0 / 15.0;
    series = series * s2 + 1.0 / 13.0;
    series = series * s2 + 1.0 / 11.0;
    series = series * s2 + 1.0 / 9.0;
    series = series * s2 + 1.0 / 7.0;
    series = series * s2 + 1.0 / 5.0;
    series = series * s2 + 1.0 / 3.0;
    series = series * s2 + 1.0;
    const double log2x = double(e) + 2.0 * s * series * 1.4426950408889634;
    const double t = double(y) * log2x;
    // Lanes out of range (or not numbers) go on with a value in range, their answer unused.
    double tc = t > -160.0 ? t : -160.0;
    tc = tc < 127.0 ? tc : 127.0;
    // 2^t = 2^k * e^(r ln 2), k the whole number nearest t, |r ln 2| <= 0.347: the series to
    // the 13th power. The shift puts k in the low bits of its double.
    const double shifted = tc + 6755399441055744.0;
    const double k = shifted - 6755399441055744.0;
    std::uint64_t kBits = 0;
    std::memcpy(&kBits, &shifted, sizeof(kBits));
    const double z = (tc - k) * 0.6931471805599453;
    double exp = 1.0 / 6227020800.0;
    exp = exp * z + 1.0 / 479001600.0;
    exp = exp * z + 1.0 / 39916800.0;
    exp = exp * z + 1.0 / 3628800.0;
    exp = exp * z + 1.0 / 362880.0;
    exp = exp * z + 1.0 / 40320.0;
    exp = exp * z + 1.0 / 5040.0;
    exp = exp * z + 1.0 / 720.0;
    exp = exp * z + 1.0 / 120.0;
    exp = exp * z + 1.0 / 24.0;
    exp = exp * z + 1.0 / 6.0;
    exp = exp * z + 0.5;
    exp = exp * z + 1.0;
    exp = exp * z + 1.0;
    const std::uint64_t scaleBits = ((kBits - 0x4338000000000000u) + 1023u) << 52; // 2^k
    double scale = 0.0;
    std::memcpy(&scale, &scaleBits, sizeof(scale));
    // Results too large for a float become NaN, which fails the test below; results below
    // 2^-160 round to +0 as the true value does, and those in between to the nearest
    // subnormal. The tests are masks of one width each (a double one here, float ones below),
    // without branches, so the loop over lanes stays one vector path.
    const double value = t < 127.0 ? exp * scale : std::numeric_limits<double>::quiet_NaN();
    const float low = float(value * (1.0 - 0x1p-27));
    const float high = float(value * (1.0 + 0x1p-27));
    std::uint32_t yBits = 0;
    std::memcpy(&yBits, &y, sizeof(yBits));
    out = low;
    return bool(int((bits & 0x7FFFFFFFu) >= 0x00800000u) & int((bits >> 23) < 0xFFu) &
                int((yBits & 0x7F800000u) != 0x7F800000u) & int(low == high));
}

// Largest whole exponent PowWholeClose takes.
constexpr int PowWholeMost = 64;

// As PowClose for count lanes of x raised to one whole n in [1, PowWholeMost] (a shininess, a
// square), by repeated squaring in double precision: every product of normal doubles, so the
// value is within 2^-46 of x^n. That closeness lets the test of rounding boundaries be four
// times narrower than PowClose's (2^-29): checked against std::pow for every float x and every
// whole n taken, it answers the library's float wherever it answers, and leaves a quarter as
// many lanes to the library. No log or exp and no divide, so it costs a fraction of PowClose.
// Writes out[l] and close[l] (1 where out[l] is std::pow's result) for each lane.
template <int Count>
inline void PowWholeClose(const float* x, int n, float* out, int* close)
{
    double base[Count], value[Count];
    for (int l = 0; l < Count; ++l) {
        base[l] = double(x[l]);
        value[l] = 1.0;
    }
    // The squares go no higher than the top bit of n: for x < 1 every partial product then
    // stays at or above x^n, so none leaves the normal doubles while x^n is above 2^-160.
    for (int m = n;;) {
        if (m & 1)
            for (int l = 0; l < Count; ++l)
                value[l] *= base[l];
        m >>= 1;
        if (m == 0)
            break;
        for (int l = 0; l < Count; ++l)
            base[l] *= base[l];
    }
    for (int l = 0; l < Count; ++l) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &x[l], sizeof(bits));
        const double v = value[l];
        const float low = float(v * (1.0 - 0x1p-29));
        const float high = float(v * (1.0 + 0x1p-29));
        // Below 2^-160 the true value rounds to +0; from 2^127 on it may leave the floats.
        const int tiny = int(v < 0x1p-160);
        out[l] = tiny ? 0.0f : low;
        close[l] = int((bits & 0x7FFFFFFFu) >= 0x00800000u) & int((bits >> 23) < 0xFFu) &
                   int(v < 0x1p127) & (tiny | int(low == high));
    }
}

} // namespace Cg::OpMath
