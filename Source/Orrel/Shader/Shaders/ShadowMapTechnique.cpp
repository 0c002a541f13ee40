/*
 * Turns the shadow-map shader's variable sets into ShadowMapCompiled objects: each Bind compiles
 * the built-in silhouette programs on the bound device and passes them, with the user programs and
 * the universe, to a new compiled object.
 */
#include "Orrel/Shader/Shaders/ShadowMapTechnique.h"

#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/Shaders/ShadowMapCompiled.h"
#include "Orrel/Shader/Shaders/ShadowPrograms.h"

using namespace Vl::Orrel::Shader::Shaders;

ShadowMapTechnique::ShadowMapTechnique(const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements,
                                       const ProgramSet& programs,
                                       const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe)
    : ProgramTechnique(requirements, programs), mUniverse(universe)
{
}

ShadowMapTechnique::~ShadowMapTechnique() = default;

boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
ShadowMapTechnique::Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                         boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    ShadowMapCompiled::Occluder occluder;
    // Compiled again on each Bind for that device; a failed compile leaves its member null.
    occluder.vertex = Vl::Orrel::Shader::CompileProgram(kOccluderVertexProgram, "CGVERTEX", device);
    occluder.fragment = Vl::Orrel::Shader::CompileProgram(kOccluderFragmentProgram, "CGFRAGMENT", device);
    return new ShadowMapCompiled(device, set, mPrograms, occluder, mUniverse);
}
