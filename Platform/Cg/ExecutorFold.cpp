#include "Cg/ExecutorFold.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Cg {

bool LaneWise(Op op)
{
    switch (op) {
    case Op::LoadIdx: case Op::StoreIdx: case Op::Tex: case Op::Jump: case Op::JumpIfZero:
    case Op::Discard: case Op::Ddx: case Op::Ddy: case Op::TexBias: case Op::TexLod:
    case Op::TexGrad:
        return false;
    default:
        return true;
    }
}

int Arity(Op op)
{
    switch (op) {
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Min: case Op::Max:
    case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: case Op::Eq: case Op::Ne: case Op::And:
    case Op::Or: case Op::Pow: case Op::Fmod: case Op::Atan2: case Op::Ldexp:
        return 2;
    case Op::Mad: case Op::Select:
        return 3;
    default:
        return 1;
    }
}

SlotUses::SlotUses(const Executable& program, const std::vector<Instruction>& code)
    : reads(program.initialSlots.size() + 1), writes(reads.size()), fixed(reads.size()),
      target(code.size() + 1)
{
    const std::int64_t slots = std::int64_t(program.initialSlots.size());
    auto mark = [&](std::vector<int>& counts, std::int64_t from, std::int64_t n) {
        for (std::int64_t k = std::max<std::int64_t>(from, 0); k < from + n; ++k)
            counts[size_t(std::min(k, slots))] += 2;
    };
    for (const Instruction& i : code) {
        for (const std::int32_t operand : {i.a, i.b, i.c})
            if (operand >= 0 && operand < slots)
                ++reads[size_t(operand)];
        switch (i.op) {
        case Op::Jump:
        case Op::JumpIfZero:
            target[size_t(std::clamp<std::int64_t>(i.d, 0, std::int64_t(code.size())))] = 1;
            break;
        case Op::LoadIdx:
            mark(reads, i.a, std::int64_t(i.e) + 1);
            mark(writes, i.d, 1);
            break;
        case Op::StoreIdx: mark(writes, i.d, std::int64_t(i.e) + 1); break;
        case Op::Tex:
        case Op::TexBias:
        case Op::TexLod:
        case Op::TexGrad:
            mark(reads, i.a, 16);
            mark(writes, i.d, 4);
            break;
        case Op::Discard: break;
        default:
            if (i.d >= 0 && i.d < slots)
                ++writes[size_t(i.d)];
            break;
        }
    }
    const std::int64_t constants = std::int64_t(std::max(program.constantRegisters, 0)) * 4;
    for (std::int64_t k = 0; k < std::min(constants, slots); ++k)
        fixed[size_t(k)] = 1;
    for (const auto* list : {&program.inputs, &program.outputs})
        for (const IoBinding& b : *list)
            for (int k = 0; k < b.count; ++k)
                if (b.slot + k >= 0 && b.slot + k < slots)
                    fixed[size_t(b.slot + k)] = 1;
}

bool SlotUses::Temporary(std::int32_t t) const
{
    return t >= 0 && size_t(t) + 1 < reads.size() && !fixed[size_t(t)] &&
           reads[size_t(t)] == 1 && writes[size_t(t)] == 1;
}

