#pragma once
// Translates between per-vertex variables and vertex elements.

#include "Core/Reflection/IUnknown.h"
#include "Orrel/Rendering/VertexElement.h"
#include "Orrel/Shader/VariableDesc.h"

namespace Vl::Orrel::Shader {

// Found at run time through the type registry by this interface's reflection name. Carries no
// state of its own.
class IVertexCompiler : public Vl::Core::Reflection::IUnknown {
public:
    IVertexCompiler() = default;
    IVertexCompiler(const IVertexCompiler&) = default;
    IVertexCompiler& operator=(const IVertexCompiler&) = default;

    // Slot 0: the description of the variable that feeds the element; UnknownDesc() when the
    // compiler does not know the element.
    virtual VariableDesc
    ToDescription(const Vl::Orrel::Rendering::VertexElement& element) const = 0;
    // Slot 1: the element that carries the per-vertex variable; an element of type
    // DeclType::Unused (17) when the compiler does not know the description.
    virtual Vl::Orrel::Rendering::VertexElement ToElement(const VariableDesc& desc) const = 0;
};

} // namespace Vl::Orrel::Shader
