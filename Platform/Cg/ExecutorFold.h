#pragma once
// The block executor's form of a program, worked out once per program: copies and temporaries
// that only carry a value are folded away, so fewer instructions run per block. Every slot the
// caller sees (constants, inputs, outputs) takes the values it took before, lane by lane.

#include "Cg/Executable.h"

#include <vector>

namespace Cg {

// Operations that write slot d alone, lane by lane from their own lanes' operands.
bool LaneWise(Op op);

// Operand fields a lane-wise operation reads: 1 (a), 2 (a, b) or 3 (a, b, c).
int Arity(Op op);

std::vector<Instruction> FoldProgram(const Executable& program);

} // namespace Cg
