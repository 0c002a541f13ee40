#pragma once
// A block executor's code translated once per program for runs whose lanes still go in step.
// Each straight run of lane-wise arithmetic (no jump lands inside it) becomes a list of steps:
// one operation over one or more consecutive instructions, its operands resolved to the offsets
// of their lane arrays, or a common sequence of instructions taken as one (dot products,
// normalize). A run then decodes no instruction: it walks the steps, and each step loops over
// its instructions and, with fixed bounds, over the lanes, sixteen at a time. The operations
// round as the instruction-by-instruction path does, so both give the same values.

#include "Cg/Executable.h"

#include <cstdint>
#include <vector>

namespace Cg {

class ExecutorPlan {
public:
    // Lanes of every slot: slot k's lane array starts at k * Lanes.
    static constexpr int Lanes = 64;

    // code: the program's code as the executor runs it (folded).
    ExecutorPlan(const Executable& program, const std::vector<Instruction>& code);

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
    // d of a value that stays in registers: read by nothing but the step that writes it.
    static constexpr std::int32_t Unkept = -1;

    enum class Kind : std::uint8_t {
        Each,   // count consecutive Operands, each as op
        Chain,  // a product and then count - 1 multiply-adds each adding the one before (dot
                // products, matrix rows), the running sum kept in registers
        Scaled, // a sum of n squares (count = 2n + 1 Operands: n instructions), op (Rsqrt or
                // Sqrt) of the sum, and the n components each scaled (Mul or Div) by that
    };
    // Every instruction's slot is written as before, except the sums and roots a chain or a
    // scaled sum keeps in registers for itself alone (d Unkept).
    struct Step {
        Op op;
        Kind kind;
        Op scale; // Scaled: Mul or Div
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
