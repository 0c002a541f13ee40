/*
 * Turns shaded pixels into writes to the bound colour target and depth-stencil surface, following
 * the device's render states. The constructor reads the states once and decides whether the fast
 * path applies: a 32-bit BGRA target, 24-bit depth or none, no alpha test, stencil or blend, and
 * all channels written. Write and WriteBlock run the alpha test, then depth and stencil, then
 * colour. The block and run forms reach vector copies on the fast path and fall back to per-pixel
 * DepthStencil and Color otherwise. Every copy quantises and rounds as the per-pixel code does.
 */
#include "D3d9/Raster/PixelPipeline.h"

#include "D3d9/Formats.h"
#include "D3d9/Raster/Texel.h"
#include "D3d9/Raster/Unaligned.h"
#include "D3d9/Raster/WideKernel.h"
#include "D3d9/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace D3d9::Raster {
namespace {

// Any function outside the listed ones, D3DCMP_ALWAYS among them, passes.
bool Test(DWORD func, std::uint32_t value, std::uint32_t reference)
{
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;
    }
}

// Depth as the format stores it, and the stencil bits; the same rounding as the clear uses.
std::uint32_t Quantise(float z, D3DFORMAT format)
{
    // NaN counts as depth 0 and other values are clamped to [0, 1] before scaling. For a 24-bit
    // format, 0.5 gives 8388607.5 + 0.5, truncated to 8388608.
    z = std::isnan(z) ? 0.0f : std::clamp(z, 0.0f, 1.0f);
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return std::uint32_t(double(z) * 65535.0 + 0.5);
    case D3DFMT_D15S1: return std::uint32_t(double(z) * 32767.0 + 0.5);
    case D3DFMT_D32: return std::uint32_t(double(z) * 4294967295.0);
    case D3DFMT_D32F_LOCKABLE: {
        std::uint32_t bits;
        std::memcpy(&bits, &z, 4); // positive floats order like their bits
        return bits;
    }
    default: return std::uint32_t(double(z) * 16777215.0 + 0.5);
    }
}

void ReadDepth(const BYTE* p, D3DFORMAT format, std::uint32_t& depth, std::uint32_t& stencil)
{
    stencil = 0;
    // Depth and stencil share one stored word. D15S1 keeps depth in the upper 15 bits and stencil
    // in bit 0; the 24-bit formats keep depth in the upper 24 bits and stencil in the low 8 bits
    // (4 for D24X4S4).
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: depth = Load<WORD>(p); break;
    case D3DFMT_D15S1:
        depth = Load<WORD>(p) >> 1;
        stencil = Load<WORD>(p) & 1;
        break;
    case D3DFMT_D32:
    case D3DFMT_D32F_LOCKABLE: depth = Load<std::uint32_t>(p); break;
    default: {
        const std::uint32_t v = Load<std::uint32_t>(p);
        depth = v >> 8;
        stencil = v & (format == D3DFMT_D24X4S4 ? 0x0F : 0xFF);
        break;
    }
    }
}

// One 8-bit channel of a packed colour as 0 to 1: 255 gives 1.0f.
float Channel(DWORD color, int shift) { return float((color >> shift) & 0xFF) / 255.0f; }

} // namespace

