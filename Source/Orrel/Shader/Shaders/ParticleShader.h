#pragma once
// The particle shader: draws a variable set as a cloud of points, one per vertex, with the
// programs of the actors named by "VertexProgram" and "FragmentProgram". Its compiled objects
// submit in every render pass (the universe's pass filter decides what is drawn).

#include "Orrel/Shader/Shaders/ShaderActor.h"
#include "Orrel/Shader/Shaders/ShaderType.h"

#include "Core/Reflection/ClassType.h"

namespace Vl::Orrel::Shader::Shaders {

class ParticleShader : public ShaderActor {
    VL_TYPE_DECLARATION(ParticleShader)
public:
    // Description "Default shader, based on vertex/fragment programs.".
    ParticleShader();

    const Vl::Core::Reflection::IType& GetType() const override;

protected:
    // The fragment program's inputs, then the vertex program's (no "TriangleList").
    void AddRequirements(std::vector<VariableDesc>& requirements) override;
    // Appends one ParticleTechnique.
    void CreateTechniques() override;
};

// Properties "FragmentProgram", "VertexProgram"; interface IShader.
class ParticleShader::ParticleShaderType : public ShaderType<ParticleShader> {
public:
    ParticleShaderType() { AddProgramProperties(); }
};

} // namespace Vl::Orrel::Shader::Shaders
