#pragma once
// A mesh preprocessor: produces missing variables of a set from present ones.

#include "Core/Reflection/IUnknown.h"
#include "Orrel/Shader/VariableDesc.h"

#include <boost/shared_ptr.hpp>
#include <vector>

namespace Vl::Orrel::Shader {

class VariableSet;

// Found at run time through the type registry by this interface's reflection name. Carries no
// state of its own.
class IShaderCompiler : public Vl::Core::Reflection::IUnknown {
public:
    IShaderCompiler() = default;
    IShaderCompiler(const IShaderCompiler&) = default;
    IShaderCompiler& operator=(const IShaderCompiler&) = default;

    // Slot 0: every preprocessor answers false; nothing asks.
    virtual bool IsOptional() const = 0;
    // Slot 1: descriptions that must be present, not Dynamic, before Process may run.
    virtual const std::vector<VariableDesc>& GetInputs() const = 0;
    // Slot 2: descriptions that Process adds; Process must add every one of them.
    virtual const std::vector<VariableDesc>& GetOutputs() const = 0;
    // Slot 3: answers the set with the outputs added (the same set or a new one);
    // `missing` lists what was still wanted when the current sweep began.
    virtual boost::shared_ptr<VariableSet> Process(boost::shared_ptr<VariableSet>& set,
                                                   const std::vector<VariableDesc>& missing) = 0;
};

} // namespace Vl::Orrel::Shader
