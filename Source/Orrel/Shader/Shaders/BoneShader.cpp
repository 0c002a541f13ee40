/*
 * Bone shader: it builds a DefaultBoneTechnique only when the vertex program declares BoneMatrix,
 * and hands it the track ranges read from the configuration together with itself; compiled objects
 * registered through AddCompiled are advanced by the shader's Update.
 */
#include "Orrel/Shader/Shaders/BoneShader.h"

#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Shader/ShaderParameters.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/DefaultBoneCompiled.h"
#include "Orrel/Shader/Shaders/DefaultBoneTechnique.h"

namespace Vl::Orrel::Shader::Shaders {

BoneShader::BoneShaderType BoneShader::sBoneShaderType;

BoneShader::BoneShader()
    : ShaderActor("Bone shader, based on vertex/fragment programs and bone-animation.")
{
}

BoneShader::~BoneShader() = default;

const Vl::Core::Reflection::IType& BoneShader::GetType() const
{
    // A scripted instance reports its script's type; otherwise it reports the static
    // BoneShaderType with its program and universe properties.
    return IsScripted() ? ScriptWrapper::GetType() : sBoneShaderType;
}

void BoneShader::Update(float seconds)
{
    for (const auto& compiled : mCompiled) {
        compiled->Update(seconds);
    }
}

void BoneShader::AddCompiled(boost::intrusive_ptr<DefaultBoneCompiled>& compiled)
{
    mCompiled.push_back(compiled);
}

ClassUniverse& BoneShader::GetBoneClassUniverse()
{
    // A function-local static, so every bone shader and bone compiled object shares this one
    // universe, built on first use.
    static ClassUniverse universe;
    return universe;
}

void BoneShader::AddRequirements(std::vector<VariableDesc>& requirements)
{
    InsertProgramInputs(requirements);
}

void BoneShader::ReadParameters(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk)
{
    ShaderActor::ReadParameters(chunk);
    // Track ranges are read only from a present chunk; without one they stay as they were.
    if (chunk) {
        ReadTrackParameters(chunk, mTrackRanges);
    }
}

void BoneShader::CreateTechniques()
{
    const Vl::Orrel::Rendering::ParameterDesc* boneMatrix = FindRequiredVertexParameter("BoneMatrix");
    // Without a BoneMatrix parameter no technique is made, so this shader has nothing to bind a
    // set with.
    if (!boneMatrix) {
        return;
    }
    mTechniques.push_back(new DefaultBoneTechnique(mRequirements, MakeProgramSet(), mTrackRanges,
                                                   this, *boneMatrix));
}

ClassUniverse* BoneShader::GetClassUniverse()
{
    return &GetBoneClassUniverse();
}

} // namespace Vl::Orrel::Shader::Shaders
