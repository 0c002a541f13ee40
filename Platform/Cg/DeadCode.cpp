/*
 * Deletes instructions whose results are never read, repeating passes until none dies, since
 * removing one can leave the instructions feeding it unread. Output slots always count as read,
 * and jumps, discards and indexed stores are always kept. After compacting the code and
 * renumbering jump targets, Run stores the final per-slot read set and the sampler units still
 * sampled, and marks inputs as referenced. IsRead and IsSamplerUsed answer from those records, so
 * they are meaningful only after Run.
 */
#include "Cg/DeadCode.h"

namespace Cg {

void DeadCode::Run(Executable& exe, int slotCount)
{
    std::vector<Instruction>& code = exe.code;
    const size_t slots = size_t(slotCount);
    // The slots of every output binding are kept whether or not any instruction reads them.
    std::vector<bool> keepSlot(slots, false);
    for (const IoBinding& b : exe.outputs) {
        for (int i = 0; i < b.count; ++i) {
            keepSlot[size_t(b.slot + i)] = true;
        }
    }
    // All instructions start live; passes only ever remove.
    std::vector<bool> live(code.size(), true);
    // Reports the slot range an instruction writes; texture samples write four slots.
    auto writes = [](const Instruction& i, int& first, int& count) {
        switch (i.op) {
        case Op::Jump:
        case Op::JumpIfZero:
        case Op::Discard:
        case Op::StoreIdx:
            return false; // effects beyond one result: always kept
        case Op::Tex:
        case Op::TexBias:
        case Op::TexLod:
        case Op::TexGrad:
            first = i.d;
            count = 4;
            return true;
        default:
            first = i.d;
            count = 1;
            return true;
        }
    };
    // Marks operand slots as read; negative or out-of-range slot numbers are ignored.
    auto reads = [](const Instruction& i, std::vector<bool>& read) {
        auto mark = [&](int s) {
            if (s >= 0 && size_t(s) < read.size()) {
                read[size_t(s)] = true;
            }
        };
        switch (i.op) {
        case Op::Jump:
        case Op::Discard:
            return;
        case Op::JumpIfZero:
            mark(i.a);
            return;
        case Op::LoadIdx:
            // An indexed load may read any element of its array, so every slot a .. a + e counts
            // as read, and so does the index slot b.
            for (int k = 0; k <= i.e; ++k) {
                mark(i.a + k);
            }
            mark(i.b);
            return;
        case Op::StoreIdx:
            mark(i.a);
            mark(i.b);
            return;
        case Op::Tex:
        case Op::TexBias:
        case Op::TexLod:
        case Op::TexGrad: {
            // Coordinates, then the bias or level (one slot) or the two gradients.
            const int operands = i.op == Op::Tex ? i.c : i.op == Op::TexGrad ? 3 * i.c : i.c + 1;
            for (int k = 0; k < operands; ++k) {
                mark(i.a + k);
            }
            return;
        }
        case Op::Mad:
        case Op::Select:
            mark(i.a);
            mark(i.b);
            mark(i.c);
            return;
        case Op::Mov: case Op::Neg: case Op::Not: case Op::Floor: case Op::Ceil: case Op::Frac:
        case Op::Abs: case Op::Sqrt: case Op::Rsqrt: case Op::Exp: case Op::Exp2: case Op::Log:
        case Op::Log2: case Op::Sin: case Op::Cos: case Op::Tan: case Op::Sat: case Op::Sign:
        case Op::Trunc: case Op::Asin: case Op::Acos: case Op::FrexpExp: case Op::Ddx:
        case Op::Ddy:
            mark(i.a);
            return;
        default:
            mark(i.a);
            mark(i.b);
            return;
        }
    };
    // Each pass rebuilds the read set from live code only, so an instruction whose only reader
    // died in the last pass dies in this one. The loop stops after a pass that removes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<bool> read(slots, false);
        for (size_t k = 0; k < code.size(); ++k) {
            if (live[k]) {
                reads(code[k], read);
            }
        }
        // A slot written by an indexed store counts as read by whatever reads its array, so keep
        // stores and treat every write into a range some LoadIdx reads as used (marked above).
        for (size_t k = 0; k < code.size(); ++k) {
            int first = 0;
            int count = 0;
            if (!live[k] || !writes(code[k], first, count)) {
                continue;
            }
            bool used = false;
            for (int s = first; s < first + count; ++s) {
                // A write to several slots survives if any one of them is read or kept.
                used = used || read[size_t(s)] || keepSlot[size_t(s)];
            }
            if (!used) {
                live[k] = false;
                changed = true;
            }
        }
        if (!changed) {
            // Only the last pass's read set is stored, since it matches exactly the code that
            // remains.
            mRead = read;
        }
    }
    // Compact, moving jump targets to the next live instruction.
    std::vector<int> newIndex(code.size() + 1, 0);
    int n = 0;
    for (size_t k = 0; k < code.size(); ++k) {
        newIndex[k] = n;
        n += live[k] ? 1 : 0;
    }
    newIndex[code.size()] = n;
    std::vector<Instruction> out;
    out.reserve(size_t(n));
    for (size_t k = 0; k < code.size(); ++k) {
        if (!live[k]) {
            continue;
        }
        Instruction i = code[k];
        if (i.op == Op::Jump || i.op == Op::JumpIfZero) {
            i.d = newIndex[size_t(i.d)];
        }
        out.push_back(i);
    }
    code.swap(out);
    // Sampler use is read from the compacted code, with b as the unit of each lookup.
    mSamplerUsed.assign(exe.samplers.size(), false);
    for (const Instruction& i : code) {
        const bool lookup =
            i.op == Op::Tex || i.op == Op::TexBias || i.op == Op::TexLod || i.op == Op::TexGrad;
        if (lookup && size_t(i.b) < mSamplerUsed.size()) {
            mSamplerUsed[size_t(i.b)] = true;
        }
    }
    for (IoBinding& b : exe.inputs) {
        for (int i = 0; i < b.count; ++i) {
            // An input counts as referenced when any of its components is read; the OR keeps a
            // flag that was already set.
            b.referenced = b.referenced || mRead[size_t(b.slot + i)];
        }
    }
    for (IoBinding& b : exe.outputs) {
        b.referenced = true;
    }
}

bool DeadCode::IsRead(const std::vector<int>& slots) const
{
    for (int s : slots) {
        if (s >= 0 && size_t(s) < mRead.size() && mRead[size_t(s)]) {
            return true;
        }
    }
    return false;
}

bool DeadCode::IsSamplerUsed(int unit) const
{
    return unit >= 0 && size_t(unit) < mSamplerUsed.size() && mSamplerUsed[size_t(unit)];
}

} // namespace Cg
