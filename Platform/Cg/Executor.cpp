/*
 * Runs compiled programs over the Executable's slot array in two ways. Executor interprets one
 * invocation: each slot holds one float, constants and inputs are copied in, Run walks the
 * instructions, and GetOutput reads the results. BlockExecutor keeps each slot as L consecutive
 * lane values (slot * L + lane) and runs the folded code on many lanes at once, sending straight
 * arithmetic through mPlan. When a JumpIfZero finds its lanes disagreeing, ExecuteWide returns
 * that pc, and Split reruns the lanes from there in 2 x 2 blocks or one at a time. Callers set
 * constants and inputs, run, then read outputs; the run answers which invocations finished, as a
 * bool or a lane mask.
 */
#include "Cg/Executor.h"

#include "Cg/ExecutorFold.h"
#include "Cg/OpMath.h"

#include "D3d9/Raster/WideKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Cg {

// Starts from the program's initial slots, so literal constants are already in place before any
// SetConstants or SetInput.
Executor::Executor(std::shared_ptr<const Executable> program)
    : mProgram(std::move(program)), mSlots(mProgram->initialSlots)
{
}

// Copies min(count, constantRegisters) registers of four floats into slots 0 upward. For example,
// count 10 with 6 registers copies 24 floats. A negative count copies nothing.
void Executor::SetConstants(const float* registers, int count)
{
    const int n = std::min(count, mProgram->constantRegisters) * 4;
    std::copy(registers, registers + std::max(n, 0), mSlots.begin());
}

// A binding index out of range is ignored. Components the caller leaves out take 0, 0, 0, 1, so a
// float4 input given two values reads (x, y, 0, 1). Values beyond the binding's count are not
// read.
void Executor::SetInput(int binding, const float* values, int count)
{
    if (binding < 0 || size_t(binding) >= mProgram->inputs.size()) {
        return;
    }
    const IoBinding& b = mProgram->inputs[size_t(binding)];
    static const float Defaults[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < b.count; ++i) {
        mSlots[size_t(b.slot + i)] = i < count ? values[i] : Defaults[i];
    }
}

// A missing binding reads (0, 0, 0, 1), and an output with fewer than four components keeps those
// defaults in the rest.
void Executor::GetOutput(int binding, float out[4]) const
{
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (binding < 0 || size_t(binding) >= mProgram->outputs.size()) {
        return;
    }
    const IoBinding& b = mProgram->outputs[size_t(binding)];
    for (int i = 0; i < b.count; ++i) {
        out[i] = mSlots[size_t(b.slot + i)];
    }
}

