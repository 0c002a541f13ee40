#pragma once
// The default shader: the shader actor frame with nothing added. Its one technique per
// configuration draws a variable set's triangles with the vertex and fragment programs of the
// actors named by "VertexProgram" and "FragmentProgram"; "Universe" names the universe whose
// first pass its compiled objects draw in.

#include "Orrel/Shader/Shaders/ShaderActor.h"
#include "Orrel/Shader/Shaders/ShaderType.h"

#include "Core/Reflection/ClassType.h"

namespace Vl::Orrel::Shader::Shaders {

class DefaultShader : public ShaderActor {
    VL_TYPE_DECLARATION(DefaultShader)
public:
    // Description "Default shader, based on vertex/fragment programs.".
    DefaultShader();

    const Vl::Core::Reflection::IType& GetType() const override;

    // The default shader class's universe, shared by every default shader and DefaultCompiled.
    static ClassUniverse& GetDefaultClassUniverse();

protected:
    // Appends one DefaultTechnique with the requirements and programs as they stand.
    void CreateTechniques() override;
    ClassUniverse* GetClassUniverse() override;
};

// Properties "FragmentProgram", "VertexProgram", "Universe"; interface IShader.
class DefaultShader::DefaultShaderType : public ShaderType<DefaultShader> {
public:
    DefaultShaderType()
    {
        AddProgramProperties();
        AddUniverseProperty();
    }
};

} // namespace Vl::Orrel::Shader::Shaders
