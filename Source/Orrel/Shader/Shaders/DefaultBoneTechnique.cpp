/*
 * Builds the bone shader's compiled objects. IsSupported accepts every device, and Bind passes the
 * stored programs, ranges, shader pointer and BoneMatrix description unchanged to each new
 * DefaultBoneCompiled, so every set bound through one technique gets the same configuration.
 */
#include "Orrel/Shader/Shaders/DefaultBoneTechnique.h"

#include "Orrel/Shader/Shaders/DefaultBoneCompiled.h"

DefaultBoneTechnique::DefaultBoneTechnique(
    const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements,
    const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
    const std::vector<Vl::Orrel::Shader::TrackParam>& ranges,
    Vl::Orrel::Shader::Shaders::BoneShader* shader,
    const Vl::Orrel::Rendering::ParameterDesc& boneMatrix)
    : ProgramTechnique(requirements, programs), mRanges(ranges), mShader(shader),
      mBoneMatrix(boneMatrix)
{
}

// The device is ignored; no capability is checked.
bool DefaultBoneTechnique::IsSupported(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>&)
{
    return true;
}

boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
DefaultBoneTechnique::Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                           boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    // The returned intrusive pointer takes the raw new; when the constructor throws, nothing is
    // returned and the object is not registered with the shader.
    return new Vl::Orrel::Shader::Shaders::DefaultBoneCompiled(device, set, mPrograms, mRanges,
                                                               mShader, mBoneMatrix);
}
