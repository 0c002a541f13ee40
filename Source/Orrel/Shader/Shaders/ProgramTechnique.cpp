/*
 * Holds a technique's requirement list and program set, and decides device support from the shader
 * levels that the device reports. IsSupported only forwards to the static test, so code that has
 * no technique object can run the same check.
 */
#include "Orrel/Shader/Shaders/ProgramTechnique.h"

#include "Orrel/Rendering/DeviceCaps.h"
#include "Orrel/Rendering/IDevice.h"

namespace Vl::Orrel::Shader::Shaders {

namespace {

// Version 1.1 program support on both stages, as the device reports it.
constexpr int MinimumProgramLevel = 1;

} // namespace

ProgramTechnique::ProgramTechnique(const std::vector<VariableDesc>& requirements,
                                   const ProgramSet& programs)
    : mRequirements(requirements), mPrograms(programs)
{
}

const std::vector<VariableDesc>& ProgramTechnique::GetRequirements() const
{
    return mRequirements;
}

bool ProgramTechnique::IsSupported(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    return SupportsPrograms(device);
}

bool ProgramTechnique::SupportsPrograms(
    const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    if (!device) {
        return false;
    }
    const Vl::Orrel::Rendering::DeviceCaps& caps = device->GetCaps();
    // Both stages must pass: a device that reports pixel level 2 and vertex level 0 is refused.
    return caps.PixelShaderLevel >= MinimumProgramLevel &&
           caps.VertexShaderLevel >= MinimumProgramLevel;
}

} // namespace Vl::Orrel::Shader::Shaders
