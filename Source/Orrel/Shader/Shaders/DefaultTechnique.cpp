/*
 * Binds a variable set into a new DefaultCompiled using the technique's stored programs.
 */
#include "Orrel/Shader/Shaders/DefaultTechnique.h"

#include "Orrel/Shader/Shaders/DefaultCompiled.h"

boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
DefaultTechnique::Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                       boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    // Exceptions from building the buffers leave no object behind.
    return new DefaultCompiled(device, set, mPrograms);
}
