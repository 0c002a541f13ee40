// BlockExecutor's derivatives and texture lookups with a level of detail of their own (bias,
// explicit level, explicit gradients).
#include "Cg/Executor.h"

#include <algorithm>
#include <cmath>

namespace Cg {

namespace {

constexpr int Q = D3d9::ShaderRunner::Lanes; // lanes of a 2 x 2 block
constexpr int W = BlockExecutor::Wide;        // slot stride: slots are kept lane by lane

} // namespace

void BlockExecutor::Derivative(const Instruction& i, int first, int count)
{
    float* s = mSlots.data();
    // Lane = x + 2 * y within each block: the horizontal neighbour differs in bit 0, the
    // vertical one in bit 1. Only whole blocks running in step have neighbours.
    const int bit = i.op == Op::Ddx ? 1 : 2;
    const bool whole = mBlock && count % Q == 0 && first % Q == 0;
    for (int base = first & ~(Q - 1); base < first + count; base += Q) {
        float a[Q];
        for (int lane = 0; lane < Q; ++lane) {
            a[lane] = s[i.a * W + base + lane];
        }
        for (int lane = 0; lane < Q; ++lane) {
            const int at = base + lane;
            if (at < first || at >= first + count) {
                continue;
            }
            s[i.d * W + at] = whole ? a[lane | bit] - a[lane & ~bit] : 0.0f;
        }
    }
}

void BlockExecutor::SampleDetail(const Instruction& i, int first, int count)
{
    float* s = mSlots.data();
    const int n = i.c;
    const bool whole = mBlock && count % Q == 0 && first % Q == 0;
    for (int base = first & ~(Q - 1); base < first + count; base += Q) {
        float coords[Q][4];
        float extra[Q] = {};          // bias or level
        float dx[Q][4] = {};
        float dy[Q][4] = {};
        for (int lane = 0; lane < Q; ++lane) {
            const int at = base + lane;
            const int from = at >= first && at < first + count ? at : first;
            for (int k = 0; k < 4; ++k) {
                coords[lane][k] = k < n ? s[(i.a + k) * W + from] : (k == 3 ? 1.0f : 0.0f);
                if (k < n && i.op == Op::TexGrad) {
                    dx[lane][k] = s[(i.a + n + k) * W + from];
                    dy[lane][k] = s[(i.a + 2 * n + k) * W + from];
                }
            }
            extra[lane] = i.op == Op::TexGrad ? 0.0f : s[(i.a + n) * W + from];
        }
        float rgba[Q][4];
        for (auto& texel : rgba) {
            texel[0] = texel[1] = texel[2] = 0.0f;
            texel[3] = 1.0f;
        }
        if (mFetch && size_t(i.b) < mProgram.samplers.size()) {
            const SamplerBinding& sampler = mProgram.samplers[size_t(i.b)];
            const D3d9::TextureKind kind = DeviceKindOf(sampler.kind);
            if (i.op == Op::TexLod) {
                mFetch->FetchLevel(sampler.unit, kind, coords, n, extra, rgba);
            } else if (i.op == Op::TexBias && !whole) {
                // No neighbours to difference: the most detailed level, as for Tex.
                mFetch->Fetch(sampler.unit, kind, coords, n, false, rgba);
            } else {
                // The device derives the level from a 2 x 2 block: give each lane a block of its
                // own whose neighbours lie one gradient away.
                for (int lane = 0; lane < Q; ++lane) {
                    float gx[4] = {};
                    float gy[4] = {};
                    if (i.op == Op::TexGrad) {
                        std::copy(dx[lane], dx[lane] + 4, gx);
                        std::copy(dy[lane], dy[lane] + 4, gy);
                    } else {
                        // The block's own differences, scaled by 2^bias (bias kept to a range
                        // where the scale stays finite).
                        const float bias = std::isfinite(extra[lane]) ? extra[lane] : 0.0f;
                        const float scale = std::exp2(std::clamp(bias, -60.0f, 60.0f));
                        for (int k = 0; k < n; ++k) {
                            gx[k] = (coords[1][k] - coords[0][k]) * scale;
                            gy[k] = (coords[2][k] - coords[0][k]) * scale;
                        }
                    }
                    float quad[Q][4];
                    for (int k = 0; k < 4; ++k) {
                        quad[0][k] = coords[lane][k];
                        quad[1][k] = coords[lane][k] + gx[k];
                        quad[2][k] = coords[lane][k] + gy[k];
                        quad[3][k] = coords[lane][k] + gx[k] + gy[k];
                    }
                    float texels[Q][4];
                    mFetch->Fetch(sampler.unit, kind, quad, n, true, texels);
                    std::copy(texels[0], texels[0] + 4, rgba[lane]);
                }
            }
        }
        for (int lane = 0; lane < Q; ++lane) {
            const int at = base + lane;
            if (at < first || at >= first + count) {
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                s[(i.d + k) * W + at] = rgba[lane][k];
            }
        }
    }
}

} // namespace Cg
