#pragma once
// Liveness pass run last by CodeGen: removes instructions whose results nothing reads (outputs
// count as read), then records which slots and sampler units the remaining code uses. Reflection
// reads those records to decide which parameters are referenced.

#include "Cg/Executable.h"

#include <vector>

namespace Cg {

class DeadCode {
public:
    // Removes dead instructions from exe.code in place, moving jump targets to the next live
    // instruction, and marks each input binding the remaining code reads as referenced (outputs
    // are always referenced). slotCount is the number of slots the code uses.
    void Run(Executable& exe, int slotCount);

    // After Run: whether the remaining code reads any of the slots (out-of-range slots count as
    // unread) or samples the unit.
    bool IsRead(const std::vector<int>& slots) const;
    bool IsSamplerUsed(int unit) const;

private:
    std::vector<bool> mRead;             // per slot
    std::vector<bool> mSamplerUsed;      // per unit
};

} // namespace Cg
