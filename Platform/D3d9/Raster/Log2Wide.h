#pragma once
// The base-2 logarithm of sixteen floats at once, bit for bit what the C library's log2f gives:
// the same steps (a table of sixteen subintervals of the mantissa, a polynomial in double
// precision with the same fused multiply-adds), run in AVX-512 vectors. Used by the Sampler for
// the levels of detail of many blocks at once; each block has a footprint of its own.

namespace D3d9::Raster {

class Log2Wide {
public:
    static constexpr int Lanes = 16;

    // True on the AVX-512 path (InstructionPath) where the steps give what std::log2 gives on a
    // sample of inputs checked once (every kind of input where a logarithm differing in its
    // rounding would show).
    static bool Usable();

    // out[l] = std::log2(in[l]) for positive finite in[l] (normal or subnormal); anything else
    // gives an unspecified value. Only where Usable().
    static void Run(const float* in, float* out);
};

} // namespace D3d9::Raster