// Returns false on Discard or when backward jumps pass MaxBackwardJumps; true when execution runs
// off the end of the code.
bool Executor::Run()
{
    float* s = mSlots.data();
    const int slotCount = int(mSlots.size());
    const Instruction* code = mProgram->code.data();
    const int size = int(mProgram->code.size());
    int backward = 0;
    // Outputs are cleared before each run, so an output the code never writes reads as 0 and not
    // as a value left from the previous run.
    for (const IoBinding& b : mProgram->outputs) {
        std::fill(s + b.slot, s + b.slot + b.count, 0.0f);
    }
    for (int pc = 0; pc < size; ++pc) {
        const Instruction& i = code[pc];
        switch (i.op) {
        case Op::Mov: s[i.d] = s[i.a]; break;
        case Op::Add: s[i.d] = s[i.a] + s[i.b]; break;
        case Op::Sub: s[i.d] = s[i.a] - s[i.b]; break;
        case Op::Mul: s[i.d] = s[i.a] * s[i.b]; break;
        case Op::Div: s[i.d] = s[i.a] / s[i.b]; break;
        case Op::Mad: s[i.d] = s[i.a] * s[i.b] + s[i.c]; break;
        case Op::Neg: s[i.d] = -s[i.a]; break;
        case Op::Min: s[i.d] = std::min(s[i.a], s[i.b]); break;
        case Op::Max: s[i.d] = std::max(s[i.a], s[i.b]); break;
        case Op::Lt: s[i.d] = s[i.a] < s[i.b] ? 1.0f : 0.0f; break;
        case Op::Le: s[i.d] = s[i.a] <= s[i.b] ? 1.0f : 0.0f; break;
        case Op::Gt: s[i.d] = s[i.a] > s[i.b] ? 1.0f : 0.0f; break;
        case Op::Ge: s[i.d] = s[i.a] >= s[i.b] ? 1.0f : 0.0f; break;
        case Op::Eq: s[i.d] = s[i.a] == s[i.b] ? 1.0f : 0.0f; break;
        case Op::Ne: s[i.d] = s[i.a] != s[i.b] ? 1.0f : 0.0f; break;
        case Op::And: s[i.d] = (s[i.a] != 0.0f && s[i.b] != 0.0f) ? 1.0f : 0.0f; break;
        case Op::Or: s[i.d] = (s[i.a] != 0.0f || s[i.b] != 0.0f) ? 1.0f : 0.0f; break;
        case Op::Not: s[i.d] = s[i.a] == 0.0f ? 1.0f : 0.0f; break;
        case Op::Select: s[i.d] = s[i.a] != 0.0f ? s[i.b] : s[i.c]; break;
        case Op::Floor: s[i.d] = std::floor(s[i.a]); break;
        case Op::Ceil: s[i.d] = std::ceil(s[i.a]); break;
        case Op::Frac: s[i.d] = s[i.a] - std::floor(s[i.a]); break;
        case Op::Abs: s[i.d] = std::fabs(s[i.a]); break;
        case Op::Sqrt: s[i.d] = std::sqrt(s[i.a]); break;
        case Op::Rsqrt: s[i.d] = 1.0f / std::sqrt(s[i.a]); break;
        case Op::Exp: s[i.d] = std::exp(s[i.a]); break;
        case Op::Exp2: s[i.d] = std::exp2(s[i.a]); break;
        case Op::Log: s[i.d] = std::log(s[i.a]); break;
        case Op::Log2: s[i.d] = std::log2(s[i.a]); break;
        case Op::Pow: s[i.d] = std::pow(s[i.a], s[i.b]); break;
        case Op::Sin: s[i.d] = std::sin(s[i.a]); break;
        case Op::Cos: s[i.d] = std::cos(s[i.a]); break;
        case Op::Tan: s[i.d] = std::tan(s[i.a]); break;
        case Op::Sat: s[i.d] = std::min(std::max(s[i.a], 0.0f), 1.0f); break;
        case Op::Sign: s[i.d] = float((s[i.a] > 0.0f) - (s[i.a] < 0.0f)); break;
        case Op::Trunc: s[i.d] = std::trunc(s[i.a]); break;
        case Op::Fmod: s[i.d] = std::fmod(s[i.a], s[i.b]); break;
        case Op::LoadIdx:
        case Op::StoreIdx: {
            // A load takes its offset from slot b and a store from slot a. With e = 3, 2.7 gives
            // 2, 9 gives 3, and -1 and NaN give 0, because comparisons with NaN are false.
            const float raw = s[i.op == Op::LoadIdx ? i.b : i.a];
            // NaN and out-of-range offsets are clamped: a bad index never leaves the array.
            int offset = raw >= 0.0f ? int(std::min(raw, float(i.e))) : 0;
            offset = std::min(offset, i.e);
            if (i.op == Op::LoadIdx) {
                const int at = i.a + offset;
                // A clamped index that still lands past the slot array loads 0, and a store to it
                // is skipped.
                s[i.d] = at < slotCount ? s[at] : 0.0f;
            } else {
                const int at = i.d + offset;
                if (at < slotCount) {
                    s[at] = s[i.b];
                }
            }
            break;
        }
        case Op::Tex: {
            // Missing coordinates default to y = 0, z = 0 and w = 1.
            float coords[4] = {s[i.a], i.c > 1 ? s[i.a + 1] : 0.0f, i.c > 2 ? s[i.a + 2] : 0.0f,
                               i.c > 3 ? s[i.a + 3] : 1.0f};
            int count = i.c;
            // Projective lookups divide x, y and z by w, treating w = 0 as 1, and the sampler then
            // sees two coordinates. For example, (2, 4, 0, 2) becomes (1, 2).
            if (i.e == 1) {
                const float w = coords[3] != 0.0f ? coords[3] : 1.0f;
                coords[0] /= w;
                coords[1] /= w;
                coords[2] /= w;
                count = 2;
            }
            float* out = s + i.d;
            // With no sampler, or a unit past the program's samplers, the result is (0, 0, 0, 1).
            if (mSampler && size_t(i.b) < mProgram->samplers.size()) {
                mSampler->Sample(i.b, mProgram->samplers[size_t(i.b)].kind, coords, count, out);
            } else {
                out[0] = out[1] = out[2] = 0.0f;
                out[3] = 1.0f;
            }
            break;
        }
        case Op::Jump:
            // Only jumps to the same or an earlier instruction are counted, so forward jumps never
            // stop a run. The target is set to d - 1 because the loop's ++pc follows.
            if (i.d <= pc && ++backward > MaxBackwardJumps) {
                return false;
            }
            pc = i.d - 1;
            break;
        case Op::JumpIfZero:
            if (s[i.a] == 0.0f) {
                pc = i.d - 1;
            }
            break;
        case Op::Discard:
            // Discard ends the invocation with no further writes, and the caller treats it as not
            // finished.
            return false;
        case Op::Atan2: s[i.d] = std::atan2(s[i.a], s[i.b]); break;
        case Op::Asin: s[i.d] = std::asin(s[i.a]); break;
        case Op::Acos: s[i.d] = std::acos(s[i.a]); break;
        case Op::Ldexp: s[i.d] = OpMath::Ldexp(s[i.a], s[i.b]); break;
        case Op::FrexpExp: s[i.d] = OpMath::FrexpExponent(s[i.a]); break;
        case Op::Ddx:
        case Op::Ddy: s[i.d] = 0.0f; break; // one pixel alone has no neighbours
        case Op::TexBias:
        case Op::TexLod:
        case Op::TexGrad: {
            // The sampler takes no level of detail: the most detailed level, as for Tex.
            const float coords[4] = {s[i.a], i.c > 1 ? s[i.a + 1] : 0.0f,
                                     i.c > 2 ? s[i.a + 2] : 0.0f, 1.0f};
            float* out = s + i.d;
            if (mSampler && size_t(i.b) < mProgram->samplers.size()) {
                mSampler->Sample(i.b, mProgram->samplers[size_t(i.b)].kind, coords, i.c, out);
            } else {
                out[0] = out[1] = out[2] = 0.0f;
                out[3] = 1.0f;
            }
            break;
        }
        }
    }
    return true;
}

} // namespace Cg

