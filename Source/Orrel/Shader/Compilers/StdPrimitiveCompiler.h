#pragma once
// Recognises the standard index lists.

#include "Orrel/Shader/IPrimitiveCompiler.h"

#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

// Stateless. Descriptions are compared by Name, ElementType and Frequency with the standard
// ones, which all have Frequency Primitive.
class StdPrimitiveCompiler : public Vl::Core::Reflection::Object,
                             public Vl::Orrel::Shader::IPrimitiveCompiler {
    VL_TYPE_DECLARATION(StdPrimitiveCompiler)

public:
    const Vl::Core::Reflection::IType& GetType() const override;

    // "TriangleList" 3, "TriangleStrip" 4, "PointList" 1, "LineList" 2, anything else 0.
    int GetPrimitiveType(const Vl::Orrel::Shader::VariableDesc& desc) const override;
};

// Registered under the converted class name, no parent, interface IPrimitiveCompiler, no
// properties; the instance is defined in Registration.cpp.
class StdPrimitiveCompiler::StdPrimitiveCompilerType
    : public Vl::Core::Reflection::ClassType<StdPrimitiveCompiler> {
public:
    StdPrimitiveCompilerType() { AddInterface<Vl::Orrel::Shader::IPrimitiveCompiler>(); }
};
