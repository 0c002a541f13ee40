#include "Cg/Executable.h"

#include "Cg/Executor.h"

#include <cstddef>

namespace Cg {

namespace {

int Find(const std::vector<IoBinding>& list, int usage, int usageIndex)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].usage == usage && list[i].usageIndex == usageIndex) {
            return int(i);
        }
    }
    return -1;
}

} // namespace

int Executable::FindInput(int usage, int usageIndex) const
{
    return Find(inputs, usage, usageIndex);
}

int Executable::FindOutput(int usage, int usageIndex) const
{
    return Find(outputs, usage, usageIndex);
}

std::unique_ptr<D3d9::ShaderRunner> Executable::CreateRunner() const
{
    return std::make_unique<BlockExecutor>(*this);
}

} // namespace Cg