PixelPipeline::PixelPipeline(const DeviceState& state)
{
    const auto& rs = state.RenderStates;
    if (auto* target = static_cast<Surface*>(state.RenderTargets[0].Get())) {
        const D3DSURFACE_DESC& desc = target->Desc();
        // The target is used only when its format can be both written and read, since blending and
        // partial write masks read the old colour back.
        if (Texel::CanWrite(desc.Format) && Texel::CanRead(desc.Format)) {
            mTarget = target->Bits();
            mPitch = target->Pitch();
            mFormat = desc.Format;
            mBytes = Texel::Bytes(desc.Format);
            mWidth = int(desc.Width);
            mHeight = int(desc.Height);
            // Float targets skip the 0 to 1 clamp in Color.
            mFloatTarget = desc.Format == D3DFMT_R16F || desc.Format == D3DFMT_G16R16F ||
                           desc.Format == D3DFMT_A16B16G16R16F || desc.Format == D3DFMT_R32F ||
                           desc.Format == D3DFMT_G32R32F || desc.Format == D3DFMT_A32B32G32R32F;
        }
    }
    auto* depth = static_cast<Surface*>(state.DepthStencil.Get());
    // A depth-stencil surface smaller than the target is not used at all (the device refuses
    // such draws with depth testing on; with only stencil on, it would be read out of bounds).
    if (depth && (int(depth->Desc().Width) < mWidth || int(depth->Desc().Height) < mHeight))
        depth = nullptr;
    // The depth test needs a depth format and ZENABLE on; the stencil branch below needs a format
    // with stencil bits.
    if (depth && Formats::IsDepth(depth->Desc().Format) && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
        mDepth = depth->Bits();
        mDepthPitch = depth->Pitch();
        mDepthFormat = depth->Desc().Format;
        mDepthBytes = Formats::Layout(mDepthFormat).BitsPerPixel / 8;
        const UINT stencilBits = Formats::Layout(mDepthFormat).StencilBits;
        // With 8 stencil bits the maximum is 255; the reference and masks below are cut to that
        // width.
        mStencilMax = stencilBits ? (1u << stencilBits) - 1 : 0;
        mDepthTest = true;
        mDepthWrite = rs[D3DRS_ZWRITEENABLE] != FALSE;
        mDepthFunc = rs[D3DRS_ZFUNC];
        mStencil = rs[D3DRS_STENCILENABLE] != FALSE && stencilBits > 0;
    } else if (depth && Formats::IsDepth(depth->Desc().Format) &&
               rs[D3DRS_STENCILENABLE] != FALSE &&
               Formats::Layout(depth->Desc().Format).StencilBits > 0) {
        // Stencil without depth testing still needs the surface.
        mDepth = depth->Bits();
        mDepthPitch = depth->Pitch();
        mDepthFormat = depth->Desc().Format;
        mDepthBytes = Formats::Layout(mDepthFormat).BitsPerPixel / 8;
        mStencilMax = (1u << Formats::Layout(mDepthFormat).StencilBits) - 1;
        mStencil = true;
    }
    mTwoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != FALSE;
    mFront = {rs[D3DRS_STENCILFUNC], rs[D3DRS_STENCILFAIL], rs[D3DRS_STENCILZFAIL],
              rs[D3DRS_STENCILPASS]};
    mBack = {rs[D3DRS_CCW_STENCILFUNC], rs[D3DRS_CCW_STENCILFAIL], rs[D3DRS_CCW_STENCILZFAIL],
             rs[D3DRS_CCW_STENCILPASS]};
    mStencilRef = rs[D3DRS_STENCILREF] & mStencilMax;
    mStencilMask = rs[D3DRS_STENCILMASK] & mStencilMax;
    mStencilWriteMask = rs[D3DRS_STENCILWRITEMASK] & mStencilMax;
    mAlphaTest = rs[D3DRS_ALPHATESTENABLE] != FALSE;
    mAlphaFunc = rs[D3DRS_ALPHAFUNC];
    mAlphaRef = rs[D3DRS_ALPHAREF] & 0xFF;
    mBlend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    mSeparateAlpha = rs[D3DRS_SEPARATEALPHABLENDENABLE] != FALSE;
    mSrc = rs[D3DRS_SRCBLEND];
    mDest = rs[D3DRS_DESTBLEND];
    mOp = rs[D3DRS_BLENDOP];
    mSrcAlpha = mSeparateAlpha ? rs[D3DRS_SRCBLENDALPHA] : mSrc;
    mDestAlpha = mSeparateAlpha ? rs[D3DRS_DESTBLENDALPHA] : mDest;
    mOpAlpha = mSeparateAlpha ? rs[D3DRS_BLENDOPALPHA] : mOp;
    const DWORD factor = rs[D3DRS_BLENDFACTOR];
    // The factor is packed as ARGB, red in bits 16 to 23 and alpha in 24 to 31; mBlendFactor holds
    // it in R, G, B, A order like colours.
    mBlendFactor[0] = Channel(factor, 16);
    mBlendFactor[1] = Channel(factor, 8);
    mBlendFactor[2] = Channel(factor, 0);
    mBlendFactor[3] = Channel(factor, 24);
    mWriteMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    const bool depth24 = mDepthFormat == D3DFMT_D24S8 || mDepthFormat == D3DFMT_D24X8 ||
                         mDepthFormat == D3DFMT_D24X4S4 || mDepthFormat == D3DFMT_D24FS8;
    // The depth function as the comparisons whose outcome passes (all ones) or fails (0).
    const bool less = Test(mDepthFunc, 0, 1), equal = Test(mDepthFunc, 1, 1),
               greater = Test(mDepthFunc, 1, 0);
    // The vector depth tests use these instead of a switch. LESSEQUAL gives all ones for less and
    // equal and 0 for greater, and ALWAYS or an unknown function gives all ones for all three.
    mOnLess = less ? -1 : 0;
    mOnEqual = equal ? -1 : 0;
    mOnGreater = greater ? -1 : 0;
    // The block code on this path reads and writes depth as four-byte words with depth in the
    // upper 24 bits, which the 24-bit formats give.
    mSimple = mTarget && (mFormat == D3DFMT_A8R8G8B8 || mFormat == D3DFMT_X8R8G8B8) &&
              !mAlphaTest && !mStencil && !mBlend && mWriteMask == 0xF &&
              (!mDepth || (depth24 && mDepthTest));
    // Hidden and FarthestDepth read those four-byte words, and only LESS and LESSEQUAL reject
    // every pixel deeper than the farthest stored value. With stencil on, a rejected pixel could
    // still change the stencil.
    mRejectsByFarthest = mTarget && mDepth && depth24 && mDepthTest && !mStencil &&
                         (mDepthFunc == D3DCMP_LESS || mDepthFunc == D3DCMP_LESSEQUAL);
}

VL_WIDE_INLINE
std::uint32_t PixelPipeline::FarthestDepthWide(int x0, int y0, int x1, int y1) const
{
    // The largest stored word holds the largest depth: depth is its top 24 bits.
    std::uint32_t farthest = 0;
    // Covers [x0, x1) x [y0, y1) and reads every word, stencil byte included; an empty rectangle
    // gives 0.
    for (int y = y0; y < y1; ++y) {
        const BYTE* row = mDepth + std::size_t(y) * mDepthPitch + std::size_t(x0) * 4;
        for (int x = 0; x < x1 - x0; ++x)
            farthest = std::max(farthest, Load<std::uint32_t>(row + std::size_t(x) * 4));
    }
    return farthest >> 8;
}

