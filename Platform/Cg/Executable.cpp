#include "Cg/Executable.h"

#include "Cg/Executor.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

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

bool SameBindings(const std::vector<IoBinding>& a, const std::vector<IoBinding>& b)
{
    auto same = [](const IoBinding& x, const IoBinding& y) {
        return x.usage == y.usage && x.usageIndex == y.usageIndex && x.slot == y.slot &&
               x.count == y.count && x.referenced == y.referenced;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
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

bool Executable::SameCode(const Executable& other) const
{
    auto sameInstruction = [](const Instruction& x, const Instruction& y) {
        return x.op == y.op && x.d == y.d && x.a == y.a && x.b == y.b && x.c == y.c && x.e == y.e;
    };
    // Slot values compared as bits: a NaN literal is the same literal.
    return vertex == other.vertex && constantRegisters == other.constantRegisters &&
           std::equal(code.begin(), code.end(), other.code.begin(), other.code.end(),
                      sameInstruction) &&
           initialSlots.size() == other.initialSlots.size() &&
           (initialSlots.empty() || std::memcmp(initialSlots.data(), other.initialSlots.data(),
                                                initialSlots.size() * sizeof(float)) == 0) &&
           SameBindings(inputs, other.inputs) && SameBindings(outputs, other.outputs);
}

std::unique_ptr<D3d9::ShaderRunner> Executable::CreateRunner() const
{
    // Folding and planning the code costs far more than copying a runner that has them, and a
    // draw makes a runner per worker thread.
    std::shared_ptr<const D3d9::ShaderRunner> prepared;
    {
        std::lock_guard<std::mutex> lock(mPrepared.Mutex);
        if (!mPrepared.Runner || !mPrepared.Source->SameCode(*this)) {
            // The runner refers to this program, as a runner made from scratch does; the copy
            // is what it was made from, to know when the program has changed since.
            mPrepared.Runner = std::make_shared<const BlockExecutor>(*this);
            mPrepared.Source = std::make_shared<const Executable>(*this);
        }
        prepared = mPrepared.Runner;
    }
    // Copied outside the lock: the workers of a draw make their runners at once.
    return std::make_unique<BlockExecutor>(static_cast<const BlockExecutor&>(*prepared));
}

} // namespace Cg
