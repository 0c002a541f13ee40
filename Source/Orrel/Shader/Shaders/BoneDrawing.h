#pragma once
// The Apply and Draw steps of the bone-animated compiled objects.

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

namespace Vl::Core::Math {
template <class T>
class Vector4;
}

namespace Vl::Orrel::Rendering {
class IDevice;
}

namespace Vl::Orrel::Shader {
class VariableSet;
}

namespace Vl::Orrel::Shader::Shaders {

struct BufferPair;
struct ProgramSet;

// The Apply sequence with the per-instance set handed to the fragment program only when it is
// present: the vertex program always takes it (a missing one throws "Unable to set parameters
// for a non existant shader program."), and both programs are seeded again with the shader's
// parameters (ProgramSet::Seed) and given this frame's shadow map (ProgramSet::BindShadowMap).
void ApplyBonePrograms(ProgramSet& programs, boost::shared_ptr<VariableSet>& perInstance);

// Without both programs nothing. Otherwise activates the buffers, hands the palette to the
// vertex program's "BoneMatrix" (skipped without a palette, and with a warning when the program
// declares it as anything but float4 values the palette's `paletteSize` covers) and runs the two-program pass loop
// over the primitive buffer's count.
void DrawBonePrograms(ProgramSet& programs, BufferPair& buffers,
                      Vl::Core::Math::Vector4<float>* palette, int paletteSize,
                      boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);

} // namespace Vl::Orrel::Shader::Shaders
