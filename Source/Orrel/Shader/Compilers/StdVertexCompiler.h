#pragma once
// Translates the standard per-vertex variables to vertex elements and back.

#include "Orrel/Shader/IVertexCompiler.h"

#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

// Stateless. Six colour sets and six texture-coordinate sets (0 to 5) are known going from
// descriptions to elements; going from elements to descriptions any usage index is accepted.
// Descriptions are compared by Name, ElementType and Frequency; the element's stream is always
// 0 (the buffer builder numbers the streams).
class StdVertexCompiler : public Vl::Core::Reflection::Object,
                          public Vl::Orrel::Shader::IVertexCompiler {
    VL_TYPE_DECLARATION(StdVertexCompiler)

public:
    const Vl::Core::Reflection::IType& GetType() const override;

    // By the element's usage alone; "Unknown" (UnknownDesc) for a usage without a standard
    // variable.
    Vl::Orrel::Shader::VariableDesc
    ToDescription(const Vl::Orrel::Rendering::VertexElement& element) const override;
    // The element of a standard per-vertex description, its dynamic flag copied from the
    // description; type DeclType::Unused (17) for any other description.
    Vl::Orrel::Rendering::VertexElement
    ToElement(const Vl::Orrel::Shader::VariableDesc& desc) const override;
};

// Registered under the converted class name, no parent, interface IVertexCompiler, no
// properties; the instance is defined in Registration.cpp.
class StdVertexCompiler::StdVertexCompilerType
    : public Vl::Core::Reflection::ClassType<StdVertexCompiler> {
public:
    StdVertexCompilerType() { AddInterface<Vl::Orrel::Shader::IVertexCompiler>(); }
};