std::uint32_t PixelPipeline::FarthestDepth(int x0, int y0, int x1, int y1) const
{
    return Wide::Run([&]() VL_WIDE_LAMBDA { return FarthestDepthWide(x0, y0, x1, y1); });
}

std::uint32_t PixelPipeline::StoredDepth(int x, int y) const
{
    // Assumes the four-byte 24-bit layout, as FarthestDepth does.
    return Load<std::uint32_t>(mDepth + std::size_t(y) * mDepthPitch + std::size_t(x) * 4) >> 8;
}

bool PixelPipeline::Hidden(float nearest, std::uint32_t farthest) const
{
    // A NaN depth is never reported hidden, so it goes through the per-pixel tests.
    if (std::isnan(nearest))
        return false;
    // A pixel passes LESS when its quantised depth is below the stored one, LESSEQUAL when not
    // above; one step of margin besides.
    const std::uint32_t incoming = Quantise(nearest, mDepthFormat);
    // With LESSEQUAL and a farthest stored depth of 1000, an incoming 1001 still counts as visible
    // and 1002 as hidden. With LESS, 1001 is hidden, while 1000, which would fail anyway, is kept.
    return incoming > farthest + (mDepthFunc == D3DCMP_LESSEQUAL ? 1 : 0);
}

namespace {

// The channels a program leaves out: colour 0, alpha 1.
constexpr float Defaults[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// As Texel::Write stores an 8-bit channel after the pipeline's clamp.
inline BYTE Unorm8(float value)
{
    const float v = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
    // 0.5 gives 127.5 + 0.5, truncated to 128; NaN stores 0.
    return BYTE(DWORD(v * 255.0f + 0.5f));
}

#if defined(__SSE2__)
// Unorm8 of four lanes' colours packed as 8-bit BGRA pixels (alpha 255 unless the target keeps
// it): NaN reads 0 (max takes the second operand then), clamp, round.
inline __m128i PackUnorm8(const float* color, int stride, int components, bool keepAlpha)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    __m128i channel[4];
    for (int k = 0; k < 4; ++k) {
        const __m128 v = k < components ? _mm_loadu_ps(color + std::ptrdiff_t(k) * stride)
                                        : _mm_set1_ps(Defaults[k]);
        const __m128 clamped = _mm_min_ps(_mm_max_ps(v, zero), one);
        // Truncation after adding one half rounds as Unorm8 does.
        channel[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, scale), half));
    }
    if (!keepAlpha)
        channel[3] = _mm_set1_epi32(255);
    // Blue goes to the lowest byte, then green, red and alpha: the B, G, R, A byte order that
    // Color's fast path writes.
    return _mm_or_si128(_mm_or_si128(channel[2], _mm_slli_epi32(channel[1], 8)),
                        _mm_or_si128(_mm_slli_epi32(channel[0], 16), _mm_slli_epi32(channel[3], 24)));
}
#endif

} // namespace

bool PixelPipeline::DepthStencilSimple(int x, int y, float z) const
{
    if (!mDepth)
        return true;
    // Reached only on the fast path. The packed store keeps the low stencil byte and puts the
    // quantised depth above it.
    BYTE* d = mDepth + std::size_t(y) * mDepthPitch + std::size_t(x) * 4;
    const std::uint32_t stored = Load<std::uint32_t>(d);
    const std::uint32_t incoming = Quantise(z, mDepthFormat);
    if (!Test(mDepthFunc, incoming, stored >> 8))
        return false;
    if (mDepthWrite) {
        // A NaN depth quantises to 0 for the test but is stored through Formats::WriteDepthStencil
        // rather than the packed store.
        if (std::isnan(z))
            Formats::WriteDepthStencil(d, mDepthFormat, true, std::clamp(z, 0.0f, 1.0f), false, 0);
        else
            Store<std::uint32_t>(d, (stored & 0xFF) | (incoming << 8));
    }
    return true;
}

bool PixelPipeline::DepthStencil(int x, int y, float z, bool front) const
{
    if (mSimple)
        return DepthStencilSimple(x, y, z);
    if (!mDepth)
        return true;
    BYTE* d = mDepth + std::size_t(y) * mDepthPitch + std::size_t(x) * mDepthBytes;
    std::uint32_t depth, stencil;
    ReadDepth(d, mDepthFormat, depth, stencil);
    // The back settings apply only with two-sided stencil and a back-facing primitive.
    const StencilSide& side = (mTwoSided && !front) ? mBack : mFront;
    bool stencilPass = true;
    if (mStencil)
        stencilPass = Compare(side.Func, mStencilRef & mStencilMask, stencil & mStencilMask);
    const std::uint32_t incoming = Quantise(z, mDepthFormat);
    // When stencil fails, the depth comparison is skipped. The operation is then Fail and passed
    // stays false.
    const bool depthPass = !mDepthTest || !stencilPass || Compare(mDepthFunc, incoming, depth);
    if (mStencil) {
        const DWORD op = !stencilPass ? side.Fail : !depthPass ? side.DepthFail : side.Pass;
        const std::uint32_t updated = StencilOp(op, stencil);
        if (updated != stencil) {
            // Bits outside the write mask keep their stored value: stored 0x0F incremented to 0x10
            // under a write mask of 0x0F writes 0. Nothing is written when the operation leaves
            // the value as it was.
            const std::uint32_t written =
                (stencil & ~mStencilWriteMask) | (updated & mStencilWriteMask);
            Formats::WriteDepthStencil(d, mDepthFormat, false, 0.0f, true, written);
        }
    }
    const bool passed = stencilPass && depthPass;
    // Depth is written only for pixels that pass both tests, only with depth testing on, and
    // clamped to [0, 1].
    if (passed && mDepthTest && mDepthWrite)
        Formats::WriteDepthStencil(d, mDepthFormat, true, std::clamp(z, 0.0f, 1.0f), false, 0);
    return passed;
}

