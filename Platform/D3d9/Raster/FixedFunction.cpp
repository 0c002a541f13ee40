/*
 * Stands in for the vertex and pixel programs when none is bound. One runner class copies inputs
 * to outputs lane by lane, and the two factory functions differ only in the semantics, the
 * input-to-output map and the per-input defaults they pass. A stage feeds inputs with SetInput,
 * calls Run, then reads GetOutput, whose values change only at Run.
 */
#include "D3d9/Raster/FixedFunction.h"

#include "D3d9/d3d9types.h"

#include <algorithm>
#include <vector>

namespace D3d9::Raster {
namespace {

// Copies input i to output outputOf[i] lane by lane; an input never written reads its default.
class PassThrough final : public ShaderRunner {
public:
    // mIn and mOut hold four floats per lane per binding, with component k of lane l of binding b
    // at (b * Lanes + l) * 4 + k. mSet starts false, so every input reads its default until it is
    // fed.
    PassThrough(std::vector<ShaderSemantic> inputs, std::vector<ShaderSemantic> outputs,
                std::vector<int> outputOf, std::vector<float> defaults)
        : mInputs(std::move(inputs)), mOutputs(std::move(outputs)),
          mOutputOf(std::move(outputOf)), mDefaults(std::move(defaults)),
          mIn(mInputs.size() * Lanes * 4), mSet(mInputs.size(), false),
          mOut(mOutputs.size() * Lanes * 4)
    {
    }

    int InputCount() const override { return int(mInputs.size()); }
    ShaderSemantic Input(int binding) const override { return mInputs.at(size_t(binding)); }
    int OutputCount() const override { return int(mOutputs.size()); }
    ShaderSemantic Output(int binding) const override { return mOutputs.at(size_t(binding)); }
    void SetConstants(const float*, int) override {}
    void SetFetch(TextureFetch*) override {}

    void SetInput(int lane, int binding, const float* values, int count) override
    {
        if (binding < 0 || binding >= InputCount() || lane < 0 || lane >= Lanes)
            return;
        // The flag is per binding, so clearing it on any lane makes every lane of that binding
        // take its default at the next Run.
        if (count <= 0) { // back to "not fed": the input's default applies
            mSet[size_t(binding)] = false;
            return;
        }
        // Short inputs are padded from (0, 0, 0, 1), not from the input's own default: a colour
        // fed as three floats gets alpha 1.
        static const float Defaults[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float* in = &mIn[size_t((binding * Lanes + lane) * 4)];
        for (int k = 0; k < 4; ++k)
            in[k] = k < count ? values[k] : Defaults[k];
        mSet[size_t(binding)] = true;
    }

    void GetOutput(int lane, int binding, float out[4]) const override
    {
        if (binding < 0 || binding >= OutputCount() || lane < 0 || lane >= Lanes) {
            out[0] = out[1] = out[2] = 0.0f;
            out[3] = 1.0f;
            return;
        }
        const float* o = &mOut[size_t((binding * Lanes + lane) * 4)];
        std::copy(o, o + 4, out);
    }

    bool MayDropLanes() const override { return false; }

    unsigned Run(bool) override
    {
        // Later inputs that were written win over earlier ones for the same output.
        for (size_t i = 0; i < mInputs.size(); ++i) {
            // The first input mapped to an output always writes it, fed or default, and later ones
            // overwrite it only when fed. With only POSITIONT fed, input 0 writes (0, 0, 0, 1) to
            // output 0 and input 1 then replaces it.
            const int output = mOutputOf[i];
            const bool first = std::find(mOutputOf.begin(), mOutputOf.end(), output) ==
                               mOutputOf.begin() + std::ptrdiff_t(i);
            if (!mSet[i] && !first)
                continue;
            for (int lane = 0; lane < Lanes; ++lane) {
                float* o = &mOut[size_t((output * Lanes + lane) * 4)];
                const float* in = mSet[i] ? &mIn[size_t((int(i) * Lanes + lane) * 4)]
                                          : &mDefaults[i * 4];
                std::copy(in, in + 4, o);
            }
        }
        return (1u << Lanes) - 1;
    }

private:
    std::vector<ShaderSemantic> mInputs;
    std::vector<ShaderSemantic> mOutputs;
    std::vector<int> mOutputOf;
    std::vector<float> mDefaults; // per input, when the declaration does not feed it
    std::vector<float> mIn;
    std::vector<bool> mSet;
    std::vector<float> mOut;
};

} // namespace

std::unique_ptr<ShaderRunner> FixedFunction::CreateVertexRunner()
{
    // POSITION and POSITIONT share output 0 and default to (0, 0, 0, 1); COLOR goes to output 1
    // and defaults to white.
    return std::make_unique<PassThrough>(
        std::vector<ShaderSemantic>{{D3DDECLUSAGE_POSITION, 0},
                                    {D3DDECLUSAGE_POSITIONT, 0},
                                    {D3DDECLUSAGE_COLOR, 0}},
        std::vector<ShaderSemantic>{{D3DDECLUSAGE_POSITION, 0}, {D3DDECLUSAGE_COLOR, 0}},
        std::vector<int>{0, 0, 1},
        std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1});
}

std::unique_ptr<ShaderRunner> FixedFunction::CreatePixelRunner()
{
    return std::make_unique<PassThrough>(
        std::vector<ShaderSemantic>{{D3DDECLUSAGE_COLOR, 0}},
        std::vector<ShaderSemantic>{{D3DDECLUSAGE_COLOR, 0}}, std::vector<int>{0},
        std::vector<float>{1, 1, 1, 1});
}

} // namespace D3d9::Raster
