#include "Orrel/Shader/Shaders/ShadowVolumeShader.h"

#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Shader/Shaders/ShadowVolumeTechnique.h"
#include "Orrel/Shader/StandardNames.h"

#include "Core/Debug/Log.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <boost/algorithm/string/predicate.hpp>

namespace Vl::Orrel::Shader::Shaders {

ShadowVolumeShader::ShadowVolumeShaderType ShadowVolumeShader::sShadowVolumeShaderType;

ShadowVolumeShader::ShadowVolumeShader()
    : ShaderActor("Implements full scene shadowing based on shadow volumes.")
{
}

ShadowVolumeShader::~ShadowVolumeShader() = default;

const Vl::Core::Reflection::IType& ShadowVolumeShader::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sShadowVolumeShaderType;
}

ShadowVolumeShader::SharedState& ShadowVolumeShader::GetSharedState()
{
    static SharedState state;
    return state;
}

void ShadowVolumeShader::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    ShaderActor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    SharedState& shared = GetSharedState();
    shared.color = mShadowColor;
    // The mode's name in any case; an unknown one leaves the mode as it was, and says so: the
    // volumes of a scene that never names a mode are not drawn at all.
    if (boost::algorithm::iequals(mShadowMode, "Point")) {
        shared.mode = PointMode;
    } else if (boost::algorithm::iequals(mShadowMode, "Directional")) {
        shared.mode = DirectionalMode;
    } else {
        VL_LOG(1, "Warning: shadow-volume shader '" + GetId().GetText() + "' has \"ShadowMode\" '" +
                      mShadowMode + "', which is neither \"Point\" nor \"Directional\"; the mode is left as it was.");
    }
}

void ShadowVolumeShader::Update(float /*seconds*/) {}

void ShadowVolumeShader::AddRequirements(std::vector<VariableDesc>& requirements)
{
    requirements.push_back(TriangleListDesc());
    requirements.push_back(EdgeListDesc());
    requirements.push_back(FaceNormalListDesc());
    requirements.push_back(EdgeTriangleListDesc());
    InsertProgramInputs(requirements);
}

void ShadowVolumeShader::CreateTechniques()
{
    // Refused before the technique and the process-wide colour are set: a NaN component
    // would blend every shadow black.
    RequireFinite("Shadow-volume shader", "ShadowColor",
                  {mShadowColor.x, mShadowColor.y, mShadowColor.z, mShadowColor.w});
    mUniverse = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Dag::IUniverse>(
        Vl::Core::Engine::FindActor(mUniverseId));
    ReportMissingUniverse(mUniverse, "its meshes are drawn but cast no shadow");
    mTechniques.push_back(new ShadowVolumeTechnique(mRequirements, MakeProgramSet(), mUniverse,
                                                    GetId().GetText()));
}

} // namespace Vl::Orrel::Shader::Shaders
