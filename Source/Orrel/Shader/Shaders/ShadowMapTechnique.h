#pragma once
// The shadow-map shader's technique: the program technique with the shader's universe; binds
// a set into a ShadowMapCompiled.

#include "Orrel/Shader/Shaders/ProgramTechnique.h"

namespace Vl::Orrel::Dag {
class IUniverse;
}

class ShadowMapTechnique : public Vl::Orrel::Shader::Shaders::ProgramTechnique {
public:
    ShadowMapTechnique(const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements,
                       const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
                       const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe);
    ~ShadowMapTechnique() override;

    // Compiles the occluder vertex and fragment programs on the device (a program that does not
    // compile is logged and left out) and answers a new ShadowMapCompiled; the buffer
    // builders' exceptions pass through.
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
    Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
         boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

private:
    boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse> mUniverse;
};
