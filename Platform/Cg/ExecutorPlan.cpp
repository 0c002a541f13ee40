#include "Cg/ExecutorPlan.h"

#include "Cg/ExecutorFold.h"
#include "Cg/OpMath.h"

#include "D3d9/Raster/WideKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Cg {

namespace {

constexpr int L = ExecutorPlan::Lanes;

// Sixteen lanes as one value; the same operation on each lane, so the same results as lane by
// lane.
constexpr int Chunk = ExecutorPlan::Chunk;
using Floats = float __attribute__((vector_size(Chunk * sizeof(float))));

static_assert(L == 4 * Chunk, "a lane array is four chunks");

#define VL_INLINE inline __attribute__((always_inline))

// Instruction by instruction over n chunks of lanes, each chunk loaded, worked and stored in
// turn; arity says which operands the operation reads.
template <int N, int Arity, class F>
VL_INLINE void Each(const ExecutorPlan::Operands* o, const ExecutorPlan::Operands* last, float* s,
                    F f)
{
    for (; o != last; ++o) {
        const ExecutorPlan::Operands at = *o;
        for (int k = 0; k < N; ++k) {
            Floats a, b, c;
            std::memcpy(&a, s + at.a + k * Chunk, sizeof(a));
            b = a;
            c = a;
            if constexpr (Arity > 1)
                std::memcpy(&b, s + at.b + k * Chunk, sizeof(b));
            if constexpr (Arity > 2)
                std::memcpy(&c, s + at.c + k * Chunk, sizeof(c));
            Floats r;
            f(r, a, b, c);
            std::memcpy(s + at.d + k * Chunk, &r, sizeof(r));
        }
    }
}

// The same lane by lane, for operations that have no vector form.
template <int N, class F>
VL_INLINE void EachLane(const ExecutorPlan::Operands* o, const ExecutorPlan::Operands* last,
                        float* s, F f)
{
    for (; o != last; ++o) {
        float* const d = s + o->d;
        const float* const a = s + o->a;
        const float* const b = s + o->b;
        for (int l = 0; l < N * Chunk; ++l)
            d[l] = f(a[l], b[l]);
    }
}

// A product and then multiply-adds each adding the one before: the running sum stays in
// registers, and every instruction's slot is written as before.
template <int N>
VL_INLINE void Chain(const ExecutorPlan::Operands* o, const ExecutorPlan::Operands* last,
                     float* s)
{
    Floats sum[N];
    for (bool first = true; o != last; ++o, first = false) {
        const ExecutorPlan::Operands at = *o;
        for (int k = 0; k < N; ++k) {
            Floats a, b;
            std::memcpy(&a, s + at.a + k * Chunk, sizeof(a));
            std::memcpy(&b, s + at.b + k * Chunk, sizeof(b));
            sum[k] = first ? a * b : a * b + sum[k];
            if (at.d != ExecutorPlan::Unkept)
                std::memcpy(s + at.d + k * Chunk, &sum[k], sizeof(sum[k]));
        }
    }
}

// Square roots of the lanes (the reciprocal when reciprocal): the loop vectorises.
VL_INLINE void Root(Floats& r, const Floats& a, bool reciprocal)
{
    float in[Chunk], out[Chunk];
    std::memcpy(in, &a, sizeof(in));
    if (reciprocal)
        for (int l = 0; l < Chunk; ++l)
            out[l] = 1.0f / std::sqrt(in[l]);
    else
        for (int l = 0; l < Chunk; ++l)
            out[l] = std::sqrt(in[l]);
    std::memcpy(&r, out, sizeof(r));
}

// A sum of Components squares, its root and each component scaled by it, chunk by chunk with
// every value in registers; the sums and the root are stored only where kept.
template <int N, int Components>
VL_INLINE void ScaledSum(const ExecutorPlan::Step& step, const ExecutorPlan::Operands* o,
                         float* s)
{
    const bool reciprocal = step.op == Op::Rsqrt;
    const bool divide = step.scale == Op::Div;
    for (int k = 0; k < N; ++k) {
        const int at = k * Chunk;
        Floats v[Components], sum;
        for (int i = 0; i < Components; ++i) {
            std::memcpy(&v[i], s + o[i].a + at, sizeof(v[i]));
            sum = i == 0 ? v[i] * v[i] : v[i] * v[i] + sum;
            if (o[i].d != ExecutorPlan::Unkept)
                std::memcpy(s + o[i].d + at, &sum, sizeof(sum));
        }
        Floats r;
        Root(r, sum, reciprocal);
        if (o[Components].d != ExecutorPlan::Unkept)
            std::memcpy(s + o[Components].d + at, &r, sizeof(r));
        for (int i = 0; i < Components; ++i) {
            const Floats w = divide ? v[i] / r : v[i] * r;
            std::memcpy(s + o[Components + 1 + i].d + at, &w, sizeof(w));
        }
    }
}

template <int N>
VL_INLINE void Scaled(const ExecutorPlan::Step& step, const ExecutorPlan::Operands* o, float* s)
{
    switch (step.count) {
    case 5: ScaledSum<N, 2>(step, o, s); break;
    case 7: ScaledSum<N, 3>(step, o, s); break;
    default: ScaledSum<N, 4>(step, o, s); break;
    }
}

// pow lane by lane: every lane in double precision first (vectorised); the lanes where that is
// not sure to be the library's float then ask the library.
template <int N>
VL_INLINE void Pow(const ExecutorPlan::Operands* o, const ExecutorPlan::Operands* last, float* s)
{
    constexpr int Lanes = N * Chunk;
    for (; o != last; ++o) {
        float* const d = s + o->d;
        float x[Lanes], y[Lanes], value[Lanes];
        int close[Lanes];
        std::memcpy(x, s + o->a, sizeof(x));
        std::memcpy(y, s + o->b, sizeof(y));
        // One whole exponent over the lanes (a shininess, say): repeated squaring. The lanes
        // are compared without a branch per lane, so the test is one vector pass.
        int differ = 0;
        for (int l = 0; l < Lanes; ++l)
            differ |= int(y[l] != y[0]);
        const bool whole = differ == 0 && y[0] >= 1.0f && y[0] <= float(OpMath::PowWholeMost) &&
                           std::trunc(y[0]) == y[0];
        if (whole) {
            OpMath::PowWholeClose<Lanes>(x, int(y[0]), value, close);
        } else {
            for (int l = 0; l < Lanes; ++l)
                close[l] = OpMath::PowClose(x[l], y[l], value[l]) ? 1 : 0;
        }
        // pow(+0, y) is +0 for every y > 0 (surfaces facing away give many of these). The
        // lanes are written in one vector pass, then the few left ask the library.
        int library[Lanes];
        int any = 0;
        for (int l = 0; l < Lanes; ++l) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &x[l], sizeof(bits));
            library[l] = (close[l] | (int(bits == 0u) & int(y[l] > 0.0f))) ^ 1;
            any |= library[l];
            d[l] = close[l] != 0 ? value[l] : 0.0f;
        }
        for (int l = 0; any != 0 && l < Lanes; ++l)
            if (library[l] != 0)
                d[l] = std::pow(x[l], y[l]);
    }
}

