/*
 * Owns programs through unique_ptr. Add stores a program and returns its raw pointer; Remove finds
 * a program by pointer and destroys it.
 */
#include "Cg/Context.h"

#include <algorithm>

namespace Cg {

Program* Context::Add(std::unique_ptr<Program> program)
{
    mPrograms.push_back(std::move(program));
    return mPrograms.back().get();
}

bool Context::Remove(const Program* program)
{
    auto found = std::find_if(mPrograms.begin(), mPrograms.end(),
                              [&](const auto& p) { return p.get() == program; });
    if (found == mPrograms.end()) {
        return false;
    }
    mPrograms.erase(found);
    return true;
}

} // namespace Cg
