/*
 * Builds the default shader's compiled object: the base receives the programs and the default
 * class universe, then the constructor seeds its copy of the programs and builds buffers from the
 * set.
 */
#include "Orrel/Shader/Shaders/DefaultCompiled.h"

#include "Orrel/Shader/Shaders/DefaultShader.h"

DefaultCompiled::DefaultCompiled(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                                 boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                                 const Vl::Orrel::Shader::Shaders::ProgramSet& programs)
    : ProgramCompiled(programs,
                      &Vl::Orrel::Shader::Shaders::DefaultShader::GetDefaultClassUniverse())
{
    // Seeds the base's copy, not the caller's set, before any buffer is built.
    mPrograms.Seed();
    mBuffers.Create(set, device);
}
