#pragma once
// The device's instruction paths this processor runs, and a guard that puts back the path in use
// when a test that switches paths ends (the shuffled runs keep every test in one process).

#include "D3d9/Raster/InstructionPath.h"

#include <vector>

namespace RenderTest {

using D3d9::Raster::InstructionPath;

// Portable first, then the wider ones the processor has.
inline std::vector<InstructionPath::Path> RunnablePaths()
{
    std::vector<InstructionPath::Path> paths;
    for (auto path : {InstructionPath::Path::Portable, InstructionPath::Path::Avx2,
                      InstructionPath::Path::Avx512})
        if (path <= InstructionPath::Widest())
            paths.push_back(path);
    return paths;
}

class PathGuard {
public:
    PathGuard() : mWas(InstructionPath::Current()) {}
    ~PathGuard() { InstructionPath::Use(mWas); }
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

private:
    InstructionPath::Path mWas;
};

} // namespace RenderTest
