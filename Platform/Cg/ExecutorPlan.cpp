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

// The steps from step to end over every lane. The lane loops have fixed bounds, so they unroll
// and vectorise; on machines with wider vectors a second copy uses them, chosen when the library
// loads (same operations lane by lane, so the same results).
VL_WIDE_KERNEL
void RunSteps(const ExecutorPlan::Step* step, const ExecutorPlan::Step* end,
              const ExecutorPlan::Operands* operands, float* s, int chunks)
{
    // Three chunks run as four: the lanes past a run's count are not in use.
    const int lanes = chunks * Chunk;
    const Floats zero = {}, one = zero + 1.0f;
    // The lanes of the slot the last arithmetic step wrote (offset held, -1 for none) stay in
    // registers: an operand that names it takes them from there, not back from memory, so a
    // chain of dependent instructions does not wait on each store.
    std::int32_t held = -1;
    Floats held0 = zero, held1 = zero, held2 = zero, held3 = zero;
    for (; step != end; ++step) {
        const ExecutorPlan::Operands* o = operands + step->first;
        const ExecutorPlan::Operands* const last = o + step->count;
        // Only the arithmetic steps below carry the held lanes on; every other step drops them.
        const std::int32_t carried = held;
        held = -1;
#define VL_OPERAND(name, at, kept)                                                                \
    if (o->name == held)                                                                          \
        name = kept;                                                                              \
    else                                                                                          \
        std::memcpy(&name, s + o->name + at, sizeof(name))
        // vector: the operation over a, b and c (Floats of the operands' lanes) for the
        // instruction at o.
        // One chunk of the instruction's lanes, at lane at, its result kept in kept.
#define VL_CHUNK(vector, at, kept)                                                                \
    {                                                                                             \
        Floats a, b, c;                                                                           \
        VL_OPERAND(a, at, kept);                                                                  \
        VL_OPERAND(b, at, kept);                                                                  \
        VL_OPERAND(c, at, kept);                                                                  \
        kept = vector;                                                                            \
        std::memcpy(s + o->d + at, &kept, sizeof(kept));                                          \
    }
#define VL_ONE(vector)                                                                            \
    {                                                                                             \
        VL_CHUNK(vector, 0, held0)                                                                \
        if (chunks > 1)                                                                           \
            VL_CHUNK(vector, Chunk, held1)                                                        \
        if (chunks > 2) {                                                                         \
            VL_CHUNK(vector, 2 * Chunk, held2)                                                    \
            VL_CHUNK(vector, 3 * Chunk, held3)                                                    \
        }                                                                                         \
        held = o->d;                                                                              \
    }
#define VL_EACH(vector)                                                                           \
    held = carried;                                                                               \
    for (; o != last; ++o)                                                                        \
        VL_ONE(vector)                                                                            \
    break
        // expression: the operation lane by lane over D, A and B.
#define VL_EACH_LANE(expression)                                                                  \
    for (; o != last; ++o) {                                                                      \
        float* const d = s + o->d;                                                                \
        const float* const pa = s + o->a;                                                         \
        [[maybe_unused]] const float* const pb = s + o->b;                                        \
        for (int l = 0; l < lanes; ++l) {                                                         \
            expression;                                                                           \
        }                                                                                         \
    }                                                                                             \
    break
#define D d[l]
#define A pa[l]
#define B pb[l]
        if (step->chain) {
            // The sum so far is the lanes held, so it never goes back through memory.
            held = carried;
            VL_ONE(a * b)
            for (++o; o != last; ++o)
                VL_ONE(a * b + c)
            continue;
        }
        switch (step->op) {
        case Op::Mov: VL_EACH(a);
        case Op::Add: VL_EACH(a + b);
        case Op::Sub: VL_EACH(a - b);
        case Op::Mul: VL_EACH(a * b);
        case Op::Div: VL_EACH(a / b);
        case Op::Mad: VL_EACH(a * b + c);
        case Op::Neg: VL_EACH(-a);
        case Op::Min: VL_EACH(b < a ? b : a);
        case Op::Max: VL_EACH(a < b ? b : a);
        case Op::Lt: VL_EACH(a < b ? one : zero);
        case Op::Le: VL_EACH(a <= b ? one : zero);
        case Op::Gt: VL_EACH(a > b ? one : zero);
        case Op::Ge: VL_EACH(a >= b ? one : zero);
        case Op::Eq: VL_EACH(a == b ? one : zero);
        case Op::Ne: VL_EACH(a != b ? one : zero);
        case Op::And: VL_EACH(((a != zero) & (b != zero)) ? one : zero);
        case Op::Or: VL_EACH(((a != zero) | (b != zero)) ? one : zero);
        case Op::Not: VL_EACH(a == zero ? one : zero);
        case Op::Select: VL_EACH(a != zero ? b : c);
        case Op::Sat: VL_EACH((one < (a < zero ? zero : a)) ? one : (a < zero ? zero : a));
        case Op::Sign: VL_EACH((a > zero ? one : zero) - (a < zero ? one : zero));
        case Op::Floor: VL_EACH_LANE(D = std::floor(A));
        case Op::Ceil: VL_EACH_LANE(D = std::ceil(A));
        case Op::Frac: VL_EACH_LANE(D = A - std::floor(A));
        case Op::Abs: VL_EACH_LANE(D = std::fabs(A));
        case Op::Sqrt: VL_EACH_LANE(D = std::sqrt(A));
        case Op::Rsqrt: VL_EACH_LANE(D = 1.0f / std::sqrt(A));
        case Op::Exp: VL_EACH_LANE(D = std::exp(A));
        case Op::Exp2: VL_EACH_LANE(D = std::exp2(A));
        case Op::Log: VL_EACH_LANE(D = std::log(A));
        case Op::Log2: VL_EACH_LANE(D = std::log2(A));
        case Op::Pow:
            // Every lane in double precision first (vectorised); the lanes where that is not
            // sure to be the library's float then ask the library.
            for (; o != last; ++o) {
                float* const d = s + o->d;
                float x[L], y[L], value[L];
                int close[L];
                std::memcpy(x, s + o->a, sizeof(x));
                std::memcpy(y, s + o->b, sizeof(y));
                // One whole exponent over the lanes (a shininess, say): repeated squaring. The
                // lanes are compared without a branch per lane, so the test is one vector pass.
                int differ = 0;
                for (int l = 0; l < L; ++l)
                    differ |= int(l < lanes) & int(y[l] != y[0]);
                const bool whole = differ == 0 && y[0] >= 1.0f &&
                                   y[0] <= float(OpMath::PowWholeMost) && std::trunc(y[0]) == y[0];
                if (whole) {
                    OpMath::PowWholeClose<L>(x, int(y[0]), value, close);
                } else {
                    for (int l = 0; l < L; ++l)
                        close[l] = OpMath::PowClose(x[l], y[l], value[l]) ? 1 : 0;
                }
                // pow(+0, y) is +0 for every y > 0 (surfaces facing away give many of these).
                for (int l = 0; l < lanes; ++l) {
                    if (close[l])
                        d[l] = value[l];
                    else if (x[l] == 0.0f && !std::signbit(x[l]) && y[l] > 0.0f)
                        d[l] = 0.0f;
                    else
                        d[l] = std::pow(x[l], y[l]);
                }
            }
            break;
        case Op::Sin: VL_EACH_LANE(D = std::sin(A));
        case Op::Cos: VL_EACH_LANE(D = std::cos(A));
        case Op::Tan: VL_EACH_LANE(D = std::tan(A));
        case Op::Trunc: VL_EACH_LANE(D = std::trunc(A));
        case Op::Fmod: VL_EACH_LANE(D = std::fmod(A, B));
        case Op::Atan2: VL_EACH_LANE(D = std::atan2(A, B));
        case Op::Asin: VL_EACH_LANE(D = std::asin(A));
        case Op::Acos: VL_EACH_LANE(D = std::acos(A));
        case Op::Ldexp: VL_EACH_LANE(D = OpMath::Ldexp(A, B));
        case Op::FrexpExp: VL_EACH_LANE(D = OpMath::FrexpExponent(A));
        default: break; // never planned
        }
#undef VL_OPERAND
#undef VL_CHUNK
#undef VL_ONE
#undef VL_EACH
#undef VL_EACH_LANE
#undef D
#undef A
#undef B
    }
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
