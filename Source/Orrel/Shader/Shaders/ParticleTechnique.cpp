/*
 * Bind builds a ParticleCompiled from the technique's programs; the constructor is inherited from
 * ProgramTechnique.
 */
#include "Orrel/Shader/Shaders/ParticleTechnique.h"

#include "Orrel/Shader/Shaders/ParticleCompiled.h"

boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
ParticleTechnique::Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    return new ParticleCompiled(device, set, mPrograms);
}
