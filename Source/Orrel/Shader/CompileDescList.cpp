/*
 * Linear-search helpers over description lists used by Prepare: FindMissingDescs builds the
 * missing list from the requirements, TrimVariableDescList removes its repeats, and
 * InputsAvailable decides whether a preprocessor may run.
 */
#include "Orrel/Shader/CompileDescList.h"

#include <algorithm>

namespace Vl::Orrel::Shader {

std::vector<VariableDesc> TrimVariableDescList(const std::vector<VariableDesc>& list)
{
    std::vector<VariableDesc> result;
    // Reserves the input's size, the most the result can hold; each push scans the result, so
    // trimming is quadratic.
    result.reserve(list.size());
    for (const VariableDesc& desc : list) {
        if (!DescListContains(result, desc)) {
            result.push_back(desc);
        }
    }
    return result;
}

bool DescListContains(const std::vector<VariableDesc>& list, const VariableDesc& desc)
{
    return std::find(list.begin(), list.end(), desc) != list.end();
}

std::vector<VariableDesc> FindMissingDescs(const std::vector<VariableDesc>& required,
                                           const std::vector<VariableDesc>& present)
{
    std::vector<VariableDesc> missing;
    for (const VariableDesc& desc : required) {
        // External descriptions never count as missing, present or not.
        if (!desc.External && !DescListContains(present, desc)) {
            missing.push_back(desc);
        }
    }
    return TrimVariableDescList(missing);
}

bool InputsAvailable(const std::vector<VariableDesc>& present,
                     const std::vector<VariableDesc>& inputs)
{
    for (const VariableDesc& input : inputs) {
        const bool available = std::any_of(present.begin(), present.end(),
                                           [&input](const VariableDesc& desc) {
                                               // The Dynamic flag tested is that of the present
                                               // entry.
                                               return desc == input && !desc.Dynamic;
                                           });
        if (!available) {
            return false;
        }
    }
    return true;
}

} // namespace Vl::Orrel::Shader
