#include "Cg/ExecutorPlan.h"

#include "Cg/ExecutorFold.h"
#include "Cg/OpMath.h"

#include "D3d9/Raster/WideKernel.h"

#include <algorithm>
#include <cmath>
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
            std::memcpy(s + at.d + k * Chunk, &sum[k], sizeof(sum[k]));
        }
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
        // pow(+0, y) is +0 for every y > 0 (surfaces facing away give many of these).
        for (int l = 0; l < Lanes; ++l) {
            if (close[l])
                d[l] = value[l];
            else if (x[l] == 0.0f && !std::signbit(x[l]) && y[l] > 0.0f)
                d[l] = 0.0f;
            else
                d[l] = std::pow(x[l], y[l]);
        }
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
        if (step->chain) {
            Chain<N>(o, last, s);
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
// count are not in use). On machines with wider vectors a second copy uses them, chosen when
// the library loads (same operations lane by lane, so the same results).
VL_WIDE_KERNEL
void RunSteps(const ExecutorPlan::Step* step, const ExecutorPlan::Step* end,
              const ExecutorPlan::Operands* operands, float* s, int chunks)
{
    if (chunks == 1)
        Steps<1>(step, end, operands, s);
    else if (chunks == 2)
        Steps<2>(step, end, operands, s);
    else
        Steps<4>(step, end, operands, s);
}

} // namespace

ExecutorPlan::ExecutorPlan(const std::vector<Instruction>& code, int slotCount)
    : mStretches(code.size())
{
    std::vector<char> target(code.size() + 1, 0);
    for (const Instruction& i : code)
        if (i.op == Op::Jump || i.op == Op::JumpIfZero)
            target[size_t(std::clamp<std::int64_t>(i.d, 0, std::int64_t(code.size())))] = 1;
    auto valid = [slotCount](std::int32_t slot) { return slot >= 0 && slot < slotCount; };
    auto planned = [&](const Instruction& i) {
        const int arity = Arity(i.op);
        return LaneWise(i.op) && valid(i.d) && valid(i.a) && (arity < 2 || valid(i.b)) &&
               (arity < 3 || valid(i.c));
    };
    for (size_t pc = 0; pc < code.size();) {
        if (!planned(code[pc])) {
            ++pc;
            continue;
        }
        Stretch& stretch = mStretches[pc];
        stretch.firstStep = std::int32_t(mSteps.size());
        size_t at = pc;
        do {
            const Instruction& i = code[at];
            const int arity = Arity(i.op);
            // Operands an operation does not read name its own lanes (always valid memory).
            mOperands.push_back({i.d * L, i.a * L, (arity > 1 ? i.b : i.a) * L,
                                 (arity > 2 ? i.c : i.a) * L});
            const Instruction* before = at > pc ? &code[at - 1] : nullptr;
            const std::int32_t index = std::int32_t(mOperands.size() - 1);
            Step* last = before ? &mSteps.back() : nullptr;
            if (last && i.op == Op::Mad && i.c == before->d &&
                (last->chain || last->op == Op::Mul)) {
                // A multiply-add on the product or sum just before: a chain begins or goes on.
                if (!last->chain && last->count > 1) {
                    --last->count;
                    mSteps.push_back({Op::Mul, true, index - 1, 1});
                    last = &mSteps.back();
                }
                last->chain = true;
                ++last->count;
            } else if (last && before->op == i.op && !last->chain) {
                ++last->count;
            } else {
                mSteps.push_back({i.op, false, index, 1});
            }
            ++at;
        } while (at < code.size() && !target[at] && planned(code[at]));
        stretch.steps = std::int32_t(mSteps.size()) - stretch.firstStep;
        stretch.next = std::int32_t(at);
        pc = at;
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
