/*
 * Configures the particle-bone shader and drives its compiled objects' clocks. ReadParameters
 * gathers track ranges from the chunk. CreateTechniques gives them, the programs and the shader
 * itself to a technique only when the vertex program has a bone-matrix parameter. Objects added
 * through AddCompiled are advanced in Update.
 */
#include "Orrel/Shader/Shaders/ParticleBoneShader.h"

#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Shader/ShaderParameters.h"
#include "Orrel/Shader/Shaders/DefaultParticleBoneCompiled.h"
#include "Orrel/Shader/Shaders/DefaultParticleBoneTechnique.h"

namespace Vl::Orrel::Shader::Shaders {

ParticleBoneShader::ParticleBoneShaderType ParticleBoneShader::sParticleBoneShaderType;

ParticleBoneShader::ParticleBoneShader()
    : ShaderActor("Bone shader, based on vertex/fragment programs and bone-animation.")
{
}

ParticleBoneShader::~ParticleBoneShader() = default;

const Vl::Core::Reflection::IType& ParticleBoneShader::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sParticleBoneShaderType;
}

void ParticleBoneShader::Update(float seconds)
{
    // Every registered object advances on each call, whether or not it was drawn; the list never
    // shrinks here.
    for (const auto& compiled : mCompiled) {
        compiled->UpdateClock(seconds);
    }
}

void ParticleBoneShader::AddCompiled(boost::intrusive_ptr<DefaultParticleBoneCompiled>& compiled)
{
    // There is no duplicate check, so registering an object twice advances its clock twice per
    // Update.
    mCompiled.push_back(compiled);
}

void ParticleBoneShader::AddRequirements(std::vector<VariableDesc>& requirements)
{
    InsertProgramInputs(requirements);
}

void ParticleBoneShader::ReadParameters(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk)
{
    // Base parameters are read first, even for a null chunk; track ranges are read only when a
    // chunk exists.
    ShaderActor::ReadParameters(chunk);
    if (chunk) {
        ReadTrackParameters(chunk, mTrackRanges);
    }
}

void ParticleBoneShader::CreateTechniques()
{
    const Vl::Orrel::Rendering::ParameterDesc* boneMatrix = FindRequiredVertexParameter("BoneMatrix");
    if (!boneMatrix) {
        // Leaving without a technique is not an error: the shader simply binds nothing.
        return;
    }
    // boneMatrix is dereferenced only after the null check above.
    mTechniques.push_back(new DefaultParticleBoneTechnique(mRequirements, MakeProgramSet(),
                                                           mTrackRanges, this, *boneMatrix));
}

} // namespace Vl::Orrel::Shader::Shaders