// The steps from step to end over n chunks of lanes. The lane loops have fixed bounds, so they
// unroll and vectorise.
template <int N>
VL_INLINE void Steps(const ExecutorPlan::Step* step, const ExecutorPlan::Step* end,
                     const ExecutorPlan::Operands* operands, float* s)
{
    const Floats zero = {}, one = zero + 1.0f;
    for (; step != end; ++step) {
        const ExecutorPlan::Operands* const o = operands + step->first;
        const ExecutorPlan::Operands* const last = o + step->count;
        if (step->kind == ExecutorPlan::Kind::Chain) {
            Chain<N>(o, last, s);
            continue;
        }
        if (step->kind == ExecutorPlan::Kind::Scaled) {
            Scaled<N>(*step, o, s);
            continue;
        }
#define VL_EACH(arity, vector)                                                                     \
    Each<N, arity>(o, last, s,                                                                     \
                   [&](Floats& r, const Floats& a, const Floats& b, const Floats& c) {             \
                       (void)b;                                                                    \
                       (void)c;                                                                    \
                       r = vector;                                                                 \
                   });                                                                             \
    break
#define VL_EACH_LANE(expression)                                                                   \
    EachLane<N>(o, last, s, [](float a, float b) {                                                 \
        (void)b;                                                                                   \
        return float(expression);                                                                  \
    });                                                                                            \
    break
        switch (step->op) {
        case Op::Mov: VL_EACH(1, a);
        case Op::Add: VL_EACH(2, a + b);
        case Op::Sub: VL_EACH(2, a - b);
        case Op::Mul: VL_EACH(2, a * b);
        case Op::Div: VL_EACH(2, a / b);
        case Op::Mad: VL_EACH(3, a * b + c);
        case Op::Neg: VL_EACH(1, -a);
        case Op::Min: VL_EACH(2, b < a ? b : a);
        case Op::Max: VL_EACH(2, a < b ? b : a);
        case Op::Lt: VL_EACH(2, a < b ? one : zero);
        case Op::Le: VL_EACH(2, a <= b ? one : zero);
        case Op::Gt: VL_EACH(2, a > b ? one : zero);
        case Op::Ge: VL_EACH(2, a >= b ? one : zero);
        case Op::Eq: VL_EACH(2, a == b ? one : zero);
        case Op::Ne: VL_EACH(2, a != b ? one : zero);
        case Op::And: VL_EACH(2, ((a != zero) & (b != zero)) ? one : zero);
        case Op::Or: VL_EACH(2, ((a != zero) | (b != zero)) ? one : zero);
        case Op::Not: VL_EACH(1, a == zero ? one : zero);
        case Op::Select: VL_EACH(3, a != zero ? b : c);
        case Op::Sat: VL_EACH(1, (one < (a < zero ? zero : a)) ? one : (a < zero ? zero : a));
        case Op::Sign: VL_EACH(1, (a > zero ? one : zero) - (a < zero ? one : zero));
        case Op::Floor: VL_EACH_LANE(std::floor(a));
        case Op::Ceil: VL_EACH_LANE(std::ceil(a));
        case Op::Frac: VL_EACH_LANE(a - std::floor(a));
        case Op::Abs: VL_EACH_LANE(std::fabs(a));
        case Op::Sqrt: VL_EACH_LANE(std::sqrt(a));
        case Op::Rsqrt: VL_EACH_LANE(1.0f / std::sqrt(a));
        case Op::Exp: VL_EACH_LANE(std::exp(a));
        case Op::Exp2: VL_EACH_LANE(std::exp2(a));
        case Op::Log: VL_EACH_LANE(std::log(a));
        case Op::Log2: VL_EACH_LANE(std::log2(a));
        case Op::Pow: Pow<N>(o, last, s); break;
        case Op::Sin: VL_EACH_LANE(std::sin(a));
        case Op::Cos: VL_EACH_LANE(std::cos(a));
        case Op::Tan: VL_EACH_LANE(std::tan(a));
        case Op::Trunc: VL_EACH_LANE(std::trunc(a));
        case Op::Fmod: VL_EACH_LANE(std::fmod(a, b));
        case Op::Atan2: VL_EACH_LANE(std::atan2(a, b));
        case Op::Asin: VL_EACH_LANE(std::asin(a));
        case Op::Acos: VL_EACH_LANE(std::acos(a));
        case Op::Ldexp: VL_EACH_LANE(OpMath::Ldexp(a, b));
        case Op::FrexpExp: VL_EACH_LANE(OpMath::FrexpExponent(a));
        default: break; // never planned
        }
#undef VL_EACH
#undef VL_EACH_LANE
    }
}

