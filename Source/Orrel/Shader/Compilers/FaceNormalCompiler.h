#pragma once
// The mesh preprocessor that adds one normal per triangle ("FaceNormalList").

#include "Orrel/Shader/IShaderCompiler.h"

#include "Core/Math/Vector3.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

#include <vector>

// Inputs "VertexPosition", "TriangleList"; output "FaceNormalList" (Vector3, one per triangle,
// in triangle order, Frequency Set, Shareable).
class FaceNormalCompiler : public Vl::Core::Reflection::Object,
                           public Vl::Orrel::Shader::IShaderCompiler {
    VL_TYPE_DECLARATION(FaceNormalCompiler)

public:
    FaceNormalCompiler();

    const Vl::Core::Reflection::IType& GetType() const override;

    bool IsOptional() const override { return false; }
    const std::vector<Vl::Orrel::Shader::VariableDesc>& GetInputs() const override;
    const std::vector<Vl::Orrel::Shader::VariableDesc>& GetOutputs() const override;
    // Adds "FaceNormalList" to the set itself and returns it; a set without either input is
    // returned unchanged. Throws Vl::Core::Debug::Exception for a triangle list that is not
    // whole triangles or names a vertex the positions do not have, or inputs of another
    // element type.
    boost::shared_ptr<Vl::Orrel::Shader::VariableSet>
    Process(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
            const std::vector<Vl::Orrel::Shader::VariableDesc>& missing) override;

    // (p1 - p0) x (p2 - p0), normalised; a zero vector (coinciding corners) stays zero.
    static Vl::Core::Math::Vector3<float> FaceNormal(const Vl::Core::Math::Vector3<float>& p0,
                                                     const Vl::Core::Math::Vector3<float>& p1,
                                                     const Vl::Core::Math::Vector3<float>& p2);

private:
    std::vector<Vl::Orrel::Shader::VariableDesc> mInputs;
    std::vector<Vl::Orrel::Shader::VariableDesc> mOutputs;
};

// Registered under the converted class name, no parent, interface IShaderCompiler, no
// properties; the instance is defined in Registration.cpp.
class FaceNormalCompiler::FaceNormalCompilerType
    : public Vl::Core::Reflection::ClassType<FaceNormalCompiler> {
public:
    FaceNormalCompilerType() { AddInterface<Vl::Orrel::Shader::IShaderCompiler>(); }
};