void PixelPipeline::Color(int x, int y, const float color[4]) const
{
    if (mSimple) {
        // Fast-path pixels are four bytes in B, G, R, A order; an X8R8G8B8 target always gets 255
        // in its unused byte.
        BYTE* p = mTarget + std::size_t(y) * mPitch + std::size_t(x) * 4;
        p[0] = Unorm8(color[2]);
        p[1] = Unorm8(color[1]);
        p[2] = Unorm8(color[0]);
        p[3] = mFormat == D3DFMT_A8R8G8B8 ? Unorm8(color[3]) : BYTE(255);
        return;
    }
    if (mWriteMask == 0)
        return;
    BYTE* p = mTarget + std::size_t(y) * mPitch + std::size_t(x) * mBytes;
    float source[4];
    for (int k = 0; k < 4; ++k)
        source[k] = mFloatTarget ? color[k]
                                 : std::clamp(std::isnan(color[k]) ? 0.0f : color[k], 0.0f, 1.0f);
    float dest[4];
    // The old colour is read only when blending or when some channel is masked out, the two cases
    // that use it.
    const bool needDest = mBlend || mWriteMask != 0xF;
    if (needDest)
        Texel::Read(p, 0, mFormat, 0, 0, dest);
    float out[4];
    if (mBlend)
        Blend(source, dest, out);
    else
        std::copy(source, source + 4, out);
    // Write-mask bit k guards channel k in R, G, B, A order: a mask of 0x7 keeps the stored alpha.
    if (mWriteMask != 0xF)
        for (int k = 0; k < 4; ++k)
            if (!(mWriteMask & (1u << k)))
                out[k] = dest[k];
    Texel::Write(p, mFormat, out);
}

bool PixelPipeline::Write(int x, int y, float z, bool front, const float color[4]) const
{
    // The alpha test runs first, so a pixel it rejects leaves the depth-stencil surface untouched.
    if (mAlphaTest && !AlphaPasses(color[3]))
        return false;
    if (!DepthStencil(x, y, z, front))
        return false;
    Color(x, y, color);
    return true;
}

#if defined(__SSE2__)
// Inlined always, as ColorSimpleBlock: small primitives call them block by block.
inline __attribute__((always_inline)) unsigned
PixelPipeline::DepthWholeBlock(int x, int y, unsigned mask, const float z[4]) const
{
    // DepthStencilSimple for the four pixels at once: two rows of two pixels, each row one
    // 8-byte load and store.
    const __m128 depth = _mm_loadu_ps(z);
    // Any NaN depth sends the whole block to the per-pixel path, where DepthStencilSimple stores
    // it through Formats.
    if (_mm_movemask_ps(_mm_cmpunord_ps(depth, depth)))
        return DepthStencilLanes(x, y, mask, z, true);
    // Lane l stands for pixel (l & 1, l >> 1). covered is all ones in the lanes whose mask bit is
    // set.
    const __m128i lanes = _mm_set_epi32(8, 4, 2, 1);
    const __m128i covered =
        _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(mask)), lanes), lanes);
    // Quantise: the depth clamped to 0..1 times 2^24 - 1 in double precision (exact), plus one
    // half, truncated.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(depth, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128d scale = _mm_set1_pd(16777215.0), half = _mm_set1_pd(0.5);
    const __m128i low =
        _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(clamped), scale), half));
    const __m128i high = _mm_cvttpd_epi32(
        _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(clamped, clamped)), scale), half));
    // Lanes 0 and 1 come from the low pair and 2 and 3 from the high pair, matching the row order
    // of the stored values.
    const __m128i incoming = _mm_unpacklo_epi64(low, high);
    BYTE* row0 = mDepth + std::size_t(y) * mDepthPitch + std::size_t(x) * 4;
    BYTE* row1 = row0 + mDepthPitch;
    // Both rows are read as eight bytes even in uncovered lanes. TestBlock calls this only for
    // blocks inside the target, and the constructor drops depth surfaces smaller than the target.
    const __m128i stored =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1)));
    // 24-bit values compare the same signed: the function as its three outcomes.
    const __m128i reference = _mm_srli_epi32(stored, 8);
    const __m128i less = _mm_cmplt_epi32(incoming, reference);
    const __m128i greater = _mm_cmpgt_epi32(incoming, reference);
    const __m128i equal = _mm_cmpeq_epi32(incoming, reference);
    const __m128i pass = _mm_and_si128(
        covered, _mm_or_si128(_mm_or_si128(_mm_and_si128(less, _mm_set1_epi32(mOnLess)),
                                           _mm_and_si128(greater, _mm_set1_epi32(mOnGreater))),
                              _mm_and_si128(equal, _mm_set1_epi32(mOnEqual))));
    const unsigned passed = unsigned(_mm_movemask_ps(_mm_castsi128_ps(pass)));
    if (passed && mDepthWrite) {
        const __m128i written =
            _mm_or_si128(_mm_and_si128(stored, _mm_set1_epi32(0xFF)), _mm_slli_epi32(incoming, 8));
        // Lanes that fail or are uncovered take their stored word, so the two-row store rewrites
        // them unchanged.
        const __m128i merged =
            _mm_or_si128(_mm_and_si128(pass, written), _mm_andnot_si128(pass, stored));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row0), merged);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row1), _mm_unpackhi_epi64(merged, merged));
    }
    return passed;
}

