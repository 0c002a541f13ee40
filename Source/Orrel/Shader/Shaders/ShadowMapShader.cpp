#include "Orrel/Shader/Shaders/ShadowMapShader.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/SurfaceDesc.h"
#include "Orrel/Shader/Shaders/ShadowMapTechnique.h"

#include "Core/Reflection/QueryInterfaceOf.h"

#include <boost/any.hpp>

namespace Vl::Orrel::Shader::Shaders {

ShadowMapShader::ShadowMapShaderType ShadowMapShader::sShadowMapShaderType;

ShadowMapShader::ShadowMapShader() : ShaderActor("Implements full scene shadowing based on shadow maps.") {}

ShadowMapShader::~ShadowMapShader() = default;

const Vl::Core::Reflection::IType& ShadowMapShader::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sShadowMapShaderType;
}

ShadowMapShader::SharedState& ShadowMapShader::GetSharedState()
{
    static SharedState state;
    return state;
}

void ShadowMapShader::ResetSharedState()
{
    SharedState& shared = GetSharedState();
    shared.shadowMap = nullptr;
    shared.frameState = NotRendered;
    shared.holdsPicture = false;
}

void ShadowMapShader::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    ShaderActor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    SharedState& shared = GetSharedState();
    if (shared.shadowMap) {
        return;
    }
    mDevice = Vl::Orrel::Dag::GetCurrentDevice();
    if (!mDevice) {
        return;
    }
    Vl::Orrel::Rendering::SurfaceDesc desc;
    desc.type = Vl::Orrel::Rendering::SurfaceType::RenderTargetWithDepth;
    desc.format = Vl::Core::Drawing::PixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
                                                 0x80000000);
    desc.width = kShadowMapSize;
    desc.height = kShadowMapSize;
    desc.depthBits = 24;
    desc.stencilBits = 8;
    desc.multiSample = 0;
    shared.shadowMap = mDevice->CreateTexture(desc, 1, false);
}

void ShadowMapShader::Update(float /*seconds*/)
{
    SharedState& shared = GetSharedState();
    shared.frameState = NotRendered;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device = Vl::Orrel::Dag::GetCurrentDevice();
    if (!shared.holdsPicture || !shared.shadowMap || !device) {
        return;
    }
    using State = Vl::Orrel::Rendering::IDevice::State;
    boost::any target(shared.shadowMap);
    device->SetState(State::RenderTarget, target);
    device->Clear(true, true, true);
    boost::any backBuffer(boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>{});
    device->SetState(State::RenderTarget, backBuffer);
    shared.holdsPicture = false;
}

void ShadowMapShader::CreateTechniques()
{
    mUniverse = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Dag::IUniverse>(
        Vl::Core::Engine::FindActor(mUniverseId));
    mTechniques.push_back(new ShadowMapTechnique(mRequirements, MakeProgramSet(), mUniverse));
}

} // namespace Vl::Orrel::Shader::Shaders
