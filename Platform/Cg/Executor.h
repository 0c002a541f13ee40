#pragma once
// Runs an Executable for one vertex or one pixel. Set the constant registers once per draw (or
// whenever they change), then per vertex or pixel write the inputs, Run, and read the outputs.
// Inputs and outputs are addressed by binding index (Executable::FindInput / FindOutput), found
// once per draw, so a run does no lookups. One Executor per thread.

#include "Cg/Executable.h"

#include <memory>
#include <vector>

namespace Cg {

// Texture sampling as the device provides it: unit is the sampler index the program was given,
// coords holds count coordinates (1 to 3; projective samples are divided before the call).
class TextureSampler {
public:
    virtual ~TextureSampler() = default;
    virtual void Sample(int unit, SamplerKind kind, const float* coords, int count,
                        float rgba[4]) = 0;
};

class Executor {
public:
    explicit Executor(std::shared_ptr<const Executable> program);

    const Executable& GetProgram() const { return *mProgram; }

    // Copies registers [0, count) into the program's constant registers (extra ones are ignored).
    void SetConstants(const float* registers, int count);
    // Sampler used by texture instructions; null samples give (0, 0, 0, 1).
    void SetSampler(TextureSampler* sampler) { mSampler = sampler; }

    // Writes an input; components missing from count take (0, 0, 0, 1). Unknown bindings (-1)
    // are ignored.
    void SetInput(int binding, const float* values, int count);
    // Reads an output into four floats: missing components read (0, 0, 0, 1).
    void GetOutput(int binding, float out[4]) const;

    // Runs the program; false when the pixel was discarded or the run was cut off after
    // MaxBackwardJumps loop iterations (a program that never ends must not hang the device).
    bool Run();

    static constexpr int MaxBackwardJumps = 65536;

private:
    std::shared_ptr<const Executable> mProgram;
    std::vector<float> mSlots;
    TextureSampler* mSampler = nullptr;
};

} // namespace Cg