namespace {

// Whether an instruction may read or write slot (operand fields, and whole ranges for the
// indexed accesses and lookups).
bool Touches(const Instruction& i, std::int32_t slot)
{
    auto within = [slot](std::int64_t from, std::int64_t n) {
        return slot >= from && slot < from + n;
    };
    switch (i.op) {
    case Op::LoadIdx: return slot == i.d || slot == i.b || within(i.a, std::int64_t(i.e) + 1);
    case Op::StoreIdx: return slot == i.a || slot == i.b || within(i.d, std::int64_t(i.e) + 1);
    case Op::Tex: case Op::TexBias: case Op::TexLod: case Op::TexGrad:
        return within(i.a, 16) || within(i.d, 4);
    default: return slot == i.a || slot == i.b || slot == i.c || slot == i.d;
    }
}

bool Control(Op op) { return op == Op::Jump || op == Op::JumpIfZero || op == Op::Discard; }

// The code without the instructions marked dropped, jump targets renumbered (a jump to a
// dropped instruction lands on the next one kept).
std::vector<Instruction> Compact(const std::vector<Instruction>& code,
                                 const std::vector<char>& dropped)
{
    std::vector<int> at(code.size() + 1, 0);
    std::vector<Instruction> out;
    out.reserve(code.size());
    for (size_t pc = 0; pc < code.size(); ++pc) {
        at[pc] = int(out.size());
        if (!dropped[pc])
            out.push_back(code[pc]);
    }
    at[code.size()] = int(out.size());
    for (Instruction& i : out)
        if (i.op == Op::Jump || i.op == Op::JumpIfZero)
            i.d = at[size_t(std::clamp<std::int64_t>(i.d, 0, std::int64_t(code.size())))];
    return out;
}

// The program's instructions with temporaries that only carry a value folded away:
// "t = x * y; v = t + z" (or z + t) becomes "v = x * y + z", which Mad computes with the same
// two roundings; then "t = x op y; ...; v = t" becomes "v = x op y; ..." where nothing between
// the two touches v or jumps. A temporary is written once, read once, and is neither a
// constant, an input nor an output; a folded instruction is never a jump target. Every slot
// but the folded temporaries takes the values it took before.
// Copies "v = t" where v only ever holds t's value fold away: v is a slot the caller never sees,
// written by this copy alone and read by plain operands only after it; t is written at most
// once, before the copy; no jump comes before the copy, so every run passes the writer and then
// the copy before anything reads v, and a loop back to them runs them again in the same order.
// Every read of v reads t instead. Copies are taken in order, so chains of them fold.
std::vector<Instruction> Propagate(const Executable& program)
{
    std::vector<Instruction> code = program.code;
    const SlotUses uses(program, code);
    const std::int64_t slots = std::int64_t(program.initialSlots.size());
    std::vector<int> writes(size_t(slots), 0), writer(size_t(slots), -1);
    std::vector<char> ranged(size_t(slots), 0);
    // Reads through a plain operand, as (instruction, field) pairs.
    using Field = std::int32_t Instruction::*;
    std::vector<std::vector<std::pair<int, Field>>> reads(program.initialSlots.size());
    size_t firstJump = code.size();
    auto read = [&](int pc, Field field) {
        const std::int32_t slot = code[size_t(pc)].*field;
        if (slot >= 0 && slot < slots)
            reads[size_t(slot)].emplace_back(pc, field);
    };
    auto write = [&](int pc, std::int64_t from, std::int64_t n, bool range) {
        for (std::int64_t k = std::max<std::int64_t>(from, 0); k < std::min(from + n, slots); ++k) {
            ++writes[size_t(k)];
            writer[size_t(k)] = pc;
            ranged[size_t(k)] = ranged[size_t(k)] || range;
        }
    };
    auto readRange = [&](std::int64_t from, std::int64_t n) {
        for (std::int64_t k = std::max<std::int64_t>(from, 0); k < std::min(from + n, slots); ++k)
            ranged[size_t(k)] = 1;
    };
    for (size_t at = 0; at < code.size(); ++at) {
        const int pc = int(at);
        const Instruction& i = code[at];
        switch (i.op) {
        case Op::Jump: firstJump = std::min(firstJump, at); break;
        case Op::JumpIfZero:
            firstJump = std::min(firstJump, at);
            read(pc, &Instruction::a);
            break;
        case Op::Discard: break;
        case Op::LoadIdx:
            read(pc, &Instruction::b);
            readRange(i.a, std::int64_t(i.e) + 1);
            write(pc, i.d, 1, false);
            break;
        case Op::StoreIdx:
            read(pc, &Instruction::a);
            read(pc, &Instruction::b);
            write(pc, i.d, std::int64_t(i.e) + 1, true);
            break;
        case Op::Tex: case Op::TexBias: case Op::TexLod: case Op::TexGrad:
            // Coordinates a..a+c-1; then a bias or level, or two gradients of c each.
            readRange(i.a, std::int64_t(std::max(i.c, 0)) * (i.op == Op::Tex ? 1 : 3) + 1);
            write(pc, i.d, 4, true);
            break;
        case Op::Ddx: case Op::Ddy:
            read(pc, &Instruction::a);
            write(pc, i.d, 1, false);
            break;
        default:
            read(pc, &Instruction::a);
            if (Arity(i.op) > 1)
                read(pc, &Instruction::b);
            if (Arity(i.op) > 2)
                read(pc, &Instruction::c);
            write(pc, i.d, 1, false);
            break;
        }
    }
    std::vector<char> dropped(code.size(), 0);
    for (size_t at = 0; at < firstJump; ++at) {
        const Instruction& move = code[at];
        const std::int32_t v = move.d, t = move.a;
        if (move.op != Op::Mov || v == t || v < 0 || v >= slots || t < 0 || t >= slots ||
            uses.fixed[size_t(v)] || ranged[size_t(v)] || writes[size_t(v)] != 1 ||
            writes[size_t(t)] > 1 || writer[size_t(t)] >= int(at))
            continue;
        auto& vReads = reads[size_t(v)];
        if (std::any_of(vReads.begin(), vReads.end(),
                        [at](const auto& r) { return r.first <= int(at); }))
            continue;
        for (const auto& [pc, field] : vReads) {
            code[size_t(pc)].*field = t;
            reads[size_t(t)].emplace_back(pc, field);
        }
        vReads.clear();
        dropped[at] = 1;
    }
    return Compact(code, dropped);
}

} // namespace

std::vector<Instruction> FoldProgram(const Executable& program)
{
    std::vector<Instruction> code = Propagate(program);
    {
        const SlotUses uses(program, code);
        std::vector<char> dropped(code.size(), 0);
        for (size_t pc = 0; pc + 1 < code.size(); ++pc) {
            const Instruction& i = code[pc];
            const Instruction& next = code[pc + 1];
            if (i.op == Op::Mul && next.op == Op::Add && !uses.target[pc + 1] &&
                uses.Temporary(i.d) && (next.a == i.d) != (next.b == i.d)) {
                code[pc] = {Op::Mad, next.d, i.a, i.b, next.a == i.d ? next.b : next.a, 0};
                dropped[++pc] = 1;
            }
        }
        code = Compact(code, dropped);
    }
    const SlotUses uses(program, code);
    std::vector<char> dropped(code.size(), 0);
    std::vector<int> writer(uses.reads.size(), -1);
    for (size_t pc = 0; pc < code.size(); ++pc) {
        const Instruction& move = code[pc];
        if (move.op == Op::Mov && uses.Temporary(move.a) && move.d != move.a && !uses.target[pc] &&
            writer[size_t(move.a)] >= 0) {
            const size_t from = size_t(writer[size_t(move.a)]);
            bool clear = true;
            for (size_t between = from + 1; clear && between < pc; ++between)
                clear = dropped[between] || (!Control(code[between].op) && !uses.target[between] &&
                                             !Touches(code[between], move.d));
            if (clear) {
                code[from].d = move.d;
                dropped[pc] = 1;
                if (uses.Temporary(move.d))
                    writer[size_t(move.d)] = int(from);
                continue;
            }
        }
        if (LaneWise(move.op) && uses.Temporary(move.d))
            writer[size_t(move.d)] = int(pc);
    }
    return Compact(code, dropped);
}

} // namespace Cg
