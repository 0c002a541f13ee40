#pragma once
// The runners of one program for one draw, one per worker of the scheduler. The first is made
// at once (it tells the draw the program's inputs and outputs); every other worker makes its own
// when it first takes a job of the draw. A runner's slots are many lanes wide, so making one is
// much memory to fill: the workers fill theirs at the same time, while the others already work,
// instead of the caller filling all of them one after another before the draw.

#include "D3d9/DeviceState.h"
#include "D3d9/ShaderCode.h"

#include <array>
#include <memory>
#include <vector>

namespace D3d9::Raster {

class DrawRunners {
public:
    // code: the bound shader's code, or null for the fixed-function fallback. The constants and
    // fetch are given to every runner; both must outlive the draw.
    DrawRunners(std::shared_ptr<const ShaderCode> code, bool vertex,
                const std::vector<std::array<float, 4>>& constants, TextureFetch& fetch,
                int workers);

    // False when the code cannot run: then the draw draws nothing.
    bool Ready() const { return mRunners.front() != nullptr; }
    // The first runner, made at once (with Ready).
    ShaderRunner& First() const { return *mRunners.front(); }

    // Input binding reads its defaults, (0, 0, 0, 1), on every lane of every runner: the draw
    // feeds it nothing. Called before the draw's jobs run.
    void LeaveUnfed(int binding);

    // The runner of worker, made on the first call from that worker's job; null if it could
    // not be made.
    ShaderRunner* For(int worker);

    // Every worker's place, made or not (a job finds its own made by For).
    std::vector<std::unique_ptr<ShaderRunner>>& All() { return mRunners; }

private:
    std::unique_ptr<ShaderRunner> Make() const;

    std::shared_ptr<const ShaderCode> mCode;
    bool mVertex;
    const std::vector<std::array<float, 4>>& mConstants;
    TextureFetch& mFetch;
    std::vector<int> mUnfed;
    std::vector<std::unique_ptr<ShaderRunner>> mRunners;
};

} // namespace D3d9::Raster
