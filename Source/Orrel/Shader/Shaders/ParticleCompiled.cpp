/*
 * Builds a particle compiled object with no gate, so it submits in every pass. The programs are
 * seeded before the point buffers are made.
 */
#include "Orrel/Shader/Shaders/ParticleCompiled.h"

#include "Orrel/Shader/Shaders/PointBuffers.h"

ParticleCompiled::ParticleCompiled(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                                   boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                                   const Vl::Orrel::Shader::Shaders::ProgramSet& programs)
    : ProgramCompiled(programs, nullptr)
{
    mPrograms.Seed();
    Vl::Orrel::Shader::Shaders::CreatePointBuffers(mBuffers, set, device);
}
