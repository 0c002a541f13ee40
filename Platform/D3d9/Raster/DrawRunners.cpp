#include "D3d9/Raster/DrawRunners.h"

#include "D3d9/Raster/FixedFunction.h"

#include <cstddef>

namespace D3d9::Raster {

DrawRunners::DrawRunners(std::shared_ptr<const ShaderCode> code, bool vertex,
                         const std::vector<std::array<float, 4>>& constants, TextureFetch& fetch,
                         int workers)
    : mCode(std::move(code)), mVertex(vertex), mConstants(constants), mFetch(fetch),
      mRunners(std::size_t(workers < 1 ? 1 : workers))
{
    mRunners.front() = Make();
}

namespace {

// Input binding of every lane of the runner reads its defaults.
void Unfeed(ShaderRunner& runner, int binding)
{
    for (int lane = 0; lane < runner.Width(); ++lane)
        runner.SetInput(lane, binding, nullptr, 0);
}

} // namespace

void DrawRunners::LeaveUnfed(int binding)
{
    mUnfed.push_back(binding);
    for (auto& runner : mRunners)
        if (runner)
            Unfeed(*runner, binding);
}

ShaderRunner* DrawRunners::For(int worker)
{
    std::unique_ptr<ShaderRunner>& runner = mRunners.at(std::size_t(worker));
    if (!runner) {
        // The code made the first runner, so it makes this one too (null would only skip the
        // worker's jobs).
        runner = Make();
        if (!runner)
            return nullptr;
        for (int binding : mUnfed)
            Unfeed(*runner, binding);
    }
    return runner.get();
}

std::unique_ptr<ShaderRunner> DrawRunners::Make() const
{
    std::unique_ptr<ShaderRunner> runner =
        mCode ? mCode->CreateRunner()
              : (mVertex ? FixedFunction::CreateVertexRunner() : FixedFunction::CreatePixelRunner());
    if (!runner)
        return nullptr;
    runner->SetConstants(mConstants.empty() ? nullptr : mConstants.front().data(),
                         int(mConstants.size()));
    runner->SetFetch(&mFetch);
    return runner;
}

} // namespace D3d9::Raster