unsigned PixelPipeline::DepthPartBlock(int x, int y, unsigned mask, const float z[4]) const
{
    // Used for blocks reaching past the right or bottom edge. Only covered lanes are read and
    // written, so lanes outside the surface stay untouched as long as the mask leaves them out.
    if (std::isnan(z[0]) || std::isnan(z[1]) || std::isnan(z[2]) || std::isnan(z[3]))
        return DepthStencilLanes(x, y, mask, z, true);
    // The block's four depths together: the stored values of both rows, the incoming ones
    // quantised as Quantise does, one comparison choice for the four.
    auto at = [&](int lane) {
        return mDepth + std::size_t(y + (lane >> 1)) * mDepthPitch +
               std::size_t(x + (lane & 1)) * 4;
    };
    // Uncovered lanes keep stored 0; the mask drops their results below.
    std::uint32_t stored[4] = {}, incoming[4], reference[4];
    for (int lane = 0; lane < 4; ++lane) {
        if (mask & (1u << lane))
            stored[lane] = Load<std::uint32_t>(at(lane));
        const float clamped = std::clamp(z[lane], 0.0f, 1.0f);
        incoming[lane] = std::uint32_t(double(clamped) * 16777215.0 + 0.5);
        reference[lane] = stored[lane] >> 8;
    }
    unsigned pass = 0;
    switch (mDepthFunc) {
#define VL_DEPTH_CASE(func, test)                                                                \
    case func:                                                                                   \
        for (int lane = 0; lane < 4; ++lane)                                                     \
            pass |= unsigned(incoming[lane] test reference[lane]) << lane;                       \
        break
        VL_DEPTH_CASE(D3DCMP_LESS, <);
        VL_DEPTH_CASE(D3DCMP_EQUAL, ==);
        VL_DEPTH_CASE(D3DCMP_LESSEQUAL, <=);
        VL_DEPTH_CASE(D3DCMP_GREATER, >);
        VL_DEPTH_CASE(D3DCMP_NOTEQUAL, !=);
        VL_DEPTH_CASE(D3DCMP_GREATEREQUAL, >=);
#undef VL_DEPTH_CASE
    case D3DCMP_NEVER: pass = 0; break;
    // ALWAYS and unknown functions pass all four lanes, as Test does.
    default: pass = 0xF; break;
    }
    const unsigned passed = mask & pass;
    if (mDepthWrite)
        for (int lane = 0; lane < 4; ++lane)
            if (passed & (1u << lane))
                Store<std::uint32_t>(at(lane), (stored[lane] & 0xFF) | (incoming[lane] << 8));
    return passed;
}

