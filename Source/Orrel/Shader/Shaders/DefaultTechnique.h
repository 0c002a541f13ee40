#pragma once
// The default shader's technique: runs on devices with vertex and fragment programs and binds
// a set into a DefaultCompiled.

#include "Orrel/Shader/Shaders/ProgramTechnique.h"

class DefaultTechnique : public Vl::Orrel::Shader::Shaders::ProgramTechnique {
public:
    using ProgramTechnique::ProgramTechnique;

    // A new DefaultCompiled of the set on the device (never null); the buffer builders'
    // exceptions pass through.
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
    Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
         boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;
};
