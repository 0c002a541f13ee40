/*
 * Apply and Draw steps shared by the bone-animated compiled objects: Apply hands the per-instance
 * set to the programs, then Draw activates the buffers, uploads the bone palette and runs the
 * passes.
 */
#include "Orrel/Shader/Shaders/BoneDrawing.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/Shaders/BufferPair.h"
#include "Orrel/Shader/Shaders/ProgramSet.h"

#include "Core/Math/Vector4.h"

#include <boost/any.hpp>

namespace Vl::Orrel::Shader::Shaders {

void ApplyBonePrograms(ProgramSet& programs, boost::shared_ptr<VariableSet>& perInstance)
{
    if (programs.fragment) {
        SetProgramParameters(perInstance, programs.fragment);
    }
    SetProgramParameters(perInstance, programs.vertex);
    programs.Seed();
    programs.BindShadowMap(*perInstance);
}

void DrawBonePrograms(ProgramSet& programs, BufferPair& buffers,
                      Vl::Core::Math::Vector4<float>* palette, int paletteSize,
                      boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    if (!programs.HasBoth()) {
        return;
    }
    buffers.Activate();
    // A null palette is what BoneAnimation::GetPalette returns before AllocatePalette has run, so
    // the upload is skipped instead of reading through a null pointer.
    if (palette != nullptr) {
        SetEngineValue(*programs.vertex, programs.vertexName, "BoneMatrix", palette, paletteSize);
    }
    programs.DrawPasses(*device, buffers.GetPrimitiveCount());
}

} // namespace Vl::Orrel::Shader::Shaders
