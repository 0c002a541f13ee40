/*
 * Sets up the sky shader. Its requirements are fixed in the constructor, its program and universe
 * lookups name "Null", and its single technique receives only the program parameters.
 */
#include "Orrel/Shader/Shaders/SkyShader.h"

#include "Orrel/Shader/Shaders/SkyTechnique.h"
#include "Orrel/Shader/StandardNames.h"

namespace Vl::Orrel::Shader::Shaders {

SkyShader::SkyShaderType SkyShader::sSkyShaderType;

SkyShader::SkyShader()
    : ShaderActor("A simple shader which can be used for sky boxes or other backdrop objects.")
{
    mRequirements = {VertexPositionDesc(), VertexTexCoordDesc(0), TriangleListDesc(),
                     ViewProjectionMatrixDesc()};
    // The programs are built in and there is no universe: the frame's lookups name no actor.
    mFragmentProgramId = Vl::Core::Engine::Identifier("Null");
    mVertexProgramId = Vl::Core::Engine::Identifier("Null");
    mUniverseId = Vl::Core::Engine::Identifier("Null");
}

const Vl::Core::Reflection::IType& SkyShader::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sSkyShaderType;
}

// Adds nothing, so the list set in the constructor stays the shader's whole set of requirements.
void SkyShader::AddRequirements(std::vector<VariableDesc>& /*requirements*/)
{
}

void SkyShader::CreateTechniques()
{
    mTechniques.push_back(new SkyTechnique(mRequirements, mPrograms.parameters));
}

} // namespace Vl::Orrel::Shader::Shaders