// The steps over the first chunks chunks of lanes (three run as four: the lanes past a run's
// count are not in use), in the copy of the device's instruction path (WideKernel.h: the same
// operations lane by lane, so the same results).
void RunSteps(const ExecutorPlan::Step* step, const ExecutorPlan::Step* end,
              const ExecutorPlan::Operands* operands, float* s, int chunks)
{
    D3d9::Raster::Wide::Run([&]() VL_WIDE_LAMBDA {
        if (chunks == 1)
            Steps<1>(step, end, operands, s);
        else if (chunks == 2)
            Steps<2>(step, end, operands, s);
        else
            Steps<4>(step, end, operands, s);
    });
}

} // namespace

namespace {

// Fields a, b and c of code[from, to) that name slot, whether the operation reads them or not
// (as SlotUses counts them).
int FieldsNaming(const std::vector<Instruction>& code, size_t from, size_t to, std::int32_t slot)
{
    int n = 0;
    for (size_t at = from; at < to; ++at)
        n += int(code[at].a == slot) + int(code[at].b == slot) + int(code[at].c == slot);
    return n;
}

// The components of a scaled sum of squares starting at code[at] (before end), or 0:
//   t0 = v0 * v0; t1 = v1 * v1 + t0; ...; r = rsqrt(t[n-1]) or sqrt(t[n-1]);
//   then w_i = v_i * r (either order) for every i, or w_i = v_i / r
// (normalize, and the division of a vector by its length), n from 2 to 4. Every slot written
// is written once and is none of the v_i, so the values can all come from registers.
int ScaledComponents(const std::vector<Instruction>& code, size_t at, size_t end)
{
    for (int n = 2; n <= 4; ++n) {
        const size_t count = size_t(2 * n + 1);
        if (at + count > end)
            return 0;
        const Instruction* i = &code[at];
        bool match = i[0].op == Op::Mul && i[0].a == i[0].b;
        for (int k = 1; match && k < n; ++k)
            match = i[k].op == Op::Mad && i[k].a == i[k].b && i[k].c == i[k - 1].d;
        if (!match)
            return 0;
        const Instruction& root = i[n];
        if (root.op == Op::Mad)
            continue; // the sum may go on
        if ((root.op != Op::Rsqrt && root.op != Op::Sqrt) || root.a != i[n - 1].d)
            return 0;
        const Op scale = i[n + 1].op;
        if (scale != Op::Mul && scale != Op::Div)
            return 0;
        for (int k = 0; k < n; ++k) {
            const Instruction& w = i[n + 1 + k];
            const bool ordered = w.a == i[k].a && w.b == root.d;
            const bool swapped = scale == Op::Mul && w.a == root.d && w.b == i[k].a;
            if (w.op != scale || !(ordered || swapped))
                return 0;
        }
        for (size_t k = 0; k < count; ++k) {
            for (size_t m = k + 1; m < count; ++m)
                if (i[k].d == i[m].d)
                    return 0;
            for (int v = 0; v < n; ++v)
                if (i[k].d == i[v].a)
                    return 0;
        }
        return n;
    }
    return 0;
}

} // namespace

