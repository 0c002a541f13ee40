#pragma once
// Scalar functions of the instructions that need more than one library call; both executors use
// them so the two agree.

#include <cmath>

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

} // namespace Cg::OpMath
