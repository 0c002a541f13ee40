/*
 * Builds the particle-bone shader's compiled objects. IsSupported accepts every device, and Bind
 * passes the stored programs, ranges, shader pointer and BoneMatrix description unchanged to each
 * new DefaultParticleBoneCompiled.
 */
#include "Orrel/Shader/Shaders/DefaultParticleBoneTechnique.h"

#include "Orrel/Shader/Shaders/DefaultParticleBoneCompiled.h"

DefaultParticleBoneTechnique::DefaultParticleBoneTechnique(
    const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements,
    const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
    const std::vector<Vl::Orrel::Shader::TrackParam>& ranges,
    Vl::Orrel::Shader::Shaders::ParticleBoneShader* shader,
    const Vl::Orrel::Rendering::ParameterDesc& boneMatrix)
    : ProgramTechnique(requirements, programs), mRanges(ranges), mShader(shader),
      mBoneMatrix(boneMatrix)
{
}

// The device is ignored; no capability is checked.
bool DefaultParticleBoneTechnique::IsSupported(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>&)
{
    return true;
}

boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
DefaultParticleBoneTechnique::Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                           boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    // Never returns null: a throwing constructor propagates, and no object is returned or
    // registered.
    return new Vl::Orrel::Shader::Shaders::DefaultParticleBoneCompiled(
        device, set, mPrograms, mRanges, mShader, mBoneMatrix);
}