inline __attribute__((always_inline)) void
PixelPipeline::ColorSimpleBlock(int x, int y, unsigned mask, const float* color, int stride,
                                int components) const
{
    // Alpha is kept only for A8R8G8B8; X8R8G8B8 gets 255.
    __m128i pixels = PackUnorm8(color, stride, components, mFormat == D3DFMT_A8R8G8B8);
    BYTE* row0 = mTarget + std::size_t(y) * mPitch + std::size_t(x) * 4;
    // A block reaching past the target's edge is stored lane by lane, covered lanes only.
    if (x + 2 > mWidth || y + 2 > mHeight) {
        alignas(16) std::uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), pixels);
        for (int lane = 0; lane < 4; ++lane)
            if (mask & (1u << lane))
                Store<std::uint32_t>(row0 + std::size_t(lane >> 1) * mPitch +
                                         std::size_t(lane & 1) * 4,
                                     lanes[lane]);
        return;
    }
    // Two rows of two pixels, each one 8-byte store; pixels outside the mask keep their colour.
    BYTE* row1 = row0 + mPitch;
    if (mask != 0xF) {
        const __m128i lanes = _mm_set_epi32(8, 4, 2, 1);
        // keep is all ones in the lanes whose mask bit is clear; those lanes take the old pixels,
        // which are read back from both rows first.
        const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(mask)), lanes),
                                             _mm_setzero_si128());
        const __m128i old =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1)));
        pixels = _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, pixels));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row0), pixels);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row1), _mm_unpackhi_epi64(pixels, pixels));
}
namespace {

// Four blocks side by side as the lanes of one vector, lane 4 * b + (dx + 2 * dy) for pixel
// (dx, dy) of block b, and the two pixel rows of their eight columns.
using Lanes16 = std::int32_t __attribute__((vector_size(16 * sizeof(std::int32_t))));
using Words16 = std::uint32_t __attribute__((vector_size(16 * sizeof(std::uint32_t))));
using Words8 = std::uint32_t __attribute__((vector_size(8 * sizeof(std::uint32_t))));
using Floats16 = float __attribute__((vector_size(16 * sizeof(float))));
using Doubles16 = double __attribute__((vector_size(16 * sizeof(double))));

// The lanes of four blocks from the 8-pixel rows holding them, and back. (Vectors pass by
// reference: these are inlined into the wide kernels, whatever the baseline's vector size.)
inline void BlockLanes(const BYTE* row0, const BYTE* row1, Words16& lanes)
{
    Words8 top, bottom;
    std::memcpy(&top, row0, sizeof(top));
    std::memcpy(&bottom, row1, sizeof(bottom));
    // Block b covers columns 2b and 2b + 1, so its lanes are top[2b], top[2b + 1], bottom[2b] and
    // bottom[2b + 1]. Block 0 takes indices 0, 1, 8 and 9 of the joined rows.
    lanes = __builtin_shufflevector(top, bottom, 0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7,
                                    14, 15);
}

inline void StoreRows(BYTE* row0, BYTE* row1, const Words16& lanes)
{
    // The inverse of BlockLanes: the top row gathers lanes 0 and 1 of each block, and the bottom
    // row lanes 2 and 3.
    const Words8 top = __builtin_shufflevector(lanes, lanes, 0, 1, 4, 5, 8, 9, 12, 13);
    const Words8 bottom = __builtin_shufflevector(lanes, lanes, 2, 3, 6, 7, 10, 11, 14, 15);
    std::memcpy(row0, &top, sizeof(top));
    std::memcpy(row1, &bottom, sizeof(bottom));
}

// Lane l's bit: 1 << l.
constexpr Lanes16 LaneBits = {1 << 0,  1 << 1,  1 << 2,  1 << 3,  1 << 4,  1 << 5,
                              1 << 6,  1 << 7,  1 << 8,  1 << 9,  1 << 10, 1 << 11,
                              1 << 12, 1 << 13, 1 << 14, 1 << 15};

// The bits of the lanes set (all ones, or any bit of 1 << l) in lanes.
inline unsigned LaneMask(const Lanes16& lanes)
{
    using Lanes8 = std::int32_t __attribute__((vector_size(8 * sizeof(std::int32_t))));
    using Lanes4 = std::int32_t __attribute__((vector_size(4 * sizeof(std::int32_t))));
    // The lane bits are distinct, so OR-folding sixteen lanes to eight, four and one collects one
    // bit per set lane.
    const Lanes16 bits = lanes & LaneBits;
    const Lanes8 half = __builtin_shufflevector(bits, bits, 0, 1, 2, 3, 4, 5, 6, 7) |
                        __builtin_shufflevector(bits, bits, 8, 9, 10, 11, 12, 13, 14, 15);
    const Lanes4 quarter = __builtin_shufflevector(half, half, 0, 1, 2, 3) |
                           __builtin_shufflevector(half, half, 4, 5, 6, 7);
    return unsigned(quarter[0] | quarter[1] | quarter[2] | quarter[3]);
}

// The four blocks' masks side by side (block b's at bit 4 * b), and back.
inline unsigned JoinMasks(const unsigned* masks)
{
    // Masks of 0xF, 0x3, 0 and 0x8 join to 0x803F.
    return masks[0] | (masks[1] << 4) | (masks[2] << 8) | (masks[3] << 12);
}

inline void SplitMasks(unsigned joined, unsigned* masks)
{
    for (int b = 0; b < 4; ++b)
        masks[b] = (joined >> (4 * b)) & 0xF;
}

// The lanes of a joined mask: all ones where it holds the pixel.
inline void Covered(unsigned joined, Lanes16& covered)
{
    // A vector comparison gives all ones in true lanes and 0 elsewhere.
    covered = ((Lanes16{} + int(joined)) & LaneBits) != 0;
}

} // namespace

VL_WIDE_INLINE
int PixelPipeline::DepthWholeBlocksWide(int x, int y, int count, unsigned* masks,
                                        const float* z) const
{
    // DepthWholeBlock for sixteen pixels at once: two rows of eight pixels, each row one
    // 32-byte load and store.
    const Lanes16 onLess = Lanes16{} + mOnLess, onEqual = Lanes16{} + mOnEqual,
                  onGreater = Lanes16{} + mOnGreater;
    const Floats16 zero = {}, one = zero + 1.0f;
    int done = 0;
    // Blocks go in groups of four, side by side from x and two pixels wide each. The count done is
    // returned so the caller handles the rest: fewer than four blocks, or every block from the
    // first group with a NaN depth.
    for (; done + 4 <= count; done += 4) {
        Floats16 depth;
        // Four depths per block, in block order: the same lane order BlockLanes gives.
        std::memcpy(&depth, z + 4 * done, sizeof(depth));
        if (LaneMask(depth != depth))
            break; // NaN: block by block
        // Quantise as DepthWholeBlock does: clamped, scaled in double precision, rounded.
        const Floats16 clamped = depth < zero ? zero : depth > one ? one : depth;
        const Doubles16 scaled = __builtin_convertvector(clamped, Doubles16) * 16777215.0 + 0.5;
        const Lanes16 incoming = __builtin_convertvector(scaled, Lanes16);
        BYTE* row0 = mDepth + std::size_t(y) * mDepthPitch + std::size_t(x + 2 * done) * 4;
        BYTE* row1 = row0 + mDepthPitch;
        Words16 stored;
        BlockLanes(row0, row1, stored);
        const Lanes16 reference = Lanes16(stored >> 8);
        const unsigned joined = JoinMasks(masks + done);
        Lanes16 covered;
        Covered(joined, covered);
        const Lanes16 pass =
            covered &
            (((incoming < reference) & onLess) | ((incoming > reference) & onGreater) |
             ((incoming == reference) & onEqual));
        const unsigned passed = LaneMask(pass);
        // Each block's mask is replaced by the pixels that passed.
        SplitMasks(passed, masks + done);
        if (mDepthWrite && passed) {
            const Words16 written = (stored & 0xFFu) | (Words16(incoming) << 8);
            // Failing and uncovered lanes store their old word back, stencil byte included.
            StoreRows(row0, row1, pass ? written : stored);
        }
    }
    return done;
}

