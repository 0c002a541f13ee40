#pragma once
// The default shader's compiled object: one variable set's buffers drawn with the shader's two
// programs, in the first pass of the default shader class's universe.

#include "Orrel/Shader/Shaders/ProgramCompiled.h"

class DefaultCompiled : public Vl::Orrel::Shader::Shaders::ProgramCompiled {
public:
    // Seeds the programs with the parameters, then builds the vertex buffer and the primitive
    // buffer of the set on the device (their exceptions pass through).
    DefaultCompiled(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                    boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                    const Vl::Orrel::Shader::Shaders::ProgramSet& programs);
};
