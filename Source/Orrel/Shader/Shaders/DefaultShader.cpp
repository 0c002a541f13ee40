/*
 * Makes the default shader: a shader actor whose technique list gets one DefaultTechnique and
 * whose class universe is a single static one shared by every default shader.
 */
#include "Orrel/Shader/Shaders/DefaultShader.h"

#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/DefaultTechnique.h"

namespace Vl::Orrel::Shader::Shaders {

// Static reflection type; GetType returns it unless the object is scripted.
DefaultShader::DefaultShaderType DefaultShader::sDefaultShaderType;

DefaultShader::DefaultShader() : ShaderActor("Default shader, based on vertex/fragment programs.") {}

const Vl::Core::Reflection::IType& DefaultShader::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sDefaultShaderType;
}

ClassUniverse& DefaultShader::GetDefaultClassUniverse()
{
    // A function-local static is built on the first call and lives to program exit, so every
    // caller gets the same universe.
    static ClassUniverse universe;
    return universe;
}

void DefaultShader::CreateTechniques()
{
    // Each call appends another technique holding copies of the requirements and programs as they
    // stand at that moment.
    mTechniques.push_back(new DefaultTechnique(mRequirements, MakeProgramSet()));
}

ClassUniverse* DefaultShader::GetClassUniverse()
{
    // Returns the shared universe, never a per-instance one.
    return &GetDefaultClassUniverse();
}

} // namespace Vl::Orrel::Shader::Shaders
