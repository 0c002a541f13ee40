/*
 * Binds a mesh's variable set into a ShadowVolumeCompiled. It compiles the three built-in shadow
 * programs for the device, picking the infinite or finite extrusion variants by whether the
 * caster's vertex program reads the infinite matrix. It then builds the compiled object with the
 * shader's universe. A failure while building is rethrown with the shader's name in front of its
 * message.
 */
#include "Orrel/Shader/Shaders/ShadowVolumeTechnique.h"

#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/Shaders/ShadowPrograms.h"
#include "Orrel/Shader/Shaders/ShadowVolumeCompiled.h"

#include "Core/Debug/Exception.h"

using namespace Vl::Orrel::Shader::Shaders;

ShadowVolumeTechnique::ShadowVolumeTechnique(
    const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements, const ProgramSet& programs,
    const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe, const std::string& shaderName)
    : ProgramTechnique(requirements, programs), mUniverse(universe), mShaderName(shaderName)
{
}

ShadowVolumeTechnique::~ShadowVolumeTechnique() = default;

boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
ShadowVolumeTechnique::Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                            boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    ShadowVolumeCompiled::BuiltIns builtIns;
    using Vl::Orrel::Shader::CompileProgram;
    // The volume is placed as the caster is: with the infinite matrix when the caster's vertex
    // program reads it, else with the ordinary one. Receivers placed the same way as the
    // casters get the exact shadow.
    const bool infinite =
        mPrograms.vertex && mPrograms.vertex->GetParameters().count(kInfiniteMatrixName) > 0;
    // Both extrusion programs are compiled because DrawVolume picks one at draw time from the
    // process-wide mode. A later change of mode therefore needs no new bind.
    builtIns.directional = CompileProgram(
        infinite ? kDirectionalExtrusionProgram : kDirectionalFiniteExtrusionProgram, "CGVERTEX", device);
    builtIns.point = CompileProgram(infinite ? kPointExtrusionProgram : kPointFiniteExtrusionProgram,
                                    "CGVERTEX", device);
    builtIns.volume = CompileProgram(kVolumeFragmentProgram, "CGFRAGMENT", device);
    try {
        // Buffer and shadow-geometry building happens in this constructor, so only its exceptions
        // reach the catch below; compile failures leave a null program instead.
        return new ShadowVolumeCompiled(device, set, mPrograms, builtIns, mUniverse);
    } catch (const Vl::Core::Debug::Exception& failure) {
        // The function, file and line are carried over unchanged, so only the message differs from
        // the failure caught.
        throw Vl::Core::Debug::Exception("Shadow-volume shader '" + mShaderName + "': " + failure.GetMessage(),
                                         failure.GetFunction(), failure.GetFile(), failure.GetLine());
    }
}
