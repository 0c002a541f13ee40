#pragma once
// The block executor's form of a program, worked out once per program: copies and temporaries
// that only carry a value are folded away, so fewer instructions run per block. Every slot the
// caller sees (constants, inputs, outputs) takes the values it took before, lane by lane.

#include "Cg/Executable.h"

#include <cstdint>
#include <vector>

namespace Cg {

// Operations that write slot d alone, lane by lane from their own lanes' operands.
bool LaneWise(Op op);

// Operand fields a lane-wise operation reads: 1 (a), 2 (a, b) or 3 (a, b, c).
int Arity(Op op);

// How code uses a program's slots and where it jumps to. Reads are over-counted: every operand
// field of every instruction counts once, whether the operation reads it or not, and the ranges
// that indexed accesses and lookups may touch count twice per slot.
struct SlotUses {
    SlotUses(const Executable& program, const std::vector<Instruction>& code);

    // A slot written once and read once that the caller never sees.
    bool Temporary(std::int32_t t) const;

    std::vector<int> reads, writes; // by slot; one more entry counts slots out of range
    std::vector<char> fixed;        // constants, inputs and outputs
    std::vector<char> target;       // instructions some jump lands on
};

std::vector<Instruction> FoldProgram(const Executable& program);

} // namespace Cg
