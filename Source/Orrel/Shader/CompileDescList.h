#pragma once
// Small helpers of the compile pipeline over lists of variable descriptions. Every comparison
// is VariableDesc::operator== (Name, ElementType and Frequency); no list is sorted.

#include "Orrel/Shader/VariableDesc.h"

#include <vector>

namespace Vl::Orrel::Shader {

// A copy without repeats: each description stays at its first occurrence, order unchanged.
std::vector<VariableDesc> TrimVariableDescList(const std::vector<VariableDesc>& list);

// True when the list holds the same description.
bool DescListContains(const std::vector<VariableDesc>& list, const VariableDesc& desc);

// Every required description that is not External and not in `present`, in the order of
// `required`, without repeats.
std::vector<VariableDesc> FindMissingDescs(const std::vector<VariableDesc>& required,
                                           const std::vector<VariableDesc>& present);

// True when every input has a same description in `present` whose Dynamic flag is false (an
// input present only as Dynamic counts as absent); true for no inputs.
bool InputsAvailable(const std::vector<VariableDesc>& present,
                     const std::vector<VariableDesc>& inputs);

} // namespace Vl::Orrel::Shader
