#pragma once
// The shadow-volume shader's technique: the program technique with the shader's universe; binds
// a set into a ShadowVolumeCompiled.

#include "Orrel/Shader/Shaders/ProgramTechnique.h"

#include <string>

namespace Vl::Orrel::Dag {
class IUniverse;
}

class ShadowVolumeTechnique : public Vl::Orrel::Shader::Shaders::ProgramTechnique {
public:
    ShadowVolumeTechnique(const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements,
                          const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
                          const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe,
                          const std::string& shaderName = std::string());
    ~ShadowVolumeTechnique() override;

    // Compiles the directional extrusion, point extrusion and volume fragment programs on the
    // device (a program that does not compile is logged and left out) and answers a new
    // ShadowVolumeCompiled; the buffer and shadow-geometry builders' exceptions pass through,
    // their message led by "Shadow-volume shader '<name>': " (the caller names the mesh).
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
    Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
         boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

private:
    boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse> mUniverse;
    std::string mShaderName;
};
