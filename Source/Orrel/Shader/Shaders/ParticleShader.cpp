/*
 * Configures the particle shader. Its requirements are the programs' inputs only. Each
 * configuration appends one ParticleTechnique that shares the program objects and copies the
 * parameters.
 */
#include "Orrel/Shader/Shaders/ParticleShader.h"

#include "Orrel/Shader/Shaders/ParticleTechnique.h"

namespace Vl::Orrel::Shader::Shaders {

ParticleShader::ParticleShaderType ParticleShader::sParticleShaderType;

ParticleShader::ParticleShader() : ShaderActor("Default shader, based on vertex/fragment programs.")
{
}

const Vl::Core::Reflection::IType& ParticleShader::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sParticleShaderType;
}

void ParticleShader::AddRequirements(std::vector<VariableDesc>& requirements)
{
    InsertProgramInputs(requirements);
}

void ParticleShader::CreateTechniques()
{
    // There is no program check here; with a program missing, Draw later skips the pass loop.
    mTechniques.push_back(new ParticleTechnique(mRequirements, MakeProgramSet()));
}

} // namespace Vl::Orrel::Shader::Shaders
