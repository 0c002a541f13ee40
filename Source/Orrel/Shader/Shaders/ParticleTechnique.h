#pragma once
// The particle shader's technique: runs on devices with vertex and fragment programs and binds
// a set into a ParticleCompiled.

#include "Orrel/Shader/Shaders/ProgramTechnique.h"

class ParticleTechnique : public Vl::Orrel::Shader::Shaders::ProgramTechnique {
public:
    using ProgramTechnique::ProgramTechnique;

    // A new ParticleCompiled of the set on the device (never null).
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
    Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
         boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;
};