namespace Cg {

namespace {

constexpr int Q = D3d9::ShaderRunner::Lanes; // lanes of a 2 x 2 block
constexpr int L = BlockExecutor::Wide;

// Sixteen lanes as one value: runs whose lanes start and end on a multiple of sixteen take the
// arithmetic sixteen lanes at a time (the same operation on each lane, so the same results).
constexpr int Chunk = 16;
using Floats = float __attribute__((vector_size(Chunk * sizeof(float))));
using Ints = std::int32_t __attribute__((vector_size(Chunk * sizeof(float))));

} // namespace

// Sampler kinds map one to one onto device texture kinds; any other kind falls to Tex2D.
D3d9::TextureKind DeviceKindOf(SamplerKind kind)
{
    switch (kind) {
    case SamplerKind::Tex1D: return D3d9::TextureKind::Tex1D;
    case SamplerKind::Tex3D: return D3d9::TextureKind::Tex3D;
    case SamplerKind::Cube: return D3d9::TextureKind::Cube;
    case SamplerKind::Rect: return D3d9::TextureKind::Rect;
    default: return D3d9::TextureKind::Tex2D;
    }
}

// mCode is the folded form and mPlan is built over it, so both must follow the program. Each
// slot's L lanes all start at that slot's initial value.
BlockExecutor::BlockExecutor(const Executable& program)
    : mProgram(program), mCode(FoldProgram(program)),
      mPlan(program, mCode), mSlots(program.initialSlots.size() * L)
{
    for (size_t slot = 0; slot < program.initialSlots.size(); ++slot) {
        std::fill_n(mSlots.begin() + std::ptrdiff_t(slot * L), L, program.initialSlots[slot]);
    }
    // mMayDrop is set when the code holds a Discard or a backward jump, the two ways a lane can
    // end unfinished.
    mMayDrop = false;
    for (size_t pc = 0; pc < mCode.size(); ++pc) {
        const Instruction& i = mCode[pc];
        if (i.op == Op::Discard || (i.op == Op::Jump && size_t(i.d) <= pc))
            mMayDrop = true;
    }
}

// Uses at(), so an out-of-range binding throws std::out_of_range instead of being ignored as in
// SetInput.
D3d9::ShaderSemantic BlockExecutor::Input(int binding) const
{
    const IoBinding& b = mProgram.inputs.at(size_t(binding));
    return {b.usage, b.usageIndex};
}

D3d9::ShaderSemantic BlockExecutor::Output(int binding) const
{
    const IoBinding& b = mProgram.outputs.at(size_t(binding));
    return {b.usage, b.usageIndex};
}

// Broadcasts each register component to every lane, using the same min(count, constantRegisters) *
// 4 bound as Executor::SetConstants.
void BlockExecutor::SetConstants(const float* registers, int count)
{
    const int n = std::max(std::min(count, mProgram.constantRegisters) * 4, 0);
    for (int slot = 0; slot < n; ++slot) {
        std::fill_n(mSlots.begin() + std::ptrdiff_t(slot) * L, L, registers[slot]);
    }
}

// Writes one lane: component i of the binding goes to (slot + i) * L + lane. Missing components
// default to 0, 0, 0, 1, and a bad lane or binding is ignored.
void BlockExecutor::SetInput(int lane, int binding, const float* values, int count)
{
    if (binding < 0 || size_t(binding) >= mProgram.inputs.size() || lane < 0 || lane >= L) {
        return;
    }
    const IoBinding& b = mProgram.inputs[size_t(binding)];
    static const float Defaults[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < b.count; ++i) {
        mSlots[size_t((b.slot + i) * L + lane)] = i < count ? values[i] : Defaults[i];
    }
}

void BlockExecutor::GetOutput(int lane, int binding, float out[4]) const
{
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (binding < 0 || size_t(binding) >= mProgram.outputs.size() || lane < 0 || lane >= L) {
        return;
    }
    const IoBinding& b = mProgram.outputs[size_t(binding)];
    for (int i = 0; i < b.count; ++i) {
        out[i] = mSlots[size_t((b.slot + i) * L + lane)];
    }
}

// Runs the first Q lanes and narrows their finished mask to unsigned.
unsigned BlockExecutor::Run(bool block)
{
    return unsigned(RunLanes(Q, block));
}

// Count is clamped to 0 .. L, and zero lanes return an empty mask without running. mBlock is kept
// for Sample to read.
std::uint64_t BlockExecutor::RunLanes(int count, bool block)
{
    count = std::clamp(count, 0, L);
    if (count == 0)
        return 0;
    mBlock = block;
    // Outputs start at zero. A full run clears whole lane arrays with fixed-size stores (a fill
    // of a run-time count becomes a string store, slow to start, four times a run).
    const Floats zero = {};
    for (const IoBinding& b : mProgram.outputs) {
        for (int k = 0; k < b.count; ++k) {
            float* const lanes = mSlots.data() + std::ptrdiff_t(b.slot + k) * L;
            if (count == L) {
                for (int at = 0; at < L; at += Chunk)
                    std::memcpy(lanes + at, &zero, sizeof(zero));
            } else {
                std::fill_n(lanes, count, 0.0f);
            }
        }
    }
    int backward = 0;
    // Lanes from count on are not in use during this run, so the translated form may compute
    // them too, and takes whole chunks of sixteen lanes; the lanes that go their own way after
    // a branch they disagree on run instruction by instruction.
    mPlanChunks = (count + ExecutorPlan::Chunk - 1) / ExecutorPlan::Chunk;
    // Execute answers Finished, Stopped, or the pc at which lanes disagreed.
    const int result = Execute(0, 0, count, backward);
    // Cleared before Split: mPlan.Run takes no first lane, so reruns of a subset of lanes
    // interpret instruction by instruction.
    mPlanChunks = 0;
    // All lanes finished together, so the low count bits are set; for example, count 4 gives 0xF.
    // 64 lanes take all ones because shifting by 64 is undefined.
    if (result == Finished)
        return count == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
    // Stopped means a discard or too many backward jumps, and no lane finished.
    if (result == Stopped)
        return 0;
    // Reruns from the diverging pc in 2 x 2 groups when block mode is on and the count is a
    // multiple of Q, so blocks stay together for sampling. Otherwise each lane runs alone.
    return Split(result, 0, count, block && count % Q == 0 ? Q : 1, backward);
}

// Reruns each group from pc and ORs its lanes into the mask at their positions. For example, first
// 0, count 8, group 4: if only the group at 4 finishes, the mask is 0xF0. A group that diverges
// again is split into single lanes; a Stopped group adds nothing.
std::uint64_t BlockExecutor::Split(int pc, int first, int count, int group, int backward)
{
    std::uint64_t mask = 0;
    for (int at = first; at < first + count; at += group) {
        // Each group starts from the backward-jump count reached so far, so loops in one group do
        // not spend another group's budget.
        int groupBackward = backward;
        const int result = Execute(pc, at, group, groupBackward);
        if (result == Finished)
            mask |= ((std::uint64_t(1) << group) - 1) << at;
        else if (result != Stopped)
            mask |= Split(result, at, group, 1, groupBackward);
    }
    return mask;
}

// Points at the first component's lanes; component k starts k * L floats later. The result is
// null, with components 0, for a bad binding.
float* BlockExecutor::InputLanes(int binding, int& components)
{
    components = 0;
    if (binding < 0 || size_t(binding) >= mProgram.inputs.size())
        return nullptr;
    const IoBinding& b = mProgram.inputs[size_t(binding)];
    components = b.count;
    return mSlots.data() + std::ptrdiff_t(b.slot) * L;
}

const float* BlockExecutor::OutputLanes(int binding, int& components) const
{
    components = 0;
    if (binding < 0 || size_t(binding) >= mProgram.outputs.size())
        return nullptr;
    const IoBinding& b = mProgram.outputs[size_t(binding)];
    components = b.count;
    return mSlots.data() + std::ptrdiff_t(b.slot) * L;
}

// Samples the lanes first .. first + count - 1 into four result slots at d. The sampler is null
// when mFetch is unset or the unit is past the program's samplers.
void BlockExecutor::Sample(const Instruction& i, int first, int count)
{
    float* s = mSlots.data();
    const SamplerBinding* sampler =
        mFetch && size_t(i.b) < mProgram.samplers.size() ? &mProgram.samplers[size_t(i.b)] : nullptr;
    // Whole blocks take their level of detail from their own lanes; a lone lane (count 1) fills
    // the block it sits in with its own coordinates.
    const bool whole = count % Q == 0 && first % Q == 0;
    // The lane-array fetch is taken only with a sampler, whole blocks, a non-projective lookup and
    // 1 to 4 coordinates. Any other case goes through the block-by-block loop below.
    if (sampler && whole && i.e != 1 && i.c >= 1 && i.c <= 4) {
        // The coordinates and results stay lane by lane.
        mFetch->FetchLanes(sampler->unit, DeviceKindOf(sampler->kind), s + i.a * L + first, i.c,
                           count, L, mBlock, s + i.d * L + first);
        return;
    }
    // Walks whole blocks from first rounded down to a block start. With Q = 4, first 5 and count
    // 1: base is 4, lanes 4, 6 and 7 borrow lane 5's coordinates, and only lane 5's result is
    // stored.
    for (int base = first & ~(Q - 1); base < first + count; base += Q) {
        float coords[Q][4];
        int n = i.c;
        for (int lane = 0; lane < Q; ++lane) {
            const int at = base + lane;
            const int from = at >= first && at < first + count ? at : first;
            float* c = coords[lane];
            for (int k = 0; k < 4; ++k)
                c[k] = k < i.c ? s[(i.a + k) * L + from] : (k == 3 ? 1.0f : 0.0f);
            if (i.e == 1) {
                const float w = c[3] != 0.0f ? c[3] : 1.0f;
                c[0] /= w;
                c[1] /= w;
                c[2] /= w;
                n = 2;
            }
        }
        float rgba[Q][4];
        if (sampler) {
            // Block-level detail is asked for only when the run is in block mode and the range
            // covers whole blocks.
            mFetch->Fetch(sampler->unit, DeviceKindOf(sampler->kind), coords, n, mBlock && whole, rgba);
        } else {
            for (auto& texel : rgba) {
                texel[0] = texel[1] = texel[2] = 0.0f;
                texel[3] = 1.0f;
            }
        }
        for (int lane = 0; lane < Q; ++lane) {
            const int at = base + lane;
            if (at < first || at >= first + count)
                continue;
            for (int k = 0; k < 4; ++k)
                s[(i.d + k) * L + at] = rgba[lane][k];
        }
    }
}

// The lane loops vectorise; Execute runs the copy of the device's instruction path (WideKernel.h:
// the same operations lane by lane, so the same results).
VL_WIDE_INLINE
int BlockExecutor::ExecuteWide(int pc, int first, int count, int& backward)
{
    float* s = mSlots.data();
    // mSlots holds slotCount * L floats, so this counts slots, not floats.
    const int slotCount = int(mSlots.size()) / L;
    const Instruction* code = mCode.data();
    const int size = int(mCode.size());
    const int end = first + count;
    // chunked allows the sixteen-lane vector path on any range aligned to sixteen. full also fixes
    // the loop bounds at 0 .. L.
    const bool chunked = first % Chunk == 0 && count % Chunk == 0;
    const bool full = first == 0 && count == L;
#define VL_LANES(expression)                 \
    for (int l = first; l < end; ++l) {      \
        expression;                          \
    }                                        \
    break
    // Both forms of an operation: vector is the expression over a, b and c (Floats of the
    // operands' lanes), scalar the same over the lanes one by one.
#define VL_CHUNK_LOOP(from, to, vector)                                                          \
    for (int l = from; l < to; l += Chunk) {                                                     \
        Floats a, b, c;                                                                          \
        std::memcpy(&a, s + i.a * L + l, sizeof(a));                                             \
        std::memcpy(&b, s + i.b * L + l, sizeof(b));                                             \
        std::memcpy(&c, s + i.c * L + l, sizeof(c));                                             \
        const Floats result = vector;                                                            \
        std::memcpy(s + i.d * L + l, &result, sizeof(result));                                   \
    }
    // Runs of every lane take fixed bounds, so the loop unrolls.
#define VL_CHUNKS(vector, scalar)                                                                \
    if (full) {                                                                                  \
        VL_CHUNK_LOOP(0, L, vector)                                                              \
        break;                                                                                   \
    }                                                                                            \
    if (chunked) {                                                                               \
        VL_CHUNK_LOOP(first, end, vector)                                                        \
        break;                                                                                   \
    }                                                                                            \
    VL_LANES(scalar)
// D, A, B and C are lane l of the instruction's slots d, a, b and c.
#define D s[i.d * L + l]
#define A s[i.a * L + l]
#define B s[i.b * L + l]
#define C s[i.c * L + l]
    // one is a vector of sixteen 1.0f values, used for the comparison results.
    const Floats zero = {}, one = zero + 1.0f;
    for (; pc < size; ++pc) {
        // mPlan.Run returns the first instruction it did not handle. When that is pc itself, the
        // instruction is interpreted below; otherwise execution resumes at next, set to next - 1
        // for the loop's ++pc.
        if (mPlanChunks > 0) {
            // Straight runs of arithmetic go through the translated form.
            const int next = mPlan.Run(pc, s, mPlanChunks);
            if (next != pc) {
                pc = next - 1;
                continue;
            }
        }
        const Instruction& i = code[pc];
        switch (i.op) {
        case Op::Mov: VL_CHUNKS(a, D = A);
        case Op::Add: VL_CHUNKS(a + b, D = A + B);
        case Op::Sub: VL_CHUNKS(a - b, D = A - B);
        case Op::Mul: VL_CHUNKS(a * b, D = A * B);
        case Op::Div: VL_CHUNKS(a / b, D = A / B);
        case Op::Mad: VL_CHUNKS(a * b + c, D = A * B + C);
        case Op::Neg: VL_CHUNKS(-a, D = -A);
        // b < a ? b : a is how std::min(A, B) chooses, so NaN operands give the same lane results
        // as the scalar form. Max below mirrors std::max in the same way.
        case Op::Min: VL_CHUNKS(b < a ? b : a, D = std::min(A, B));
        case Op::Max: VL_CHUNKS(a < b ? b : a, D = std::max(A, B));
        case Op::Lt: VL_CHUNKS(a < b ? one : zero, D = A < B ? 1.0f : 0.0f);
        case Op::Le: VL_CHUNKS(a <= b ? one : zero, D = A <= B ? 1.0f : 0.0f);
        case Op::Gt: VL_CHUNKS(a > b ? one : zero, D = A > B ? 1.0f : 0.0f);
        case Op::Ge: VL_CHUNKS(a >= b ? one : zero, D = A >= B ? 1.0f : 0.0f);
        case Op::Eq: VL_CHUNKS(a == b ? one : zero, D = A == B ? 1.0f : 0.0f);
        case Op::Ne: VL_CHUNKS(a != b ? one : zero, D = A != B ? 1.0f : 0.0f);
        // And, Or, Not and the math functions run lane by lane only and take no vector form.
        case Op::And: VL_LANES(D = (A != 0.0f && B != 0.0f) ? 1.0f : 0.0f);
        case Op::Or: VL_LANES(D = (A != 0.0f || B != 0.0f) ? 1.0f : 0.0f);
        case Op::Not: VL_LANES(D = A == 0.0f ? 1.0f : 0.0f);
        case Op::Select: VL_CHUNKS(a != zero ? b : c, D = A != 0.0f ? B : C);
        case Op::Floor: VL_LANES(D = std::floor(A));
        case Op::Ceil: VL_LANES(D = std::ceil(A));
        case Op::Frac: VL_LANES(D = A - std::floor(A));
        case Op::Abs: VL_LANES(D = std::fabs(A));
        case Op::Sqrt: VL_LANES(D = std::sqrt(A));
        case Op::Rsqrt: VL_LANES(D = 1.0f / std::sqrt(A));
        case Op::Exp: VL_LANES(D = std::exp(A));
        case Op::Exp2: VL_LANES(D = std::exp2(A));
        case Op::Log: VL_LANES(D = std::log(A));
        case Op::Log2: VL_LANES(D = std::log2(A));
        case Op::Pow: VL_LANES(D = std::pow(A, B));
        case Op::Sin: VL_LANES(D = std::sin(A));
        case Op::Cos: VL_LANES(D = std::cos(A));
        case Op::Tan: VL_LANES(D = std::tan(A));
        case Op::Sat:
            // Written as std::max(A, 0) and then std::min with 1, in the library's own operand
            // order, so the vector and scalar forms agree, NaN included.
            VL_CHUNKS((one < (a < zero ? zero : a)) ? one : (a < zero ? zero : a),
                      D = std::min(std::max(A, 0.0f), 1.0f));
        case Op::Sign: VL_LANES(D = float((A > 0.0f) - (A < 0.0f)));
        case Op::Trunc: VL_LANES(D = std::trunc(A));
        case Op::Fmod: VL_LANES(D = std::fmod(A, B));
        case Op::LoadIdx:
        case Op::StoreIdx:
            for (int l = first; l < end; ++l) {
                // Clamped as in Executor::Run, but per lane: each lane can index a different
                // element of the array.
                const float raw = i.op == Op::LoadIdx ? B : A;
                // NaN and out-of-range offsets are clamped: a bad index never leaves the array.
                int offset = raw >= 0.0f ? int(std::min(raw, float(i.e))) : 0;
                offset = std::min(offset, i.e);
                if (i.op == Op::LoadIdx) {
                    const int at = i.a + offset;
                    D = at < slotCount ? s[at * L + l] : 0.0f;
                } else {
                    const int at = i.d + offset;
                    if (at < slotCount) {
                        s[at * L + l] = B;
                    }
                }
            }
            break;
        case Op::Tex: Sample(i, first, count); break;
        case Op::Jump:
            // Shares Executor::MaxBackwardJumps. Passing it stops every lane in the range, so none
            // of them counts as finished.
            if (i.d <= pc && ++backward > Executor::MaxBackwardJumps) {
                return Stopped;
            }
            pc = i.d - 1;
            break;
        case Op::JumpIfZero: {
            // If every lane is zero, all of them jump; if none is, all fall through. A mix returns
            // this pc, so Split reruns the lanes in smaller groups from this same JumpIfZero.
            int zeros = 0;
            for (int l = first; l < end; ++l) {
                zeros += A == 0.0f ? 1 : 0;
            }
            if (zeros == count) {
                pc = i.d - 1;
            } else if (zeros != 0) {
                return pc;
            }
            break;
        }
        // Discard stops every lane in the current range at once.
        case Op::Discard: return Stopped;
        case Op::Atan2: VL_LANES(D = std::atan2(A, B));
        case Op::Asin: VL_LANES(D = std::asin(A));
        case Op::Acos: VL_LANES(D = std::acos(A));
        case Op::Ldexp: VL_LANES(D = OpMath::Ldexp(A, B));
        case Op::FrexpExp: VL_LANES(D = OpMath::FrexpExponent(A));
        case Op::Ddx:
        // Derivatives and detail samples get the same lane range, so they can see whole 2 x 2
        // blocks when the range holds them.
        case Op::Ddy: Derivative(i, first, count); break;
        case Op::TexBias:
        case Op::TexLod:
        case Op::TexGrad: SampleDetail(i, first, count); break;
        }
    }
#undef VL_LANES
#undef VL_CHUNKS
#undef VL_CHUNK_LOOP
#undef D
#undef A
#undef B
#undef C
    // Reached only when all lanes in the range ran off the end of the code together.
    return Finished;
}

// Passes pc, the lane range and the backward count through unchanged, and returns ExecuteWide's
// result code.
int BlockExecutor::Execute(int pc, int first, int count, int& backward)
{
    return D3d9::Raster::Wide::Run(
        [&]() VL_WIDE_LAMBDA { return ExecuteWide(pc, first, count, backward); });
}

} // namespace Cg
