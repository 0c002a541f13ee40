#pragma once
// The particle shader's compiled object: every vertex of one variable set drawn as a point with
// the shader's two programs, submitted in every render pass.

#include "Orrel/Shader/Shaders/ProgramCompiled.h"

class ParticleCompiled : public Vl::Orrel::Shader::Shaders::ProgramCompiled {
public:
    // Seeds the programs with the parameters, then builds the vertex buffer and a point list
    // of one point per vertex (CreatePointBuffers).
    ParticleCompiled(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                     boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                     const Vl::Orrel::Shader::Shaders::ProgramSet& programs);
};