int PixelPipeline::DepthWholeBlocks(int x, int y, int count, unsigned* masks,
                                    const float* z) const
{
    return Wide::Run(
        [&]() VL_WIDE_LAMBDA { return DepthWholeBlocksWide(x, y, count, masks, z); });
}

VL_WIDE_INLINE
int PixelPipeline::ColorSimpleBlocksWide(int x, int y, int count, const unsigned* masks,
                                         const float* color, int stride, int components) const
{
    // PackUnorm8 and ColorSimpleBlock for sixteen pixels at once.
    const Floats16 zero = {}, one = zero + 1.0f;
    const bool keepAlpha = mFormat == D3DFMT_A8R8G8B8;
    int done = 0;
    for (; done + 4 <= count; done += 4) {
        Words16 channel[4];
        for (int k = 0; k < 4; ++k) {
            // Components the program does not give take (0, 0, 0, 1), as in PackUnorm8.
            Floats16 v = zero + Defaults[k];
            if (k < components)
                std::memcpy(&v, color + std::ptrdiff_t(k) * stride + 4 * done, sizeof(v));
            // NaN reads 0 (it is not above 0), then clamped and rounded.
            v = v > zero ? v : zero;
            v = v < one ? v : one;
            // The conversion truncates, so adding one half rounds as Unorm8 does: 0.5 gives 128.
            channel[k] = Words16(__builtin_convertvector(v * 255.0f + 0.5f, Lanes16));
        }
        if (!keepAlpha)
            channel[3] = Words16{} + 255u;
        Words16 pixels = channel[2] | (channel[1] << 8) | (channel[0] << 16) | (channel[3] << 24);
        BYTE* row0 = mTarget + std::size_t(y) * mPitch + std::size_t(x + 2 * done) * 4;
        BYTE* row1 = row0 + mPitch;
        const unsigned joined = JoinMasks(masks + done);
        // A fully covered group of four blocks overwrites both rows without reading them.
        if (joined != 0xFFFF) {
            Lanes16 covered;
            Covered(joined, covered);
            Words16 old;
            BlockLanes(row0, row1, old);
            pixels = covered ? pixels : old;
        }
        StoreRows(row0, row1, pixels);
    }
    return done;
}

int PixelPipeline::ColorSimpleBlocks(int x, int y, int count, const unsigned* masks,
                                     const float* color, int stride, int components) const
{
    return Wide::Run([&]() VL_WIDE_LAMBDA {
        return ColorSimpleBlocksWide(x, y, count, masks, color, stride, components);
    });
}
#endif

unsigned PixelPipeline::DepthStencilLanes(int x, int y, unsigned mask, const float z[4],
                                          bool front) const
{
    unsigned passed = 0;
    // Lane l is pixel (x + (l & 1), y + (l >> 1)); each goes through the full per-pixel depth and
    // stencil test.
    for (int lane = 0; lane < 4; ++lane)
        if ((mask & (1u << lane)) && DepthStencil(x + (lane & 1), y + (lane >> 1), z[lane], front))
            passed |= 1u << lane;
    return passed;
}

unsigned PixelPipeline::TestBlock(int x, int y, unsigned mask, const float z[4], bool front) const
{
#if defined(__SSE2__)
    if (mSimple) {
        // On the fast path with no depth surface, every covered pixel passes. Otherwise a block
        // inside the target uses the two-row vector test, and a block at the edge uses the
        // lane-by-lane one.
        if (!mDepth)
            return mask;
        return x + 2 <= mWidth && y + 2 <= mHeight ? DepthWholeBlock(x, y, mask, z)
                                                   : DepthPartBlock(x, y, mask, z);
    }
#endif
    return DepthStencilLanes(x, y, mask, z, front);
}

void PixelPipeline::ColorBlock(int x, int y, unsigned mask, const float* color, int stride,
                               int components) const
{
#if defined(__SSE2__)
    if (mSimple) {
        ColorSimpleBlock(x, y, mask, color, stride, components);
        return;
    }
#endif
    for (int lane = 0; lane < 4; ++lane) {
        if (!(mask & (1u << lane)))
            continue;
        float c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = k < components ? color[std::ptrdiff_t(k) * stride + lane] : Defaults[k];
        Color(x + (lane & 1), y + (lane >> 1), c);
    }
}

void PixelPipeline::TestRuns(int count, unsigned starts, const int* x, const int* y,
                             unsigned* masks, const float* z, unsigned fronts) const
{
    // Each run [first, end) goes to TestBlocks from its first block's position. The facing bit of
    // the run's first block is used for the whole run.
    ForEachRun(starts, count, [&](int first, int end) {
        TestBlocks(x[first], y[first], end - first, masks + first, z + 4 * first,
                   (fronts >> first) & 1);
    });
}

void PixelPipeline::ColorRuns(int count, unsigned starts, const int* x, const int* y,
                              const unsigned* masks, const float* color, int stride,
                              int components) const
{
    ForEachRun(starts, count, [&](int first, int end) {
#if defined(__SSE2__)
        // The grouped colour code handles four blocks at a time, so shorter runs skip it; blocks
        // with an empty mask are not written.
        if (mSimple && end - first < 4) {
            // A short run block by block, each block's colour steps inline.
            for (int b = first; b < end; ++b)
                if (masks[b])
                    ColorSimpleBlock(x[b], y[b], masks[b], color + 4 * b, stride, components);
            return;
        }
#endif
        ColorBlocks(x[first], y[first], end - first, masks + first, color + 4 * first, stride,
                    components);
    });
}

