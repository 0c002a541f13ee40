#pragma once
// A shader: a description, the variables it needs and its techniques in order of preference.

#include "Core/Reflection/IUnknown.h"
#include "Orrel/Shader/VariableDesc.h"

#include <boost/intrusive_ptr.hpp>
#include <string>
#include <vector>

namespace Vl::Orrel::Shader {

class ITechnique;

class IShader : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: a human-readable description (a combiner builds its own from its shaders').
    virtual const std::string& GetDescription() const = 0;
    // Slot 1: the variables the shader needs (a combiner unites its shaders').
    virtual const std::vector<VariableDesc>& GetRequirements() const = 0;
    // Slot 2: the techniques, most preferred first; fixed once the shader is configured.
    virtual const std::vector<boost::intrusive_ptr<ITechnique>>& GetTechniques() const = 0;
};

} // namespace Vl::Orrel::Shader
