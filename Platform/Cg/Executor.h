#pragma once
// Runs an Executable for one vertex or one pixel. Set the constant registers once per draw (or
// whenever they change), then per vertex or pixel write the inputs, Run, and read the outputs.
// Inputs and outputs are addressed by binding index (Executable::FindInput / FindOutput), found
// once per draw, so a run does no lookups. One Executor per thread.

#include "Cg/Executable.h"
#include "Cg/ExecutorPlan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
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

// The device's texture kind for a program's sampler kind.
D3d9::TextureKind DeviceKindOf(SamplerKind kind);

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

// Storage on 64-byte boundaries: a lane array then starts a cache line, and the vector loads and
// stores over it never straddle two.
template <class T>
struct LaneAllocator {
    using value_type = T;
    static constexpr std::align_val_t Alignment{64};

    LaneAllocator() = default;
    template <class U>
    LaneAllocator(const LaneAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), Alignment)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, Alignment); }
    template <class U>
    bool operator==(const LaneAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const LaneAllocator<U>&) const { return false; }
};

// Runs an Executable for up to Width lanes at once (vertices, or 2 x 2 pixel blocks side by side)
// as the device's ShaderRunner. The lanes run in step while they take the same branches; from the
// first branch they disagree on, each 2 x 2 block (for pixels) and then each lane finishes on its
// own (a lone lane's texture fetches use the most detailed level, having no neighbours to
// difference). Slots are kept lane by lane (slot * Width + lane) so one instruction is decoded
// once for every lane and its loop over the lanes vectorises.
class BlockExecutor final : public D3d9::ShaderRunner {
public:
    static constexpr int Wide = ExecutorPlan::Lanes;

    // The program must outlive the executor.
    explicit BlockExecutor(const Executable& program);

    int InputCount() const override { return int(mProgram.inputs.size()); }
    D3d9::ShaderSemantic Input(int binding) const override;
    int OutputCount() const override { return int(mProgram.outputs.size()); }
    D3d9::ShaderSemantic Output(int binding) const override;
    void SetConstants(const float* registers, int count) override;
    void SetFetch(D3d9::TextureFetch* fetch) override { mFetch = fetch; }
    void SetInput(int lane, int binding, const float* values, int count) override;
    void GetOutput(int lane, int binding, float out[4]) const override;
    unsigned Run(bool block) override;
    bool MayDropLanes() const override { return mMayDrop; }

    int Width() const override { return Wide; }
    std::uint64_t RunLanes(int count, bool block) override;
    float* InputLanes(int binding, int& components) override;
    const float* OutputLanes(int binding, int& components) const override;

private:
    static constexpr int Finished = -1;
    static constexpr int Stopped = -2;

    // Runs lanes [first, first + count) from pc along one path. Answers Finished, Stopped
    // (discarded or cut off), or the pc of a branch the lanes disagree on.
    int Execute(int pc, int first, int count, int& backward);
    int ExecuteWide(int pc, int first, int count, int& backward);
    // Finishes lanes [first, first + count) from pc, where they disagreed: blocks of four lanes
    // (when group is 4) and then single lanes each run on. Answers the mask of lanes finished.
    std::uint64_t Split(int pc, int first, int count, int group, int backward);
    void Sample(const Instruction& i, int first, int count);
    // Ddx and Ddy across the 2 x 2 block; 0 when the lanes do not run in step as a block.
    void Derivative(const Instruction& i, int first, int count);
    // TexBias, TexLod and TexGrad (ExecutorDetail.cpp).
    void SampleDetail(const Instruction& i, int first, int count);

    const Executable& mProgram;
    std::vector<Instruction> mCode; // the program's code with copies and temporaries folded
    ExecutorPlan mPlan;             // mCode's straight runs, for lanes that go in step
    std::vector<float, LaneAllocator<float>> mSlots; // slot k's lanes at k * Wide
    D3d9::TextureFetch* mFetch = nullptr;
    bool mBlock = false;
    int mPlanChunks = 0; // chunks of lanes the translated form runs; 0: not at all
    bool mMayDrop = true; // the code discards or jumps back (a loop the run may cut off)
};

} // namespace Cg
