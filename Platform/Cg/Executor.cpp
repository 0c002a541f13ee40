#include "Cg/Executor.h"

#include <algorithm>
#include <cmath>

namespace Cg {

Executor::Executor(std::shared_ptr<const Executable> program)
    : mProgram(std::move(program)), mSlots(mProgram->initialSlots)
{
}

void Executor::SetConstants(const float* registers, int count)
{
    const int n = std::min(count, mProgram->constantRegisters) * 4;
    std::copy(registers, registers + std::max(n, 0), mSlots.begin());
}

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

bool Executor::Run()
{
    float* s = mSlots.data();
    const int slotCount = int(mSlots.size());
    const Instruction* code = mProgram->code.data();
    const int size = int(mProgram->code.size());
    int backward = 0;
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
            const float raw = s[i.op == Op::LoadIdx ? i.b : i.a];
            // NaN and out-of-range offsets are clamped: a bad index never leaves the array.
            int offset = raw >= 0.0f ? int(std::min(raw, float(i.e))) : 0;
            offset = std::min(offset, i.e);
            if (i.op == Op::LoadIdx) {
                const int at = i.a + offset;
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
            float coords[4] = {s[i.a], i.c > 1 ? s[i.a + 1] : 0.0f, i.c > 2 ? s[i.a + 2] : 0.0f,
                               i.c > 3 ? s[i.a + 3] : 1.0f};
            int count = i.c;
            if (i.e == 1) {
                const float w = coords[3] != 0.0f ? coords[3] : 1.0f;
                coords[0] /= w;
                coords[1] /= w;
                coords[2] /= w;
                count = 2;
            }
            float* out = s + i.d;
            if (mSampler && size_t(i.b) < mProgram->samplers.size()) {
                mSampler->Sample(i.b, mProgram->samplers[size_t(i.b)].kind, coords, count, out);
            } else {
                out[0] = out[1] = out[2] = 0.0f;
                out[3] = 1.0f;
            }
            break;
        }
        case Op::Jump:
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
            return false;
        }
    }
    return true;
}

} // namespace Cg
