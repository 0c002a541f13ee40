#pragma once
// A technique built on a vertex and a fragment program: its requirement list and program set,
// and the support test of every such technique. Subclasses make their compiled object in Bind.

#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/ProgramSet.h"

#include <vector>

namespace Vl::Orrel::Shader::Shaders {

class ProgramTechnique : public Vl::Orrel::Shader::ITechnique {
public:
    // Copies the requirements and the parameters; shares the program objects.
    ProgramTechnique(const std::vector<VariableDesc>& requirements, const ProgramSet& programs);

    const std::vector<VariableDesc>& GetRequirements() const override;
    // SupportsPrograms of the device.
    bool IsSupported(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

    // True when the device reports pixel and vertex program levels of at least 1; false for a
    // null device.
    static bool SupportsPrograms(const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);

    const ProgramSet& GetPrograms() const { return mPrograms; }

protected:
    std::vector<VariableDesc> mRequirements;
    ProgramSet mPrograms;
};

} // namespace Vl::Orrel::Shader::Shaders
