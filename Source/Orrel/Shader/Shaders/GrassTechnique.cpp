/*
 * Keeps the grass values copied at configuration and passes them, with the programs, to each
 * GrassCompiled that Bind makes.
 */
#include "Orrel/Shader/Shaders/GrassTechnique.h"

#include "Orrel/Shader/Shaders/GrassCompiled.h"

GrassTechnique::GrassTechnique(const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements,
                               const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
                               const Vl::Orrel::Shader::Shaders::GrassSettings& settings)
    : ProgramTechnique(requirements, programs), mSettings(settings)
{
}

boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
GrassTechnique::Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                     boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    // Each call makes a new object from the settings copied at construction, not from the shader's
    // current values.
    return new GrassCompiled(device, set, mPrograms, mSettings);
}
