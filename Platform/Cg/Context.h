#pragma once
// A runtime context: owns the programs created in it (destroying the context destroys them) and
// the listing of its last compilation.

#include "Cg/Program.h"

#include <memory>
#include <string>
#include <vector>

namespace Cg {

class Context {
public:
    Program* Add(std::unique_ptr<Program> program);
    // Destroys a program of this context; false when it is not one.
    bool Remove(const Program* program);
    const std::vector<std::unique_ptr<Program>>& GetPrograms() const { return mPrograms; }

    std::string listing;

private:
    std::vector<std::unique_ptr<Program>> mPrograms;
};

} // namespace Cg