ExecutorPlan::ExecutorPlan(const Executable& program, const std::vector<Instruction>& code)
    : mStretches(code.size())
{
    const int slotCount = program.SlotCount();
    const SlotUses uses(program, code);
    auto valid = [slotCount](std::int32_t slot) { return slot >= 0 && slot < slotCount; };
    auto planned = [&](const Instruction& i) {
        const int arity = Arity(i.op);
        return LaneWise(i.op) && valid(i.d) && valid(i.a) && (arity < 2 || valid(i.b)) &&
               (arity < 3 || valid(i.c));
    };
    // A slot whose every read is among fields of code[from, to) and that the caller never sees:
    // when those reads take the value from registers, the value need not be stored.
    auto unseen = [&](std::int32_t slot, size_t from, size_t to) {
        return !uses.fixed[size_t(slot)] &&
               uses.reads[size_t(slot)] == FieldsNaming(code, from, to, slot);
    };
    auto operands = [](const Instruction& i) {
        const int arity = Arity(i.op);
        // Operands an operation does not read name its own lanes (always valid memory).
        return Operands{i.d * L, i.a * L, (arity > 1 ? i.b : i.a) * L,
                        (arity > 2 ? i.c : i.a) * L};
    };
    for (size_t pc = 0; pc < code.size();) {
        if (!planned(code[pc])) {
            ++pc;
            continue;
        }
        size_t end = pc + 1;
        while (end < code.size() && !uses.target[end] && planned(code[end]))
            ++end;
        Stretch& stretch = mStretches[pc];
        stretch.firstStep = std::int32_t(mSteps.size());
        for (size_t at = pc; at < end;) {
            const std::int32_t index = std::int32_t(mOperands.size());
            if (const int n = ScaledComponents(code, at, end)) {
                const size_t count = size_t(2 * n + 1);
                for (size_t k = 0; k < count; ++k) {
                    mOperands.push_back(operands(code[at + k]));
                    // The sums and the root are kept only where something else reads them.
                    if (k <= size_t(n) && unseen(code[at + k].d, at, at + count))
                        mOperands.back().d = Unkept;
                }
                mSteps.push_back({code[at + size_t(n)].op, Kind::Scaled, code[at + count - 1].op,
                                  index, std::int32_t(count)});
                at += count;
                continue;
            }
            const Instruction& i = code[at];
            mOperands.push_back(operands(i));
            const Instruction* before = at > pc ? &code[at - 1] : nullptr;
            Step* last = before ? &mSteps.back() : nullptr;
            if (last && i.op == Op::Mad && i.c == before->d &&
                (last->kind == Kind::Chain || (last->kind == Kind::Each && last->op == Op::Mul))) {
                // A multiply-add on the product or sum just before: a chain begins or goes on.
                if (last->kind == Kind::Each && last->count > 1) {
                    --last->count;
                    mSteps.push_back({Op::Mul, Kind::Chain, Op::Mul, index - 1, 1});
                    last = &mSteps.back();
                }
                last->kind = Kind::Chain;
                ++last->count;
                // The sum before goes on in registers; read nowhere else, it is not kept.
                if (!uses.fixed[size_t(before->d)] && uses.reads[size_t(before->d)] == 1)
                    mOperands[size_t(index - 1)].d = Unkept;
            } else if (last && last->kind == Kind::Each && before->op == i.op) {
                ++last->count;
            } else {
                mSteps.push_back({i.op, Kind::Each, i.op, index, 1});
            }
            ++at;
        }
        stretch.steps = std::int32_t(mSteps.size()) - stretch.firstStep;
        stretch.next = std::int32_t(end);
        pc = end;
    }
}

int ExecutorPlan::Run(int pc, float* slots, int chunks) const
{
    const Stretch& stretch = mStretches[size_t(pc)];
    if (stretch.next < 0)
        return pc;
    const Step* first = mSteps.data() + stretch.firstStep;
    RunSteps(first, first + stretch.steps, mOperands.data(), slots, chunks);
    return stretch.next;
}

} // namespace Cg