unsigned PixelPipeline::WriteBlock(int x, int y, unsigned mask, const float z[4], bool front,
                                   const float* color, int stride, int components) const
{
    if (mAlphaTest) {
        // The alpha test comes first, pixel by pixel.
        for (int lane = 0; lane < 4; ++lane) {
            // Without a fourth component, alpha reads 1.
            const float alpha = components > 3 ? color[3 * std::ptrdiff_t(stride) + lane] : 1.0f;
            if ((mask & (1u << lane)) && !AlphaPasses(alpha))
                mask &= ~(1u << lane);
        }
    }
    // Only pixels left by the alpha test go to depth and stencil, and only those passing both get
    // colour.
    const unsigned passed = TestBlock(x, y, mask, z, front);
    if (passed)
        ColorBlock(x, y, passed, color, stride, components);
    return passed;
}

bool PixelPipeline::Compare(DWORD func, std::uint32_t value, std::uint32_t reference)
{
    return Test(func, value, reference);
}

bool PixelPipeline::AlphaPasses(float alpha) const
{
    // Alpha is quantised like an 8-bit channel before the comparison: 0.5 becomes 128, compared
    // with the reference's low byte.
    const auto value = std::uint32_t(std::clamp(std::isnan(alpha) ? 0.0f : alpha, 0.0f, 1.0f) *
                                         255.0f +
                                     0.5f);
    return Compare(mAlphaFunc, value, mAlphaRef);
}

std::uint32_t PixelPipeline::StencilOp(DWORD op, std::uint32_t value) const
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return 0;
    case D3DSTENCILOP_REPLACE: return mStencilRef;
    // INCRSAT and DECRSAT stop at mStencilMax and 0. INCR and DECR wrap within the stencil width:
    // with 8 bits, 255 incremented gives 0 and 0 decremented gives 255.
    case D3DSTENCILOP_INCRSAT: return std::min(value + 1, mStencilMax);
    case D3DSTENCILOP_DECRSAT: return value > 0 ? value - 1 : 0;
    case D3DSTENCILOP_INVERT: return ~value & mStencilMax;
    case D3DSTENCILOP_INCR: return (value + 1) & mStencilMax;
    case D3DSTENCILOP_DECR: return (value - 1) & mStencilMax;
    // KEEP and unknown operations leave the value as it is.
    default: return value;
    }
}

void PixelPipeline::Blend(const float s[4], const float d[4], float out[4]) const
{
    auto factor = [&](DWORD blend, int k, bool alpha) -> float {
        switch (blend) {
        case D3DBLEND_ZERO: return 0.0f;
        case D3DBLEND_ONE: return 1.0f;
        case D3DBLEND_SRCCOLOR: return s[k];
        case D3DBLEND_INVSRCCOLOR: return 1.0f - s[k];
        case D3DBLEND_SRCALPHA:
        case D3DBLEND_BOTHSRCALPHA: return s[3];
        case D3DBLEND_INVSRCALPHA:
        case D3DBLEND_BOTHINVSRCALPHA: return 1.0f - s[3];
        case D3DBLEND_DESTALPHA: return d[3];
        case D3DBLEND_INVDESTALPHA: return 1.0f - d[3];
        case D3DBLEND_DESTCOLOR: return d[k];
        case D3DBLEND_INVDESTCOLOR: return 1.0f - d[k];
        // For the alpha channel, SRCALPHASAT is 1.
        case D3DBLEND_SRCALPHASAT: return alpha ? 1.0f : std::min(s[3], 1.0f - d[3]);
        case D3DBLEND_BLENDFACTOR: return mBlendFactor[k];
        case D3DBLEND_INVBLENDFACTOR: return 1.0f - mBlendFactor[k];
        // Unknown factors count as ONE.
        default: return 1.0f;
        }
    };
    for (int k = 0; k < 4; ++k) {
        const bool alpha = k == 3;
        DWORD src = alpha ? mSrcAlpha : mSrc;
        DWORD dst = alpha ? mDestAlpha : mDest;
        const DWORD op = alpha ? mOpAlpha : mOp;
        // The "both" factors set the destination factor from the source one.
        if (src == D3DBLEND_BOTHSRCALPHA)
            dst = D3DBLEND_INVSRCALPHA;
        else if (src == D3DBLEND_BOTHINVSRCALPHA)
            dst = D3DBLEND_SRCALPHA;
        // With SRCALPHA and INVSRCALPHA, source (1, 0, 0, 0.25) over destination (0, 0, 1, 1)
        // gives red 0.25 and blue 0.75.
        const float a = s[k] * factor(src, k, alpha), b = d[k] * factor(dst, k, alpha);
        switch (op) {
        case D3DBLENDOP_SUBTRACT: out[k] = a - b; break;
        case D3DBLENDOP_REVSUBTRACT: out[k] = b - a; break;
        // MIN and MAX compare the unweighted colours and ignore both factors.
        case D3DBLENDOP_MIN: out[k] = std::min(s[k], d[k]); break;
        case D3DBLENDOP_MAX: out[k] = std::max(s[k], d[k]); break;
        // ADD and unknown operations sum the weighted colours.
        default: out[k] = a + b; break;
        }
    }
}

} // namespace D3d9::Raster
