#pragma once
// The grass shader's technique: runs on devices with vertex and fragment programs and binds a
// mesh's set into a GrassCompiled that draws blades generated on it.

#include "Orrel/Shader/Shaders/GrassGeometry.h"
#include "Orrel/Shader/Shaders/ProgramTechnique.h"

class GrassTechnique : public Vl::Orrel::Shader::Shaders::ProgramTechnique {
public:
    // Copies the requirements, the parameters and the grass values; shares the programs.
    GrassTechnique(const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements,
                   const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
                   const Vl::Orrel::Shader::Shaders::GrassSettings& settings);

    // A new GrassCompiled for the set on the device (never null); the exceptions of the grass
    // generation and the buffer builders pass through.
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
    Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
         boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

    const Vl::Orrel::Shader::Shaders::GrassSettings& GetSettings() const { return mSettings; }

private:
    Vl::Orrel::Shader::Shaders::GrassSettings mSettings;
};
