#pragma once
// A block executor's code translated once per program for runs whose lanes still go in step.
// Each straight run of lane-wise arithmetic (no jump lands inside it) becomes a list of steps:
// one operation over one or more consecutive instructions, its operands resolved to the offsets
// of their lane arrays. A run then decodes no instruction: it walks the steps, and each step
// loops over its instructions and, with fixed bounds, over the lanes, sixteen at a time. The
// operations round as the instruction-by-instruction path does, so both give the same values.

#include "Cg/Executable.h"

#include <cstdint>
#include <vector>

namespace Cg {

class ExecutorPlan {
public:
    // Lanes of every slot: slot k's lane array starts at k * Lanes.
    static constexpr int Lanes = 64;

    ExecutorPlan(const std::vector<Instruction>& code, int slotCount);

    // Lanes are taken sixteen at a time.
    static constexpr int Chunk = 16;

    // Runs the straight run that starts at pc over the first chunks * Chunk lanes (chunks 1 to
    // 4) of slots and answers the pc after it; answers pc when no run starts there.
    int Run(int pc, float* slots, int chunks = Lanes / Chunk) const;

    // Instructions that belong to some run (for tests and benches).
    int PlannedInstructions() const { return int(mOperands.size()); }

    struct Operands {
        std::int32_t d, a, b, c; // offsets of the lane arrays, in floats
    };
    // A step runs count consecutive Operands, each as op, or as a chain: a product and then
    // count - 1 multiply-adds each adding the one before (dot products, matrix rows), the
    // running sum kept in registers and every instruction's slot written as before.
    struct Step {
        Op op;
        bool chain;
        std::int32_t first;
        std::int32_t count;
    };

private:
    struct Stretch {
        std::int32_t firstStep = 0, steps = 0, next = -1; // next -1: no run starts here
    };

    std::vector<Operands> mOperands;
    std::vector<Step> mSteps;
    std::vector<Stretch> mStretches; // by pc
};

} // namespace Cg
