#pragma once
// The grass shader's compiled object: the blades generated on one mesh's set, drawn with the
// shader's two programs (alpha-tested, not culled) in the first pass of the grass shader
// class's universe. The mesh's per-instance set still supplies matrices, camera and lights.

#include "Orrel/Shader/Shaders/GrassGeometry.h"
#include "Orrel/Shader/Shaders/ProgramCompiled.h"

#include <functional>

class GrassCompiled : public Vl::Orrel::Shader::Shaders::ProgramCompiled {
public:
    // Seeds the programs with the parameters, generates the blades on the mesh's set with
    // `random` (by default the core library's generator, 0 to 32767, which every per-object
    // random value seeds again) and builds their buffers on the device. A set with no blades
    // (density below 1, height 0 or below, no triangles) gets no buffers and draws nothing.
    GrassCompiled(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                  boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                  const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
                  const Vl::Orrel::Shader::Shaders::GrassSettings& settings,
                  const std::function<int()>& random = {});

    // Without programs nothing. Otherwise activates the blade buffers, sets CullMode None,
    // AlphaTest on, AlphaRef 254 and AlphaFunc Greater, runs the two-program pass loop over the
    // blades when both programs are present, and sets AlphaTest off and CullMode
    // CounterClockwise again.
    void Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;
};
