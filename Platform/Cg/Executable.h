#pragma once
// The executable form of a compiled program: a flat list of instructions over one array of float
// slots. Slots [0, 4 * constantRegisters) are the float4 constant registers that uniforms were
// given at compile time; literal constants have preset slots; inputs and outputs are ranges of
// slots found by semantic (Direct3D declaration usage and usage index); texture samples name a
// sampler unit. Nothing is looked up by name at run time.

#include "D3d9/ShaderCode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Cg {

enum class Op : std::uint8_t {
    Mov, Add, Sub, Mul, Div, Mad, Neg, Min, Max, Lt, Le, Gt, Ge, Eq, Ne, And, Or, Not, Select,
    Floor, Ceil, Frac, Abs, Sqrt, Rsqrt, Exp, Exp2, Log, Log2, Pow, Sin, Cos, Tan, Sat, Sign,
    Trunc, Fmod,
    LoadIdx,    // d = slot[a + int(slot[b])], offsets clamped to 0..e
    StoreIdx,   // slot[d + int(slot[a])] = slot[b], offsets clamped to 0..e
    Tex,        // slots d..d+3 = sample of unit b at coordinates a..a+c-1; e: 1 = projective
    Jump,       // to instruction d
    JumpIfZero, // to instruction d when slot[a] == 0
    Discard,    // fragment killed; execution ends
    Atan2,      // d = atan2(a, b)
    Asin,       // d = asin(a)
    Acos,       // d = acos(a)
    Ldexp,      // d = a * 2^b (exact for whole b)
    FrexpExp,   // d = exponent e of a = m * 2^e, 0.5 <= |m| < 1; 0 for 0, infinities and NaN
    Ddx,        // d = difference of a across the pixel pair of the 2 x 2 block (right - left)
    Ddy,        // d = the same down the block (bottom - top); 0 outside an in-step block
    TexBias,    // as Tex (no projection), level of detail biased by slot a + c
    TexLod,     // as Tex (no projection), level of detail given by slot a + c
    TexGrad     // as Tex (no projection), gradients d/dx at a + c.., d/dy at a + 2c..
};

struct Instruction {
    Op op = Op::Mov;
    std::int32_t d = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t e = 0;
};

// Direct3D declaration usages, as vertex declarations and semantics use them.
enum Usage {
    UsagePosition = 0, UsageBlendWeight = 1, UsageBlendIndices = 2, UsageNormal = 3,
    UsagePSize = 4, UsageTexCoord = 5, UsageTangent = 6, UsageBinormal = 7, UsageTessFactor = 8,
    UsagePositionT = 9, UsageColor = 10, UsageFog = 11, UsageDepth = 12
};

struct IoBinding {
    int usage = 0;
    int usageIndex = 0;
    int slot = 0;       // first of count consecutive slots
    int count = 0;      // components, 1..4
    bool referenced = false;
};

enum class SamplerKind { Tex1D, Tex2D, Tex3D, Cube, Rect };

struct SamplerBinding {
    int unit = 0;
    SamplerKind kind = SamplerKind::Tex2D;
};

class Executable : public D3d9::ShaderCode {
public:
    bool vertex = true;
    std::vector<Instruction> code;
    std::vector<float> initialSlots;      // every slot's value before a run (literals set)
    int constantRegisters = 0;            // registers the program's uniforms occupy
    std::vector<IoBinding> inputs;        // referenced and unreferenced varying inputs
    std::vector<IoBinding> outputs;
    std::vector<SamplerBinding> samplers; // one per sampler unit in use, by unit

    int SlotCount() const { return int(initialSlots.size()); }
    // Index of the input or output binding for a semantic, -1 when the program has none.
    int FindInput(int usage, int usageIndex) const;
    int FindOutput(int usage, int usageIndex) const;

    // A BlockExecutor of this program (see Executor.h). The executor's own form of the code is
    // worked out once and kept while the program stays as it was; each runner is a fresh copy.
    std::unique_ptr<D3d9::ShaderRunner> CreateRunner() const override;

private:
    // A runner never run, and a copy of the program as it was made. Not copied with the program.
    struct Prepared {
        std::mutex Mutex;
        std::shared_ptr<const D3d9::ShaderRunner> Runner;
        std::shared_ptr<const Executable> Source;
        Prepared() = default;
        Prepared(const Prepared&) {}
        Prepared& operator=(const Prepared&) { return *this; }
    };
    // True when every field the executor's form depends on is what it is in other.
    bool SameCode(const Executable& other) const;

    mutable Prepared mPrepared;
};

} // namespace Cg
